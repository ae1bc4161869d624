// The data modules: the process-wide objects that hold the sessions, the
// session pools, the three databases, the table handles and the memory
// tables of the three programs. Each is created on first use through its
// accessor (Get_dm_Common() ...) and lives until DestroyDataModules().
//
// What the objects are connected to is decided at connect time: the
// connection sets the sessions' parameters (ParamsForMode below) and opens
// the databases. Table handles only say whether a table is switched on
// (SetTableActive in server_tools.h); rows are read and written through
// db::Query on the handle's database.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/base/base_ini.h"
#include "platform/db/database.h"
#include "platform/db/mem_table.h"
#include "platform/db/session.h"
#include "platform/db/table.h"

namespace kalvex {

// Table handles of one module by component name, in the order the
// connection switches them on.
class TableSet {
 public:
  TableSet(db::Database& db, std::initializer_list<std::pair<const char*, const char*>> components);
  // The handle of a component ("tblMitarb"); std::out_of_range when unknown.
  db::Table& operator[](std::string_view component);
  std::vector<db::Table>& All() { return tables_; }
  const std::vector<std::string>& ComponentNames() const { return names_; }

 private:
  std::vector<std::string> names_;
  std::vector<db::Table> tables_;
};

// The definitions of the memory tables. A server request that needs
// selection tables creates them from these on its own session.
namespace memdefs {
db::MemTableDef MemUser();    // "##tbl_user"
db::MemTableDef MitSel();     // "##mitsel"
db::MemTableDef FGSel();      // "##fgsel"
db::MemTableDef ProjSel();    // "##projsel"
db::MemTableDef RessSel();    // "##resssel"
db::MemTableDef TaetSel();    // "##taetsel"
db::MemTableDef MitRight();   // "##mitright"
db::MemTableDef RessRight();  // "##ressright"
}  // namespace memdefs

inline constexpr const char* kSysAlias = "kalvex_sys";
inline constexpr const char* kDataAlias = "kalvex_data";
inline constexpr const char* kAddonAlias = "kalvex_addon";

// Session parameters for the mode of the INI settings:
//   embedded: SQLite in dataFolder (LocalData plus the alias suffix);
//   local: PostgreSQL on the Unix socket (ConnectStr when it names a folder,
//          that is starts with "/", else PGHOST when set, else
//          /var/run/postgresql);
//   remote: PostgreSQL over TCP to ConnectStr, ServerPort; the system
//          database (systemDatabase true) over TLS to SecurePort.
db::ConnectionParams ParamsForMode(const BaseIniSettings& ini, const std::string& dataFolder, bool systemDatabase,
                                   const std::string& user);

class Tdm_Common {
 public:
  Tdm_Common();
  db::Session mainSession;
  db::SessionPool mainSessionPool;
  db::Database mainDatabase;  // "kalvex_data"
  db::MemTable tblMemUser;    // "##tbl_user"
  TableSet tables;            // tblMandant ... tblUserReports
};

class Tdm_Sys {
 public:
  Tdm_Sys();
  db::Session sysSession;
  db::SessionPool sysSessionPool;
  db::Database sysDatabase;  // "kalvex_sys"
  TableSet tables;           // tblSysAppLog ... tblSysReports (opened by the connection)
  db::Table tblSysSettings;  // not switched on by the connection; read by queries
};

class Tdm_PZE {
 public:
  Tdm_PZE();
  TableSet tables;  // on dm_Common.mainDatabase
};

class Tdm_BDE {
 public:
  Tdm_BDE();
  TableSet tables;  // on dm_Common.mainDatabase
};

class Tdm_ACC {
 public:
  Tdm_ACC();
  TableSet tables;  // on dm_Common.mainDatabase
};

class Tdm_Select {
 public:
  Tdm_Select();
  db::MemTable tblMitSel_temp;
  db::MemTable tblFGSel_temp;
  db::MemTable tblProjSel_temp;
  db::MemTable tblRessSel_temp;
  db::MemTable tblTaetSel_temp;
  db::MemTable tblMitRight_temp;
  db::MemTable tblRessRight_temp;
  // The selection tables in the order the connection switches them on.
  std::vector<db::MemTable*> SelectionTables();
};

class Tdm_Addon {
 public:
  Tdm_Addon();
  db::Database addonDatabase;  // "kalvex_addon" on dm_Common.mainSession
  TableSet tables;             // left switched off by the connection
};

Tdm_Common& Get_dm_Common();
Tdm_Sys& Get_dm_Sys();
Tdm_PZE& Get_dm_PZE();
Tdm_BDE& Get_dm_BDE();
Tdm_Select& Get_dm_Select();
Tdm_ACC& Get_dm_ACC();
Tdm_Addon& Get_dm_Addon();

// Closes and frees every data module (end of the process, tests).
void DestroyDataModules();

}  // namespace kalvex
