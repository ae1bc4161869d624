/*
 * Groups the program's database tables into modules built on first use, and chooses connection
 * parameters for embedded, local and remote operation. Constructors tie component names to SQL
 * table names in a TableSet, which is then indexed by component name. The common module holds the
 * main session and database; the system module has its own, and the others build on the common
 * one. The getters create modules through Lazy, and a constructor that needs the common module
 * gets it the same way, so it exists before its dependents. DestroyDataModules therefore has to
 * take it down last.
 */
#include "common/data/datamodules.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace kalvex {

// The two containers are filled in step, so names_[i] always belongs to tables_[i], and operator[]
// relies on that. Reserving first keeps tables already built from being moved while the rest are
// added.
TableSet::TableSet(db::Database& db, std::initializer_list<std::pair<const char*, const char*>> components) {
  names_.reserve(components.size());
  tables_.reserve(components.size());
  for (const auto& [component, table] : components) {
    names_.emplace_back(component);
    tables_.emplace_back(db, table);
  }
}

// Searches in list order with an exact, case-sensitive comparison, so the first of two equal names
// would win. The result refers to the element inside the set and is valid only as long as the set
// is. An unknown name throws instead of adding an entry, which brings a mistyped component to
// light at its first use.
db::Table& TableSet::operator[](std::string_view component) {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == component) return tables_[i];
  }
  throw std::out_of_range("unknown table component " + std::string(component));
}

namespace memdefs {

namespace {
using F = db::MemField;
constexpr auto Int = db::MemField::Type::Integer;

// Builds the definition shared by the selection tables: a RecNo column with its index and, on
// request, a sort column with another. A currentIndex that is not empty must name an index the
// definition really has, so "idx_SortOrder" goes together with withSortOrder = true.
db::MemTableDef Selection(const char* name, bool withSortOrder, const char* currentIndex) {
  db::MemTableDef d{name, {{"RecNo", Int, 0}}, {{"idx_RecNo", {"RecNo"}, true, false}}, currentIndex};
  if (withSortOrder) {
    // Appended after RecNo, so RecNo is the first column in both forms, and column and index are
    // added together because the index refers to the column by name.
    d.fields.push_back({"iSortOrder", Int, 0});
    d.indices.push_back({"idx_SortOrder", {"iSortOrder"}, true, false});
  }
  return d;
}

// Builds a table that pairs a user with one permitted id. idField names both the second column and
// the column of the second index, and idIndex names that index and makes it the current one, so
// the two always match: "MitID" with "idx_MitID" gives the columns UserID and MitID, with
// idx_MitID current.
db::MemTableDef Rights(const char* name, const char* idField, const char* idIndex) {
  return {name,
          {{"UserID", Int, 0}, {idField, Int, 0}},
          {{"idx_UserID", {"UserID"}, false, false}, {idIndex, {idField}, false, false}},
          idIndex};
}
}  // namespace

// Has no index at all, so the name of the current one has to stay empty.
db::MemTableDef MemUser() {
  return {"##tbl_user",
          {{"RecNo", Int, 0}, {"UserID", Int, 0}, {"UserTag", F::Type::String, 3}, {"UserName", F::Type::String, 20}},
          {},
          ""};
}
// Like its siblings it takes no arguments, which lets the function itself be handed to
// ThreadTableOn as the definition from which a thread's own copy of the table is made.
db::MemTableDef MitSel() { return Selection("##mitsel", true, "idx_SortOrder"); }
db::MemTableDef FGSel() { return Selection("##fgsel", false, ""); }
// Has the sort column and its index, but unlike MitSel and RessSel does not make that index the
// current one.
db::MemTableDef ProjSel() { return Selection("##projsel", true, ""); }
db::MemTableDef RessSel() { return Selection("##resssel", true, "idx_SortOrder"); }
db::MemTableDef TaetSel() { return Selection("##taetsel", false, ""); }
db::MemTableDef MitRight() { return Rights("##mitright", "MitID", "idx_MitID"); }
db::MemTableDef RessRight() { return Rights("##ressright", "RessID", "idx_RessID"); }

}  // namespace memdefs

