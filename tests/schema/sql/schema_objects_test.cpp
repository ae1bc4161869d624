// The whole schema on a database: every table of every part, the production
// part's SQL objects (once each, also after a second pass), the employee
// view, and every reference deleting its children.
#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "platform/db/query.h"
#include "schema/drivers.h"
#include "schema/parts.h"
#include "schema/sql/production_sql_objects.h"
#include "tests/schema/sql/production_fixture.h"

namespace kalvex::testing {
namespace {

using schema::DatabaseId;
using schema::FieldType;
using schema::TableDef;

std::string Lower(std::string s) {
  // The parameter is unsigned char because tolower is undefined for negative values other than
  // EOF, which the bytes of an umlaut would be where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

class SchemaObjectsTest : public ProductionDbTest {
 protected:
  db::Database& DatabaseOf(DatabaseId id) {
    if (id == DatabaseId::System) return Sys();
    return id == DatabaseId::Addon ? Addon() : Data();
  }

  // Names of the production part's objects in the catalogue, lower case,
  // with how often each occurs.
  std::map<std::string, int> ProductionObjects() {
    db::Query q(Data());
    // PostgreSQL lists routines and triggers in separate catalogues. UNION ALL keeps duplicates
    // where UNION would drop them, so an overloaded routine, or a trigger function named like its
    // trigger, shows up as 2. The tgisinternal filter leaves out the triggers PostgreSQL makes for
    // its own constraints.
    if (IsPg()) {
      q.SetSQL(
          "SELECT lower(proname) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
          "WHERE n.nspname = current_schema() "
          "UNION ALL SELECT lower(tgname) FROM pg_trigger WHERE NOT tgisinternal");
    } else {
      q.SetSQL("SELECT lower(name) FROM sqlite_schema WHERE type = 'trigger'");
    }
    q.Open();
    std::map<std::string, int> found;
    for (; !q.Eof(); q.Next()) ++found[q.Field(0).AsString()];
    return found;
  }

  void ExpectProductionObjectsOnce() {
    const auto found = ProductionObjects();
    // SQLite realises a trigger of several events as one trigger per event.
    const std::map<std::string, std::vector<std::string>> sqliteNames = {
        {"checklevelrecalced", {"checklevelrecalced_ins", "checklevelrecalced_upd"}},
        {"updlevelbymbuch", {"updlevelbymbuch_ins", "updlevelbymbuch_upd", "updlevelbymbuch_del"}},
        {"updlevelbyrbuch", {"updlevelbyrbuch_ins", "updlevelbyrbuch_upd", "updlevelbyrbuch_del"}},
        {"updlevelbysnach", {"updlevelbysnach_ins", "updlevelbysnach_upd", "updlevelbysnach_del"}},
    };
    const char* triggers[] = {"checklevelrecalced", "trg_projdelete", "trg_projinserted", "updlevelbymbuch",
                              "updlevelbyrbuch",    "updlevelbysnach", "updlevelstatus",   "updreportlog"};
    const char* routines[] = {"getactrootrecno", "getprojbez1",   "getprojexpandedbez1",
                              "getprojownerid",  "upddeletenode", "updinsertednode"};
    for (const char* t : triggers) {
      // On SQLite a name from the map is expected only under its suffixed forms: updlevelbymbuch
      // is looked up as _ins, _upd and _del. Names not in the map, such as trg_projdelete, are
      // expected unchanged on both engines.
      auto alt = sqliteNames.find(t);
      if (!IsPg() && alt != sqliteNames.end()) {
        for (const auto& n : alt->second) EXPECT_EQ(found.count(n) ? found.at(n) : 0, 1) << n;
      } else {
        // Asking count first turns a missing object into a 0 that fails under its own name; at
        // alone would throw and end the test at the first gap.
        EXPECT_EQ(found.count(t) ? found.at(t) : 0, 1) << t;
      }
    }
    // Routines can be counted in the catalogue only on PostgreSQL. On SQLite a single call shows
    // that the function is registered, and NULL is the expected answer because the calling test
    // adds no root row.
    if (IsPg()) {
      for (const char* r : routines) EXPECT_EQ(found.count(r) ? found.at(r) : 0, 1) << r;
    } else {
      // The functions live on the connection.
      EXPECT_TRUE(Scalar("SELECT GetActRootRecNo()").IsNull());
    }
  }
};

TEST_P(SchemaObjectsTest, EveryPartCreatesItsTablesAndObjectsOnceAlsoOnASecondPass) {
  // One entry per part, matched by position with AllParts, so a part that is added or moved needs
  // its count put in the same place here.
  const int counts[] = {13, 35, 38, 19, 2, 8, 5};  // in pass order: Zutritt before Ergebnisse
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    int i = 0;
    for (const schema::SchemaPart* part : schema::AllParts()) {
      SCOPED_TRACE(part->title);
      db::Database& database = DatabaseOf(part->database);
      // The fixture has already created the data and add-on tables, so the first pass makes just
      // the system part's. The second pass runs all parts again over existing tables.
      if (part->database == DatabaseId::System || pass == 2) schema::CreateOrUpdateTables(*part, database);
      EXPECT_EQ(schema::GetTableCount(*part), counts[i++]);
      int existing = 0;
      // Tables without a build function are not looked for. The check above compares the full
      // list, this one only what can really be created.
      for (const auto& info : part->tables)
        if (info.build && database.TableExists(info.name)) ++existing;
      EXPECT_EQ(existing, schema::GetBuiltTableCount(*part));
    }
    // Checked inside the loop, so the second round shows that running the schema again neither
    // doubles nor loses an object.
    ExpectProductionObjectsOnce();
    EXPECT_TRUE(Data().TableExists("vw_mit"));
  }
  // The view reads the employee table without naming its database.
  Exec("INSERT INTO tbl_mit (PersNr, Nachname, Ort) VALUES ('4711', 'Müller', 'Köln')");
  db::Query q(Data());
  q.SetSQL("SELECT RecNo, PersNr, Nachname, Vorname, Strasse, Land, PLZ, Ort FROM vw_mit");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1u);
  EXPECT_EQ(q.FieldByName("Nachname").AsString(), "Müller");
  // The lower-case name is deliberate: looking up a field must not depend on case.
  EXPECT_EQ(q.FieldByName("ort").AsString(), "Köln");
}

// A value for a required field without default, by type.
Value SampleValue(FieldType type, int seed) {
  // The seed spreads the values so that rows from different rounds seldom meet in a unique key.
  // Seed 5 gives 6.5, 08:05, 'f' or 6, depending on the type. The ranges wrap: letters repeat
  // after 26 seeds, so 1 and 27 both give 'b'.
  switch (type) {
    case FieldType::Boolean: return Value(false);
    case FieldType::Double: return Value(1.5 + seed);
    case FieldType::Date: return Value::Date(EncodeDate(2026, 1, 1) + seed);
    case FieldType::Time: return Value::Time(EncodeTime(8, seed % 60, 0, 0));
    case FieldType::DateTime: return Value::DateTime(EncodeDate(2026, 1, 1) + seed + 0.5);
    case FieldType::ShortString:
    case FieldType::NullString:
    case FieldType::BlobMemo: return Value(std::string(1, static_cast<char>('a' + seed % 26)));
    default: return Value(static_cast<std::int64_t>(1 + seed % 100));
  }
}

// Inserts a row with the given values and every other required field
// filled; answers the row's AutoInc key.
std::int64_t InsertRow(db::Database& database, const TableDef& table,
                       std::map<std::string, Value> values, int seed) {
  for (const auto& f : table.fields) {
    // Optional fields and those with a default are left to the database, so the insert relies on
    // the defaults of the schema.
    if (!f.required || f.def.kind != schema::DefaultKind::None) continue;
    bool given = false;
    // The map tells names apart by case but SQL does not. Without Lower, a key spelled differently
    // in an index and in the field list would put the same column into the statement twice.
    for (const auto& [name, v] : values) given = given || Lower(name) == Lower(f.name);
    if (!given) values[f.name] = SampleValue(f.type, seed);
  }
  std::string columns, params;
  std::vector<Value> args;
  for (const auto& [name, v] : values) {
    columns += (columns.empty() ? "" : ", ") + name;
    // args.size() is read before the push_back below, so the placeholder number equals the value's
    // index: the first column gets :p0, the second :p1.
    params += (params.empty() ? ":p" : ", :p") + std::to_string(args.size());
    args.push_back(v);
  }
  // Neither engine accepts an empty column list, so a table with nothing to fill needs the DEFAULT
  // VALUES form.
  const std::string sql = values.empty() ? "INSERT INTO " + table.name + " DEFAULT VALUES"
                                         : "INSERT INTO " + table.name + " (" + columns + ") VALUES (" + params + ")";
  db::Query q(database);
  q.SetSQL(sql);
  for (std::size_t i = 0; i < args.size(); ++i) q.SetParam("p" + std::to_string(i), args[i]);
  q.ExecSQL();
  return database.LastInsertId();
}

TEST_P(SchemaObjectsTest, EveryReferenceDeletesItsChildren) {
  // Counts the references and also serves as the seed, so each round inserts different sample
  // values.
  int walked = 0;
  bool complete = true;
  for (const schema::SchemaPart* part : schema::AllParts()) {
    // Turns false as soon as one part has tables that cannot be built yet; the total at the end is
    // then not compared.
    complete = complete && schema::GetBuiltTableCount(*part) == schema::GetTableCount(*part);
    if (part->database == DatabaseId::System) schema::CreateOrUpdateTables(*part, Sys());
  }
  for (DatabaseId id : {DatabaseId::System, DatabaseId::Data, DatabaseId::Addon}) {
    db::Database& database = DatabaseOf(id);
    const std::vector<TableDef> tables = schema::BuildDatabaseTables(id);
    for (const TableDef& parent : tables) {
      for (const auto& ref : parent.references) {
        const TableDef* child = nullptr;
        for (const auto& c : tables)
          if (schema::EqualsIgnoreCase(c.name, ref.childTable)) child = &c;
        if (child == nullptr) continue;  // its part is not built yet
        SCOPED_TRACE(parent.name + " -> " + child->name + "." + ref.childIndex);
        ++walked;
        // The reference names an index of the child, not a column; the first field of that index
        // is the column that holds the parent's key.
        const std::string childKey = child->FindIndex(ref.childIndex)->keys.front().field;
        const std::string rowKey = parent.AutoIncField()->name;
        const std::int64_t row = InsertRow(database, parent, {}, walked);
        db::Query q(database);
        // The delete compares the child key with this field of the parent.
        const std::string& parentField = ref.deleteParentField.empty() ? ref.parentField : ref.deleteParentField;
        // The key is read back from the stored row because the referenced field need not be the
        // AutoInc one and may have been filled by a sample value or a default.
        q.SetSQL("SELECT " + parentField + " FROM " + parent.name + " WHERE " + rowKey + " = :p0");
        q.SetParam("p0", Value(row));
        q.Open();
        ASSERT_FALSE(q.Eof()) << "row " << row << " of " << parent.name;
        const Value key = q.Field(0);
        InsertRow(database, *child, {{childKey, key}}, walked);
        q.SetSQL("SELECT COUNT(*) FROM " + child->name + " WHERE " + childKey + " = :p0");
        q.SetParam("p0", key);
        q.Open();
        // Without a child row beforehand, the zero after the delete would prove nothing.
        ASSERT_GE(q.Field(0).AsInt64(), 1);
        // Only the parent is deleted, by its own row key, so the children can disappear only
        // through what the database does itself.
        Exec(database, "DELETE FROM " + parent.name + " WHERE " + rowKey + " = :p0", {Value(row)});
        // Opening again runs the same count with the same key, now after the delete.
        q.Open();
        EXPECT_EQ(q.Field(0).AsInt64(), 0);
      }
    }
  }
  // The references that could be walked have been checked by now; only the comparison of the total
  // is given up.
  if (!complete) {
    GTEST_SKIP() << walked << " references walked; the full count of 79 needs every table of every part";
  }
  EXPECT_EQ(walked, 79);
}

KALVEX_INSTANTIATE_DB_TEST(SchemaObjectsTest);

}  // namespace
}  // namespace kalvex::testing
