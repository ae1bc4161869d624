#include "apps/selfdesk/reports/temp_pze_tables.h"

#include <algorithm>
#include <exception>

#include "platform/db/database.h"
#include "platform/db/db_error.h"

namespace kalvex::selfdesk {

namespace {

using T = db::MemField::Type;

db::MemField F(const char* name, T type, int size = 0) { return {name, type, size}; }

// The nine fields of one end of a time section, "Start_" or "Stop_".
void AddSectionEnd(std::vector<db::MemField>& fields, const std::string& p) {
  fields.push_back({p + "Kind", T::SmallInt, 0});
  fields.push_back({p + "Eff", T::Time, 0});
  fields.push_back({p + "Eff_Valid", T::Boolean, 0});
  fields.push_back({p + "Eff_Dist", T::SmallInt, 0});
  fields.push_back({p + "Org", T::Time, 0});
  fields.push_back({p + "Mark", T::Word, 0});
  fields.push_back({p + "Vio", T::Boolean, 0});
  fields.push_back({p + "Vio_Qty", T::Float, 0});
  fields.push_back({p + "Due", T::Time, 0});
}

db::MemTableDef MitDef() {
  return {"##emit",
          {F("RecNo", T::Integer), F("PersNr", T::String, 15), F("Nachname", T::String, 50),
           F("Vorname", T::String, 50), F("UrlSaldo", T::Float), F("FixSollJN", T::Boolean),
           F("FixSollwert", T::Float), F("AbtBez", T::String, 50), F("AbrKrBez", T::String, 30),
           F("iSortOrder", T::Integer)},
          {{"idx_SortOrder", {"iSortOrder"}, true},
           {"idx_RecNo", {"RecNo"}, true},
           {"idx_PersNr", {"PersNr"}},
           {"idx_Nachname", {"Nachname"}}},
          "idx_SortOrder"};
}

db::MemTableDef DaysDef() {
  std::vector<db::MemField> f = {
      F("RecNo", T::Integer),        F("MandNr", T::Integer),       F("MitID", T::Integer),
      F("AbtID", T::Integer),        F("GenDat", T::DateTime),      F("Generator", T::Integer),
      F("Datum", T::Date),           F("lfNr", T::Integer),         F("FirstStart", T::Time),
      F("LastStop", T::Time),        F("h_Gesamt", T::Float),       F("h_Pausen_Soll", T::Float),
      F("h_Pausen_Ist", T::Float),   F("f_Pausen_MLforced", T::Boolean), F("f_Pausen_override", T::Boolean),
      F("h_Ist_Eff", T::Float),      F("h_Ist_Add", T::Float),      F("h_Soll_raw", T::Float),
      F("h_Soll_Eff", T::Float),     F("h_Soll_pre", T::Float),     F("h_Diff", T::Float),
      F("h_Ueber", T::Float),        F("h_Nacht", T::Float),        F("h_GGrund", T::Float),
      F("Nr_Url1", T::Integer),      F("h_Url1", T::Float),         F("Nr_Url2", T::Integer),
      F("h_Url2", T::Float),         F("f_Urlhalb1", T::Boolean),   F("f_Urlhalb2", T::Boolean),
      F("Nr_Krank", T::Integer),     F("h_Krank", T::Float),        F("Nr_Feier", T::Integer),
      F("h_Feier_lfz", T::Float),    F("f_Feier_Arbeit", T::Boolean), F("Closed", T::Boolean),
      F("Nr_Fehlercode", T::Integer), F("Nr_Profilart", T::Integer), F("Nr_Profil", T::Integer),
      F("Nr_TProfil", T::Integer),   F("Nr_Week_Soll", T::Integer), F("Nr_Week_Ist", T::Integer),
      F("f_ManSt", T::Boolean),      F("f_Kern_verl", T::Boolean),  F("f_Rahmen_verl", T::Boolean),
      F("f_Genehm_Zeit", T::Boolean), F("f_Genehm_Bew", T::Boolean), F("Nr_Genehm_Kto", T::Integer),
      F("Nr_AutoKto", T::Integer),   F("h_AutoKto", T::Float),      F("f_AutoAusgleich", T::Boolean),
      F("f_CutMax", T::Boolean),     F("f_MinZeit_Used", T::Boolean), F("f_Kurzarbeit", T::Boolean),
      F("h_Kurzarbeit", T::Float),   F("f_Koll_Suppress", T::Boolean), F("f_DCnt1_Inc", T::Boolean),
      F("f_DCnt2_Inc", T::Boolean),  F("f_DCnt3_Inc", T::Boolean),  F("f_DCnt4_Inc", T::Boolean),
      F("f_DCnt5_Inc", T::Boolean),  F("f_VortragFehler", T::Boolean), F("StatusNotice", T::String, 40)};
  return {"##etage",
          f,
          {{"idx_MitDatum", {"MitID", "Datum"}, true}, {"idx_RecNo", {"RecNo"}, true}, {"idx_Datum", {"Datum"}},
           {"idx_Mit", {"MitID"}}},
          "idx_MitDatum"};
}

db::MemTableDef ZeitenDef() {
  std::vector<db::MemField> f = {F("RecNo", T::Integer), F("DayID", T::Integer)};
  AddSectionEnd(f, "Start_");
  AddSectionEnd(f, "Stop_");
  f.push_back(F("Stunden", T::Float));
  f.push_back(F("Comment", T::String, 50));
  f.push_back(F("Closed", T::Boolean));
  return {"##ezeiten",
          f,
          {{"idx_DayVon", {"DayID", "Start_Eff_Dist", "Start_Org"}}, {"idx_RecNo", {"RecNo"}}, {"idx_DayID", {"DayID"}}},
          "idx_DayVon"};
}

db::MemTableDef ZeitsumDef() {
  return {"##ezeitsum",
          {F("DayID", T::Integer), F("Kind", T::SmallInt), F("Stunden", T::Float), F("Anzahl", T::Integer),
           F("Comment", T::String, 50)},
          {{"idx_DayID", {"DayID"}}},
          "idx_DayID"};
}

db::MemTableDef ZKtoDef() {
  return {"##ezkto",
          {F("RecNo", T::Integer), F("DayID", T::Integer), F("Zeitkonto", T::Integer), F("Differenz", T::Float),
           F("PerDifferenz", T::Float), F("InVal", T::Float), F("OutVal", T::Float), F("NeuSaldo", T::Float),
           F("Filtered", T::Float), F("Vortrag", T::Float), F("Closed", T::Boolean), F("Nummer", T::Integer),
           F("Bezeichnung", T::String, 30), F("Kurz", T::String, 3)},
          {{"idx_RecNo", {"RecNo"}}, {"idx_DayID", {"DayID"}}},
          "idx_RecNo"};
}

db::MemTableDef WerteDef() {
  return {"##ewerte",
          {F("RecNo", T::Integer), F("DayID", T::Integer), F("Startzeit", T::Time), F("Start_Dist", T::SmallInt),
           F("Stopzeit", T::Time), F("Stop_Dist", T::SmallInt), F("Stunden", T::Float), F("Faktor", T::Float),
           F("Wert", T::Float), F("LohnartID", T::Integer), F("ZKtoNr", T::SmallInt), F("Comment", T::String, 50),
           F("Closed", T::Boolean), F("Nummer", T::String, 10), F("Bezeichnung", T::String, 50)},
          {{"idx_DayVon", {"DayID", "Start_Dist", "Startzeit"}}, {"idx_RecNo", {"RecNo"}}, {"idx_DayID", {"DayID"}}},
          "idx_DayVon"};
}

db::MemTableDef LADef() {
  return {"##elohn",
          {F("MitID", T::Integer), F("Stunden", T::Float), F("Wert", T::Float), F("LohnartID", T::Integer),
           F("Nummer", T::String, 10), F("Bezeichnung", T::String, 50), F("WertIstTage", T::Boolean)},
          {{"idx_MitID", {"MitID"}}},
          "idx_MitID"};
}

db::MemTableDef EinsatzTageDef() {
  return {"##EinTage",
          {F("MitID", T::Integer), F("Name", T::String, 50), F("Datum", T::Date), F("Event1", T::String, 30),
           F("Event2", T::String, 30), F("EinsatzNr", T::Integer), F("Zeitraum", T::String, 30),
           F("EinsatzOrt", T::String, 30), F("Kommentar", T::String, 80)},
          {{"idx_MDE", {"MitID", "Datum", "EinsatzNr"}, true}, {"idx_MitID", {"MitID"}}},
          "idx_MDE"};
}

// The definition a journal table is made with on the database: with no
// index at all. The one unique index a fill can break, "##etage"'s
// idx_MitDatum, is built by the fill right after the table's rows are in
// where the table has not got it yet (its first fill on a connection):
// building it over the rows costs a fraction of keeping it on every row
// inserted, and it refuses a second row of its key all the same, failing
// the fill as the table would. The other unique ones are
// kept by their source (see FillTempErgebnis), and the rest stay orders to
// walk in, never written: the walks sort in their reading statement, and
// the PostgreSQL planner sorts a freshly filled table rather than walk an
// index it has no statistics for. The one look-up by key, of "##ezeiten" by
// RecNo while sections are joined, builds its index over the filled rows
// when it is needed.
db::MemTableDef Made(const db::MemTableDef& def) {
  db::MemTableDef made = def;
  for (db::MemIndex& index : made.indices) index.orderOnly = true;
  return made;
}

void CloseQuietly(db::MemTable& table) {
  try {
    table.Close();
  } catch (const db::DbError&) {
    // The connection may already be gone; its temporary tables went with it.
  }
}

}  // namespace

Tdm_Temp_PZE::Tdm_Temp_PZE()
    : mitDef(MitDef()),
      daysDef(DaysDef()),
      zeitenDef(ZeitenDef()),
      zeitsumDef(ZeitsumDef()),
      zktoDef(ZKtoDef()),
      werteDef(WerteDef()),
      laDef(LADef()) {}

const Tdm_Temp_PZE& Get_dm_Temp_PZE() {
  static const Tdm_Temp_PZE module;
  return module;
}

Tdm_TempEinsatz::Tdm_TempEinsatz() : einsatzTageDef(EinsatzTageDef()) {}

const Tdm_TempEinsatz& Get_dm_TempEinsatz() {
  static const Tdm_TempEinsatz module;
  return module;
}

struct JournalTableSet {
  explicit JournalTableSet(db::Database& db)
      : mit(db, Made(Get_dm_Temp_PZE().mitDef)),
        days(db, Made(Get_dm_Temp_PZE().daysDef)),
        zeiten(db, Made(Get_dm_Temp_PZE().zeitenDef)),
        zeitsum(db, Made(Get_dm_Temp_PZE().zeitsumDef)),
        zkto(db, Made(Get_dm_Temp_PZE().zktoDef)),
        werte(db, Made(Get_dm_Temp_PZE().werteDef)),
        la(db, Made(Get_dm_Temp_PZE().laDef)) {}
  db::MemTable mit, days, zeiten, zeitsum, zkto, werte, la;
};

namespace {

// The set a thread keeps between its calls; empty while a call has it.
std::unique_ptr<JournalTableSet>& KeptSet() {
  thread_local std::unique_ptr<JournalTableSet> kept;
  return kept;
}

std::unique_ptr<JournalTableSet> TakeSet(db::Database& db) {
  std::unique_ptr<JournalTableSet>& kept = KeptSet();
  // One kept for another database is let go without a statement: that
  // database may be gone or in another thread's use, and its connection
  // drops the tables when it is reset or closed.
  if (kept && kept->mit.IsOn(db)) return std::move(kept);
  return std::make_unique<JournalTableSet>(db);
}

}  // namespace

TempErgebnisTables::TempErgebnisTables(db::Database& db)
    : set_(TakeSet(db)),
      database(db),
      tblMit_temp(set_->mit),
      tblDays_temp(set_->days),
      tblZeiten_temp(set_->zeiten),
      tblZeitsum_temp(set_->zeitsum),
      tblZKto_temp(set_->zkto),
      tblWerte_temp(set_->werte),
      tblLA_temp(set_->la) {}

TempErgebnisTables::~TempErgebnisTables() {
  std::unique_ptr<JournalTableSet>& kept = KeptSet();
  if (!kept) {
    kept = std::move(set_);
    return;
  }
  // The thread keeps another set. On this database it holds these very
  // tables (a table is its connection's by name), so they stay with it;
  // on another one this set's tables go, in one statement.
  if (kept->mit.IsOn(database)) return;
  try {
    db::MemTable::CloseAll(All());
  } catch (const db::DbError&) {
    // The connection may already be gone; its temporary tables went with it.
  }
}

std::array<db::MemTable*, 7> TempErgebnisTables::All() const {
  return {&tblMit_temp, &tblDays_temp, &tblZeiten_temp, &tblZeitsum_temp, &tblZKto_temp, &tblWerte_temp, &tblLA_temp};
}

TempEinsatzTables::TempEinsatzTables(db::Database& db)
    : database(db), tblEinsatzTage_temp(db, Get_dm_TempEinsatz().einsatzTageDef) {}

TempEinsatzTables::~TempEinsatzTables() { CloseQuietly(tblEinsatzTage_temp); }

std::vector<std::string> WalkKeys(const db::MemTableDef& def) {
  std::vector<std::string> keys;
  bool hasRecNo = false;
  for (const db::MemField& f : def.fields) hasRecNo = hasRecNo || f.name == "RecNo";
  for (const db::MemIndex& index : def.indices) {
    if (index.name != def.currentIndex) continue;
    keys = index.fields;
  }
  if (hasRecNo && std::find(keys.begin(), keys.end(), "RecNo") == keys.end()) keys.push_back("RecNo");
  return keys;
}

std::string WalkOrder(const db::MemTableDef& def, const db::Dialect& dialect) {
  std::string order;
  for (const std::string& f : WalkKeys(def)) {
    order += (order.empty() ? "" : ",") + dialect.SortKey(f);
  }
  return order.empty() ? "" : " ORDER BY " + order;
}

std::string TempIndexStatement(const db::MemTableDef& def, const std::string& indexName) {
  for (const db::MemIndex& index : def.indices) {
    if (index.name == indexName) return db::MemIndexStatement(def, index);
  }
  throw db::DbError(db::ErrorKind::Other, "Kein Index " + indexName + " für " + def.name);
}

void BuildTempIndex(db::Database& db, const db::MemTableDef& def, const std::string& indexName) {
  db.ExecRaw(TempIndexStatement(def, indexName));
}

std::string ColumnList(const db::MemTableDef& def, const std::string& prefix, std::size_t count) {
  std::string list;
  const std::size_t n = count == 0 ? def.fields.size() : count;
  for (std::size_t i = 0; i < n; ++i) list += (i ? "," : "") + prefix + def.fields[i].name;
  return list;
}

}  // namespace kalvex::selfdesk