// Tries the modes in a fixed order, embedded, local, then remote, and returns from the first that
// applies, so Embedded wins when Local is set too. Fields a mode does not use keep the defaults of
// ConnectionParams. systemDatabase matters in remote mode only; the other two give the same
// parameters for both databases.
db::ConnectionParams ParamsForMode(const BaseIniSettings& ini, const std::string& dataFolder, bool systemDatabase,
                                   const std::string& user) {
  db::ConnectionParams p;
  p.user = user;
  // SQLite works on files in the data folder, so neither host, port nor TLS mode is set.
  if (ini.Embedded) {
    p.engine = db::Engine::SQLite;
    p.folder = dataFolder;
    return p;
  }
  p.engine = db::Engine::PostgreSQL;
  // Set before the local branch because a Unix socket needs it as well: PostgreSQL puts the port
  // number into the name of the socket file.
  p.port = ini.ServerPort;
  if (ini.Local) {
    // The socket folder: a folder named as ConnectStr, else libpq's own
    // PGHOST when it is set, else the server's standard folder.
    const char* pgHost = std::getenv("PGHOST");
    // The empty() test has to come before front(), which is undefined on an empty string. A
    // ConnectStr that does not start with a slash, such as a host name left from remote operation,
    // is passed over here, and PGHOST counts only when it is set and not empty.
    p.socketDir = !ini.ConnectStr.empty() && ini.ConnectStr.front() == '/' ? ini.ConnectStr
                  : pgHost != nullptr && *pgHost != '\0'                  ? std::string(pgHost)
                                                                           : std::string(db::kDefaultSocketDir);
    p.sslMode = "disable";  // a Unix socket needs no TLS
    return p;
  }
  p.host = ini.ConnectStr;
  // The system database is reached on its own port, and only over TLS. The assignment replaces the
  // ServerPort set above, while the data database keeps that port and the default TLS mode.
  if (systemDatabase) {
    p.port = ini.SecurePort;
    p.sslMode = "require";
  }
  return p;
}

// The tables of each module in the order in which the connection opens them.

Tdm_Common::Tdm_Common()
    : mainSessionPool({}, 32),
      mainDatabase(mainSession, kDataAlias),
      tblMemUser(mainDatabase, memdefs::MemUser()),
      tables(mainDatabase, {{"tblMandant", "tbl_mandant"},
                            {"tblMitarb", "tbl_mit"},
                            {"tblMitBZeiten", "tbl_mit_bzeiten"},
                            {"tblAbtg", "tbl_abt"},
                            {"tblDevices", "tbl_stamm_device"},
                            {"tblSubDevices", "tbl_stamm_subdevice"},
                            {"tblSignals", "tbl_signals"},
                            {"tblStZZ", "tbl_stamm_zeitzone"},
                            {"tblLohnart", "tbl_lohnart"},
                            {"tblKalender", "tbl_bkal"},
                            {"tblKalEntries", "tbl_bkal_entry"},
                            {"tblMitDev", "tbl_mit_device"},
                            {"tblStMitGrp", "tbl_stamm_mitgrp"},
                            {"tblStMitGrpDev", "tbl_stamm_mitgrp_device"},
                            {"tblMitGrp", "tbl_mit_grp"},
                            {"tblStKst", "tbl_stamm_kst"},
                            {"tblBIFields", "tbl_biint_field"},
                            {"tblTIDefs", "tbl_txtimp"},
                            {"tblTIFields", "tbl_txtimp_field"},
                            {"tblTEDefs", "tbl_txtexp"},
                            {"tblTEFields", "tbl_txtexp_field"},
                            {"tblStJob", "tbl_stamm_jobdescr"},
                            {"tblStSkill", "tbl_stamm_skill"},
                            {"tblStJobSkill", "tbl_stamm_job_skill"},
                            {"tblStLAGrp", "tbl_stamm_lagrp"},
                            {"tblStLocation", "tbl_stamm_location"},
                            {"tblStWorkplace", "tbl_stamm_workplace"},
                            {"tblMitSkill", "tbl_mit_skill"},
                            {"tblMitFPrint", "tbl_mit_fingerprint"},
                            {"tblStAKr", "tbl_stamm_abrkr"},
                            {"tblStFSt", "tbl_stamm_fstufe"},
                            {"tblStGehtG", "tbl_stamm_gehtgr"},
                            {"tblLAJob", "tbl_la_job"},
                            {"tblLAGrp", "tbl_lohnart_grp"},
                            {"tblUserReports", "tbl_user_reports"}}) {
  // The body runs after the member initializers, so the tables are already built when the session
  // gets its parameters; a table constructor that opened the connection would come too early.
  // Members are built in the order of their declaration in the class, not of this list, so
  // mainDatabase has to be declared before the tables that receive it.
  db::ConnectionParams p;
  p.user = "kalvex_regular";  // replaced at connect
  mainSession.SetParams(p);
}

