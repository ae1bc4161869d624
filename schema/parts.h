// The seven database parts: their titles, databases and table lists.
//
// Each part lists all its tables by name in the fixed order the drivers treat
// them. An entry whose builder is not written yet carries nullptr: the drivers
// skip it, GetTableCount still counts it (it answers the part's full count,
// since the lists are complete by name) and GetBuiltTableCount counts only
// the entries that have a builder. Adding a table is one builder function in
// its part's source and the builder's name in its list entry.
#pragma once

#include <string>
#include <vector>

#include "schema/table_def.h"

namespace kalvex::db {
class Database;
}

namespace kalvex::schema {

enum class DatabaseId { System, Data, Addon };

// "kalvex_sys", "kalvex_data", "kalvex_addon"
const char* DatabaseBaseName(DatabaseId id);

using TableBuilderFn = TableDef (*)();

struct TableInfo {
  const char* name;
  TableBuilderFn build;  // nullptr: not defined yet, skipped
};

using SqlObjectHook = void (*)(db::Database&);

struct SchemaPart {
  const char* title;  // "System", "Base", "PZE", "BDE", "Zutritt", "Ergebnisse", "Addon"
  DatabaseId database;
  std::vector<TableInfo> tables;
  SqlObjectHook dropSqlObjects;    // nullptr: the part has none
  SqlObjectHook createSqlObjects;  // nullptr: the part has none
};

const SchemaPart& SystemPart();  // part_system.cpp
const SchemaPart& BasePart();    // part_base.cpp
const SchemaPart& PzePart();     // part_pze.cpp
const SchemaPart& BdePart();     // part_bde.cpp
const SchemaPart& ErgPart();     // part_erg.cpp
const SchemaPart& AccPart();     // part_acc.cpp
const SchemaPart& AddonPart();   // part_addon.cpp

// In the order the schema pass treats them: System, Base, PZE, BDE, Zutritt,
// Ergebnisse, Addon.
const std::vector<const SchemaPart*>& AllParts();

int GetTableCount(const SchemaPart& part);
int GetBuiltTableCount(const SchemaPart& part);

// The built definitions of every table of one database over all its parts,
// in part and list order: the catalogue the references are resolved in.
std::vector<TableDef> BuildDatabaseTables(DatabaseId id);

// The built definition of a table by name (any part), or nullopt-like false.
bool FindTableDef(const std::string& tableName, TableDef& out);

}  // namespace kalvex::schema
