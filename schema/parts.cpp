/*
 * Turns a database id or a table name into built table definitions by walking the parts in pass
 * order. A builder runs again each time its entry is chosen, so callers get a fresh TableDef of
 * their own. Entries with a null builder are passed over, except by GetTableCount.
 */
#include "schema/parts.h"

namespace kalvex::schema {

const char* DatabaseBaseName(DatabaseId id) {
  switch (id) {
    case DatabaseId::System: return "kalvex_sys";
    case DatabaseId::Data: return "kalvex_data";
    case DatabaseId::Addon: return "kalvex_addon";
  }
  // Reached only with a value outside the three enumerators, such as one from a cast.
  return "";
}

const std::vector<const SchemaPart*>& AllParts() {
  static const std::vector<const SchemaPart*> parts = {&SystemPart(), &BasePart(), &PzePart(), &BdePart(),
                                                       &AccPart(),    &ErgPart(),  &AddonPart()};
  return parts;
}

int GetTableCount(const SchemaPart& part) { return static_cast<int>(part.tables.size()); }

int GetBuiltTableCount(const SchemaPart& part) {
  int n = 0;
  for (const auto& t : part.tables)
    if (t.build) ++n;
  return n;
}

std::vector<TableDef> BuildDatabaseTables(DatabaseId id) {
  std::vector<TableDef> out;
  for (const SchemaPart* p : AllParts()) {
    if (p->database != id) continue;
    for (const auto& t : p->tables)
      if (t.build) out.push_back(t.build());
  }
  return out;
}

bool FindTableDef(const std::string& tableName, TableDef& out) {
  for (const SchemaPart* p : AllParts())
    for (const auto& t : p->tables)
      if (t.build && EqualsIgnoreCase(t.name, tableName)) {
        out = t.build();
        return true;
      }
  return false;
}

}  // namespace kalvex::schema