// Does not touch the common module: it has its own session and database and can be built alone.
// tblSysSettings is a member beside the set, so it is reached directly, and looking it up by name
// in tables would throw.
Tdm_Sys::Tdm_Sys()
    : sysSessionPool({}, 32),
      sysDatabase(sysSession, kSysAlias),
      tables(sysDatabase, {{"tblSysAppLog", "tbl_sys_app_log"},
                           {"tblSysDevices", "tbl_sys_devices"},
                           {"tblSysDevManuf", "tbl_sys_devmanuf"},
                           {"tblSysFlags", "tbl_sys_flags"},
                           {"tblSysUser", "tbl_sys_user"},
                           {"tblSysUserAbt", "tbl_sys_user_abt"},
                           {"tblSysUserMand", "tbl_sys_user_mand"},
                           {"tblSysUserRights", "tbl_sys_user_rechte"},
                           {"tblSysUserACL", "tbl_sys_user_acl"},
                           {"tblSysUserMitGrp", "tbl_sys_user_mgrp"},
                           {"tblSysUserRessGrp", "tbl_sys_user_rgrp"},
                           {"tblSysReports", "tbl_sys_reports"}}),
      tblSysSettings(sysDatabase, "tbl_sys_settings") {
  db::ConnectionParams p;
  p.user = "kalvex_regular";  // replaced at connect
  sysSession.SetParams(p);
}

