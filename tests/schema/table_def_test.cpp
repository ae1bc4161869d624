// The table descriptions: part lists, builders and the checks of Build.
#include <gtest/gtest.h>

#include "schema/parts.h"
#include "schema/table_builder.h"

namespace kalvex::schema {
namespace {

using namespace dsl;

TEST(SchemaParts, ListsHaveThePartsCountsInPassOrder) {
  struct Expect { const char* title; DatabaseId db; int count; int built; };
  // The entries stand in the order of AllParts(), because the loop below pairs the two lists by
  // position.
  const Expect expected[] = {
      {"System", DatabaseId::System, 13, 13}, {"Base", DatabaseId::Data, 35, 35},
      {"PZE", DatabaseId::Data, 38, 38},      {"BDE", DatabaseId::Data, 19, 19},
      {"Zutritt", DatabaseId::Data, 2, 2},    {"Ergebnisse", DatabaseId::Data, 8, 8},
      {"Addon", DatabaseId::Addon, 5, 5},
  };
  const auto& parts = AllParts();
  // This has to end the test on a mismatch: with more than seven parts, expected[i] would read
  // past the array.
  ASSERT_EQ(parts.size(), 7u);
  int total = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE(expected[i].title);
    EXPECT_STREQ(parts[i]->title, expected[i].title);
    EXPECT_EQ(parts[i]->database, expected[i].db);
    EXPECT_EQ(GetTableCount(*parts[i]), expected[i].count);
    EXPECT_EQ(GetBuiltTableCount(*parts[i]), expected[i].built);
    total += GetTableCount(*parts[i]);
  }
  // 13 + 35 + 38 + 19 + 2 + 8 + 5 listed tables.
  EXPECT_EQ(total, 120);
  // Names at fixed positions pin the order within a part: a table put in before position 13 of the
  // base part moves tbl_mit_fingerprint and fails here.
  EXPECT_STREQ(SystemPart().tables.front().name, "tbl_sys_app_log");
  EXPECT_STREQ(BasePart().tables[13].name, "tbl_mit_fingerprint");
  EXPECT_STREQ(PzePart().tables[17].name, "tbl_options");
  EXPECT_STREQ(PzePart().tables[22].name, "tbl_settings");
}

TEST(SchemaParts, EveryBuilderBuildsItsListedTable) {
  for (const SchemaPart* p : AllParts())
    for (const auto& info : p->tables) {
      if (!info.build) continue;
      SCOPED_TRACE(info.name);
      TableDef t = info.build();
      EXPECT_EQ(t.name, info.name);
      ASSERT_NE(t.AutoIncField(), nullptr);
      // Addresses are compared, not names, so AutoIncField() must answer the very element that
      // stands first in t.fields.
      EXPECT_EQ(&t.fields.front(), t.AutoIncField()) << "the row number comes first";
      EXPECT_NE(t.FindIndex(t.defaultIndex), nullptr);
    }
}

TEST(SchemaParts, WideTablesHaveAllTheirFields) {
  struct Case { const char* table; std::size_t fields; const char* afterLockHelper; };
  for (const Case& c : {Case{"tbl_mit", 148, "StammKStID"}, Case{"tbl_settings", 201, "LastChangeTime"},
                        Case{"tbl_options", 124, "LastChangeTime"}, Case{"tbl_sys_user", 73, "TouchMode"},
                        Case{"tbl_sys_reports", 11, "Report"}}) {
    SCOPED_TRACE(c.table);
    TableDef t;
    ASSERT_TRUE(FindTableDef(c.table, t));
    EXPECT_EQ(t.fields.size(), c.fields);
    // The neighbour is compared only where a LockHelper is found; the bound i + 1 keeps the look
    // ahead within the list.
    for (std::size_t i = 0; i + 1 < t.fields.size(); ++i) {
      if (t.fields[i].name == "LockHelper") {
        EXPECT_EQ(t.fields[i + 1].name, c.afterLockHelper);
      }
    }
  }
}

// Every reference whose child is described resolves to an index of the child
// (names compared without regard to case), keyed on the field the child uses.
TEST(SchemaParts, ReferencesResolveToChildIndices) {
  int resolved = 0;
  for (DatabaseId db : {DatabaseId::System, DatabaseId::Data, DatabaseId::Addon}) {
    // Parent and child are looked up in the same list, so a reference can only resolve within its
    // own database.
    auto tables = BuildDatabaseTables(db);
    for (const auto& parent : tables)
      for (const auto& r : parent.references) {
        for (const auto& child : tables) {
          // A reference to a table that is not in the list is passed over here without a failure;
          // the total after the loops is what notices a misspelt child name.
          if (!EqualsIgnoreCase(child.name, r.childTable)) continue;
          const IndexDef* x = child.FindIndex(r.childIndex);
          ASSERT_NE(x, nullptr) << parent.name << " -> " << r.childTable << "." << r.childIndex;
          EXPECT_EQ(r.parentField, parent.AutoIncField()->name);
          ++resolved;
        }
      }
  }
  // tbl_sys_user: 6; tbl_mit: 24; tbl_stamm_mitgrp: 2; the master, terminal,
  // profile and account tables: 27; the production, result and add-on parents: 20.
  EXPECT_EQ(resolved, 79);
}

TEST(SchemaParts, DefaultsAreReadAsTheTablesWriteThem) {
  TableDef t;
  ASSERT_TRUE(FindTableDef("tbl_settings", t));
  EXPECT_EQ(t.FindField("DoubleFilterRange")->def.constant, "00:02:00");
  EXPECT_EQ(t.FindField("ASW_Inox_Zust")->def.constant, "Lohnbüro");
  EXPECT_EQ(t.FindField("CAP_Days")->def.constant, "28");
  // stamp refers into t's fields, so its checks must come before FindTableDef fills t with
  // tbl_sys_user.
  const DefaultDef& stamp = t.FindField("LastChangeTime")->def;
  EXPECT_EQ(stamp.kind, DefaultKind::CurrentDateTime);
  EXPECT_TRUE(stamp.atInsert && stamp.atUpdate && stamp.overwrite);
  ASSERT_TRUE(FindTableDef("tbl_sys_user", t));
  // The null rule is set per reference and read by position, so the order of the references in
  // tbl_sys_user matters to these two lines.
  EXPECT_FALSE(t.references[2].deleteSkipsNullKey);  // into tbl_sys_user_mgrp
  EXPECT_TRUE(t.references[0].deleteSkipsNullKey);
}

TEST(TableBuilder, RefusesUnsoundDefinitions) {
  struct Case { const char* what; void (*build)(TableBuilder&); };
  // Where there is a limit, the entry lies just beyond it: 256 against a Byte's highest value 255,
  // four characters against ShortString(3). "a" and "A" count as the same field.
  const Case cases[] = {
      {"field twice", [](TableBuilder& t) { t.Field("a", Int32); t.Field("A", Int32); }},
      {"index on a missing field", [](TableBuilder& t) { t.Field("a", Int32); t.Index("i", Unique, {"b"}); }},
      {"missing default index", [](TableBuilder& t) { t.Field("a", Int32); t.DefaultIndex("idx"); }},
      {"text without length", [](TableBuilder& t) { t.Field("a", ShortString); }},
      {"two AutoInc", [](TableBuilder& t) { t.Field("a", AutoInc); t.Field("b", AutoInc); }},
      {"Byte default out of range", [](TableBuilder& t) { t.Field("a", Byte).Default("256"); }},
      {"Word32 negative default", [](TableBuilder& t) { t.Field("a", Word32).Default("-1"); }},
      {"Boolean default not a Boolean", [](TableBuilder& t) { t.Field("a", Boolean).Default("yes"); }},
      {"invalid date", [](TableBuilder& t) { t.Field("a", Date).Default("31.02.1990"); }},
      {"time not hh:nn:ss", [](TableBuilder& t) { t.Field("a", Time).Default("0:2"); }},
      {"text default too long", [](TableBuilder& t) { t.Field("a", ShortString(3)).Default("Müll"); }},
      {"now on an integer", [](TableBuilder& t) { t.Field("a", Int32).NowAlways(); }},
      {"reference without a key", [](TableBuilder& t) { t.Field("a", Int32); t.Reference("c", "i"); }},
      {"AutoInc required", [](TableBuilder& t) { t.Field("a", AutoInc).Required(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableBuilder t("tbl_x");
    // The mistakes are put in outside EXPECT_THROW, so the builder has to take them quietly and
    // Build has to be the one that refuses. An exception thrown here would fail the test.
    c.build(t);
    EXPECT_THROW(t.Build(), SchemaError);
  }
  TableBuilder ok("tbl_x");
  ok.Field("a", ShortString(4)).Default("Müll");  // four characters, five bytes
  ok.Field("d", DateTime).Default("01.01.1990 00:00:01");
  EXPECT_NO_THROW(ok.Build());
}

TEST(TableBuilder, FingerprintFollowsTheDefinition) {
  // Each call starts from a fresh builder, so equal fingerprints come from equal content and not
  // from a shared object.
  auto build = [](bool extra) {
    TableBuilder t("tbl_x");
    t.Field("RecNo", AutoInc);
    t.Field("Name", ShortString(20));
    if (extra) t.Field("More", Int32);
    t.Index("idx_recno", Unique, {"RecNo"});
    return CanonicalText(t.Build());
  };
  EXPECT_EQ(Fingerprint(build(false)), Fingerprint(build(false)));
  EXPECT_NE(Fingerprint(build(false)), Fingerprint(build(true)));
  EXPECT_EQ(Fingerprint(build(false)).size(), 16u);
}

}  // namespace
}  // namespace kalvex::schema