// Get_dm_Common builds the common module first if it does not exist yet. The left name is the key
// for lookups and the right one the SQL table, and one cannot be derived from the other: tblMAb
// stands for tbl_mar, tblZeitRaw for tbl_pze_rawdata.
Tdm_PZE::Tdm_PZE()
    : tables(Get_dm_Common().mainDatabase, {{"tblSettings", "tbl_settings"},
                                            {"tblOptions", "tbl_options"},
                                            {"tblMitZKto", "tbl_mit_zkto"},
                                            {"tblMitUKto", "tbl_mit_ukto"},
                                            {"tblMitDCnt", "tbl_mit_dcnt"},
                                            {"tblMitProfil", "tbl_mit_profile"},
                                            {"tblMAb", "tbl_mar"},
                                            {"tblMAbZKto", "tbl_mar_zkto"},
                                            {"tblMAbUKto", "tbl_mar_ukto"},
                                            {"tblMAbDCnt", "tbl_mar_dcnt"},
                                            {"tblZeiten", "tbl_zeit_pze"},
                                            {"tblZeitChange", "tbl_zeit_pze_change"},
                                            {"tblZeitESS", "tbl_zeit_pze_ess"},
                                            {"tblZeitenUnk", "tbl_zeit_unknown"},
                                            {"tblZeitRaw", "tbl_pze_rawdata"},
                                            {"tblAbwes", "tbl_abwesenheit"},
                                            {"tblAbwesChange", "tbl_abw_change"},
                                            {"tblAbwesESS", "tbl_abw_ess"},
                                            {"tblAusnahme", "tbl_ausnahme"},
                                            {"tblAusnESS", "tbl_ausn_ess"},
                                            {"tblFehlgrund", "tbl_stamm_fehlgr"},
                                            {"tblStZKto", "tbl_stamm_zkto"},
                                            {"tblStUKto", "tbl_stamm_ukto"},
                                            {"tblStDCnt", "tbl_stamm_dcntdescr"},
                                            {"tblZeitprofil", "tbl_zeitprofil"},
                                            {"tblZProfEntry", "tbl_zeitprof_entry"},
                                            {"tblBewProfil", "tbl_bewprofil"},
                                            {"tblBProfEntry", "tbl_bewprof_entry"},
                                            {"tblPausProfil", "tbl_pausprofil"},
                                            {"tblPProfEntry", "tbl_pausprof_entry"},
                                            {"tblSchicht", "tbl_schichtplan"},
                                            {"tblSPWoche", "tbl_sp_woche"},
                                            {"tblWochProfil", "tbl_wochprofil"},
                                            {"tblTagProfil", "tbl_tagprofil"},
                                            {"tblZeitmod", "tbl_zmsimple"},
                                            {"tblZMEntries", "tbl_zmsimple_entry"},
                                            {"tblEinsatz", "tbl_einsatz"},
                                            {"tblDienst", "tbl_dienst"},
                                            {"tblErgMit", "tbl_erg_mit"},
                                            {"tblErgDays", "tbl_erg_tage"},
                                            {"tblErgZkto", "tbl_erg_tage_zkto"},
                                            {"tblErgZeiten", "tbl_erg_tage_zeiten"},
                                            {"tblErgWerte", "tbl_erg_tage_werte"}}) {}

// Each module's set knows its own components only: "tblZeiten" is found in the set of Tdm_PZE but
// throws here, where the key is "tblZeit_BDE".
Tdm_BDE::Tdm_BDE()
    : tables(Get_dm_Common().mainDatabase, {{"tblProject", "tbl_proj_level"},
                                            {"tblStEbene", "tbl_stamm_ebene"},
                                            {"tblStRessGrp", "tbl_stamm_ressgrp"},
                                            {"tblSettings_BDE", "tbl_settings_bde"},
                                            {"tblRessource", "tbl_stamm_ress"},
                                            {"tblProjTempl", "tbl_proj_template"},
                                            {"tblZeit_BDE", "tbl_zeit_bde"},
                                            {"tblZeitChange_BDE", "tbl_zeit_bde_change"},
                                            {"tblZeitESS_BDE", "tbl_zeit_bde_ess"},
                                            {"tblZeit_Ress", "tbl_zeit_ress"},
                                            {"tblZeitUnk_BDE", "tbl_zeit_unk_bde"},
                                            {"tblZeitRaw_BDE", "tbl_bde_rawdata"},
                                            {"tblStdNachweis", "tbl_stdnachweis"},
                                            {"tblProjMit", "tbl_proj_mit"},
                                            {"tblProjRess", "tbl_proj_ress"},
                                            {"tblRessGrp", "tbl_ress_grp"},
                                            {"tblMaterial", "tbl_material"},
                                            {"tblExportLog", "tbl_to_report"},
                                            {"tblERPReported", "tbl_erp_repdata"},
                                            {"tblErgRess", "tbl_erg_ress"},
                                            {"tblErgProj", "tbl_erg_proj"},
                                            {"tblErgBDE", "tbl_erg_bde"}}) {}

Tdm_ACC::Tdm_ACC()
    : tables(Get_dm_Common().mainDatabase, {{"tblZeit_ACC", "tbl_zeit_acc"}, {"tblZeitRaw_ACC", "tbl_rawdata_acc"}}) {}

// These memory tables are bound to the common module's main database. A thread that works on
// another database gets a table of the same definition through ThreadTableOn, so a changed
// definition in memdefs reaches both.
Tdm_Select::Tdm_Select()
    : tblMitSel_temp(Get_dm_Common().mainDatabase, memdefs::MitSel()),
      tblFGSel_temp(Get_dm_Common().mainDatabase, memdefs::FGSel()),
      tblProjSel_temp(Get_dm_Common().mainDatabase, memdefs::ProjSel()),
      tblRessSel_temp(Get_dm_Common().mainDatabase, memdefs::RessSel()),
      tblTaetSel_temp(Get_dm_Common().mainDatabase, memdefs::TaetSel()),
      tblMitRight_temp(Get_dm_Common().mainDatabase, memdefs::MitRight()),
      tblRessRight_temp(Get_dm_Common().mainDatabase, memdefs::RessRight()) {}

// The pointers lead to members of this module and pass on no ownership: they must not be deleted,
// and they dangle once the module is destroyed. The list itself is built anew by every call.
std::vector<db::MemTable*> Tdm_Select::SelectionTables() {
  return {&tblMitSel_temp, &tblMitRight_temp, &tblRessSel_temp, &tblProjSel_temp, &tblFGSel_temp, &tblTaetSel_temp};
}

// Opens no session of its own: addonDatabase is a second database object on the common module's
// mainSession under another alias. That session must therefore outlive this module, and
// addonDatabase must be declared before tables in the class.
Tdm_Addon::Tdm_Addon()
    : addonDatabase(Get_dm_Common().mainSession, kAddonAlias),
      tables(addonDatabase, {{"tblMitStamm_AddSP", "tbl_addsp_mit_stamm"},
                             {"tblFeiertage_AddSP", "tbl_addsp_feiertage"},
                             {"tblMitAbwes_AddSP", "tbl_addsp_mit_abwesenheiten"},
                             {"tblMitQuali_AddSP", "tbl_addsp_mit_quali"},
                             {"tblMitStQuali_AddSP", "tbl_addsp_mit_quali_stamm"}}) {}

namespace {
// Created on first use; freed in reverse order of dependency.
std::unique_ptr<Tdm_Common> dmCommon;
// Statics of one source file are destroyed in reverse order of definition, so dmCommon, defined
// first, also goes last at program end without a call of DestroyDataModules. A new module that
// builds on it belongs below it.
std::unique_ptr<Tdm_Sys> dmSys;
std::unique_ptr<Tdm_PZE> dmPZE;
std::unique_ptr<Tdm_BDE> dmBDE;
std::unique_ptr<Tdm_Select> dmSelect;
std::unique_ptr<Tdm_ACC> dmACC;
std::unique_ptr<Tdm_Addon> dmAddon;

template <typename T>
T& Lazy(std::unique_ptr<T>& slot) {
  // The slot is filled only once the constructor has finished. If that throws, the slot stays
  // empty and the next call tries again. A constructor may call the getter of another module, as
  // Tdm_PZE does with Get_dm_Common, but calling its own would recurse without end.
  if (!slot) slot = std::make_unique<T>();
  return *slot;
}
}  // namespace

Tdm_Common& Get_dm_Common() { return Lazy(dmCommon); }
Tdm_Sys& Get_dm_Sys() { return Lazy(dmSys); }
Tdm_PZE& Get_dm_PZE() { return Lazy(dmPZE); }
Tdm_BDE& Get_dm_BDE() { return Lazy(dmBDE); }
Tdm_Select& Get_dm_Select() { return Lazy(dmSelect); }
Tdm_ACC& Get_dm_ACC() { return Lazy(dmACC); }
Tdm_Addon& Get_dm_Addon() { return Lazy(dmAddon); }

// Modules that use the common module's session or database go before it, and a new one must be
// reset above dmCommon too. References and pointers taken from the getters are invalid afterwards.
// A second call does nothing, since resetting an empty slot has no effect, but a getter called
// later builds a fresh module.
void DestroyDataModules() {
  dmAddon.reset();
  dmACC.reset();
  dmSelect.reset();
  dmBDE.reset();
  dmPZE.reset();
  dmSys.reset();
  dmCommon.reset();
}

}  // namespace kalvex
