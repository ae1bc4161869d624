// The schema on both engines: tables, defaults, stamps, indices, cascades,
// the untouched second run, restructure and pack.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/datetime.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "schema/catalog.h"
#include "schema/drivers.h"
#include "schema/table_builder.h"
#include "tests/support/db_fixture.h"

namespace kalvex::schema {
namespace {

using namespace dsl;

// Builds schema parts in live test databases and compares what the catalog and the stored rows
// show with the table definitions. Most tests first call CreateAll or a single-table call, then
// write through Exec and read back through Row or Count. Those two share the one query held in q_,
// so a result has to be used or copied before the next read. Statements that must fail go through
// ExpectRefused. Literals for dates and booleans are chosen by IsPg(), since the other engine
// takes plain numbers for them.
class SchemaDbTest : public testing::DbTest {
 protected:
  // The return after the switch serves a value outside the three enumerators; the named ones leave
  // inside the switch.
  db::Database& DbOf(DatabaseId id) {
    switch (id) {
      case DatabaseId::System: return Sys();
      case DatabaseId::Data: return Data();
      case DatabaseId::Addon: return Addon();
    }
    return Data();
  }

  // Runs every part as the schema tool does; answers the summed result.
  PassResult CreateAll(const ProgressFn& progress = {}) {
    // An aborted part is recorded as a failure, but the loop goes on, so the sums still cover the
    // remaining parts. The same progress callback is handed to each part in turn.
    PassResult sum;
    for (const SchemaPart* p : AllParts()) {
      PassResult r = CreateOrUpdateTables(*p, DbOf(p->database), progress);
      EXPECT_FALSE(r.aborted);
      sum.created += r.created;
      sum.restructured += r.restructured;
      sum.unchanged += r.unchanged;
    }
    return sum;
  }

  // Answers what ExecSQL returns, which the cascade test reads as the number of rows hit by the
  // statement itself.
  std::int64_t Exec(db::Database& db, const std::string& sql) {
    db::Query q(db);
    q.SetSQL(sql);
    return q.ExecSQL();
  }

  // Opens a one-row query and keeps it for the checks.
  db::Query& Row(db::Database& db, const std::string& sql) {
    // Replacing q_ destroys the previous query, so a reference from an earlier Row call dangles
    // from here on. Callers copy what they still need, as the tests do with recNo and stamp.
    q_ = std::make_unique<db::Query>(db);
    q_->SetSQL(sql);
    q_->Open();
    // An empty result records a failure without leaving the function, so the caller still receives
    // the query.
    EXPECT_FALSE(q_->Eof()) << sql;
    return *q_;
  }

  // Goes through Row and therefore also ends the life of a reference handed out before. The
  // default condition holds for each row, so leaving it out counts the whole table.
  std::int64_t Count(db::Database& db, const std::string& table, const std::string& where = "1 = 1") {
    return Row(db, "SELECT COUNT(*) AS n FROM " + table + " WHERE " + where).AsInt64("n");
  }

  // Passes only if the statement throws a DbError of the given kind. A statement that succeeds is
  // reported with its SQL, and an exception of another type is not caught here.
  void ExpectRefused(db::Database& db, const std::string& sql, db::ErrorKind kind) {
    try {
      Exec(db, sql);
      ADD_FAILURE() << "not refused: " << sql;
    } catch (const db::DbError& e) {
      EXPECT_EQ(e.Kind(), kind) << sql << ": " << e.what();
    }
  }

  // Accepts ten seconds of difference in either direction between the stamp and the clock of the
  // test process. Both clocks must therefore agree on the time zone as well.
  void ExpectNow(TDateTime stamp) { EXPECT_LT(std::fabs(stamp - Now()), 10 * kOneSecond) << FormatIsoDateTime(stamp); }

  std::unique_ptr<db::Query> q_;
};

TEST_P(SchemaDbTest, CreatesTheTablesWithTheirColumnsAndIndices) {
  int built = 0;
  // Counted from the definitions before anything is created, so the expected number does not
  // depend on the run under test.
  for (const SchemaPart* p : AllParts()) built += GetBuiltTableCount(*p);
  const PassResult first = CreateAll();
  EXPECT_EQ(first.created, built);
  for (const SchemaPart* p : AllParts())
    for (const TableInfo& info : p->tables) {
      db::Database& db = DbOf(p->database);
      // An entry without a build function is known by name but has no definition to create from.
      // It must not show up in the catalog, and it is not part of the expected count.
      if (!info.build) {
        EXPECT_FALSE(CatalogTableExists(db, info.name)) << info.name;
        continue;
      }
      SCOPED_TRACE(info.name);
      const TableDef def = info.build();
      ASSERT_TRUE(CatalogTableExists(db, def.name));
      const auto columns = CatalogColumns(db, def.name);
      // Stops the test on a different count, because the loop below uses one index for both lists.
      // Comparing by position also pins the order of the columns, not just their names.
      ASSERT_EQ(columns.size(), def.fields.size());
      for (std::size_t i = 0; i < columns.size(); ++i) EXPECT_TRUE(EqualsIgnoreCase(columns[i], def.fields[i].name));
      const auto indices = CatalogIndices(db, def.name);
      std::size_t own = 0;
      for (const auto& x : def.indices) {
        // An index that the primary key already provides has no catalog entry of its own, so it is
        // neither searched for nor counted.
        if (IsRealisedByPrimaryKey(def, x)) continue;
        ++own;
        bool found = false;
        for (const auto& name : indices) found = found || EqualsIgnoreCase(name, IndexSqlName(def, x));
        EXPECT_TRUE(found) << x.name;
      }
      // Together with the search above, this rules out additional indices: each expected one is
      // found, and the catalog holds no more than that number.
      EXPECT_EQ(indices.size(), own);
    }

  // The second run finds every table current and touches nothing.
  int reports = 0;
  // The callback only counts. Since a table that is already current must not be reported, the
  // counter has to remain at zero over the whole second pass.
  const PassResult second = CreateAll([&](const std::string&, const TaskStatus&, bool&) { ++reports; });
  EXPECT_EQ(second.created + second.restructured, 0);
  EXPECT_EQ(second.unchanged, built);
  EXPECT_EQ(reports, 0);
  for (DatabaseId id : {DatabaseId::System, DatabaseId::Data}) EXPECT_FALSE(UpdateReferences(id, DbOf(id), false));
}

TEST_P(SchemaDbTest, InsertWithNullsGetsEveryDefault) {
  CreateAll();
  // Three columns get an explicit NULL and the others are left out. Both ways must end in the
  // default, which a plain column default would not do, since SQL applies it only to columns that
  // are left out.
  Exec(Data(), "INSERT INTO tbl_mit (Nachname, StammJN, LohnPersNr, JahrAbMonat) VALUES ('Muster', NULL, NULL, NULL)");
  db::Query& mit = Row(Data(), "SELECT * FROM tbl_mit");
  EXPECT_TRUE(mit.AsBool("StammJN"));
  EXPECT_TRUE(mit.AsBool("AllDevices"));
  // Tested for NULL separately, so that the false read below stands for a stored value.
  EXPECT_FALSE(mit.FieldByName("NoDororaz").IsNull());
  EXPECT_FALSE(mit.AsBool("NoDororaz"));
  EXPECT_EQ(mit.AsInt("JahrAbMonat"), 1);
  EXPECT_EQ(mit.AsString("LohnPersNr"), "");
  EXPECT_FALSE(mit.FieldByName("LohnPersNr").IsNull());
  EXPECT_EQ(mit.AsString("Firmenname"), "");
  EXPECT_EQ(FormatIsoDateTime(mit.AsDateTime("AusweisDrDT")), "1970-01-01 00:00:00.000");
  // The -1 differs from the expected 0, so a fallback could not pass for the stored default.
  EXPECT_DOUBLE_EQ(mit.AsDouble("BehindGrad", -1), 0);
  // Counterpart to the checks above: a field without a default keeps its NULL.
  EXPECT_TRUE(mit.FieldByName("Vorname").IsNull());
  EXPECT_EQ(mit.AsInt64("LockHelper", -1), 0);
  ExpectNow(mit.AsDateTime("LastChangeTime"));

  Exec(Data(), "INSERT INTO tbl_settings (Mandant) VALUES (1)");
  // Written as tbl_settings and read as tbl_Settings on purpose or not, this works because
  // unquoted names are not case-sensitive on either engine.
  db::Query& set = Row(Data(), "SELECT * FROM tbl_Settings WHERE Mandant = 1");
  EXPECT_EQ(set.AsInt("CAP_Days"), 28);
  EXPECT_EQ(set.AsInt("AddonSP_Days"), 28);
  EXPECT_TRUE(set.AsBool("CAP_GrpKumul"));
  EXPECT_EQ(FormatIsoTime(set.AsDateTime("DoubleFilterRange")), "00:02:00.000");
  EXPECT_EQ(FormatIsoTime(set.AsDateTime("eplan_WorkFinish")), "23:59:59.000");
  EXPECT_DOUBLE_EQ(set.AsDouble("JourCoreVioFilter"), 0.08);
  EXPECT_EQ(FormatIsoDateTime(set.AsDateTime("UVerfallDoneDT")), "1990-01-01 00:00:01.000");
  // The umlaut also shows that a default text outside ASCII reaches the row intact.
  EXPECT_EQ(set.AsString("ASW_Inox_Zust"), "Lohnbüro");
  EXPECT_EQ(set.AsString("BWare_OffPlFilename"), "standard.dta");
  EXPECT_TRUE(set.FieldByName("Mail_Auth").IsNull());

  Exec(Data(), "INSERT INTO tbl_options (Mandant) VALUES (1)");
  db::Query& opt = Row(Data(), "SELECT * FROM tbl_options");
  EXPECT_TRUE(opt.AsBool("Opt_08"));
  EXPECT_TRUE(opt.AsBool("Opt_73"));
  EXPECT_TRUE(opt.FieldByName("Opt_01").IsNull());

  // A required field with a default takes it for NULL; one without refuses.
  Exec(Sys(), "INSERT INTO tbl_sys_user_acl (UserID, ProdNr, FuncNr) VALUES (1, NULL, NULL)");
  // ProdNr was given as NULL and is required, yet the row went in with 0. The -1 keeps a fallback
  // apart from that zero.
  EXPECT_EQ(Row(Sys(), "SELECT ProdNr FROM tbl_sys_user_acl").AsInt("ProdNr", -1), 0);
  // Nachname is left out, has no default and is required. The refusal must not be classed as a key
  // violation, hence the kind Other.
  ExpectRefused(Data(), "INSERT INTO tbl_mit (Vorname) VALUES ('ohne Nachname')", db::ErrorKind::Other);
  ExpectRefused(Data(), "INSERT INTO tbl_mit_grp (MitID) VALUES (1)", db::ErrorKind::Other);
}

TEST_P(SchemaDbTest, StampsTakeTheServerClockAndTheRevisionGrows) {
  CreateAll();
  // The writer supplies a stamp from the year 2000 and a revision of 77. Both must be ignored, so
  // the checks below expect the current time and a revision of 0. 36526 is the day number of the
  // same date on the other engine.
  Exec(Sys(), "INSERT INTO tbl_sys_flags (BlockESSLogin, LastChangeTime, LockHelper) "
              "VALUES (NULL, " + std::string(IsPg() ? "TIMESTAMP '2000-01-01 00:00:00'" : "36526") + ", 77)");
  db::Query& row = Row(Sys(), "SELECT * FROM tbl_sys_flags");
  ExpectNow(row.AsDateTime("LastChangeTime"));
  EXPECT_FALSE(row.AsBool("BlockESSLogin"));
  EXPECT_EQ(row.AsInt64("LockHelper", -1), 0);
  // Copied now, because the Row calls in the loop replace the query behind row.
  const std::int64_t recNo = row.AsInt64("RecNo");

  for (int update = 1; update <= 2; ++update) {
    // Neither the UPDATE nor the SELECT has a condition, as the table holds just this one row. The
    // old date is written again to show that an update overrides it as well as an insert.
    Exec(Sys(), "UPDATE tbl_sys_flags SET BlockMainAppLogin = " + std::string(IsPg() ? "TRUE" : "1") +
                    ", LastChangeTime = " + (IsPg() ? "TIMESTAMP '2000-01-01 00:00:00'" : "36526"));
    db::Query& after = Row(Sys(), "SELECT * FROM tbl_sys_flags");
    // The revision rises by one with each update: 1 after the first pass, 2 after the second,
    // although the statement never names the column.
    EXPECT_EQ(after.AsInt64("LockHelper"), update);
    EXPECT_EQ(after.AsInt64("RecNo"), recNo);
    ExpectNow(after.AsDateTime("LastChangeTime"));
  }
  // The log's own stamp is overriding too.
  Exec(Sys(), "INSERT INTO tbl_sys_app_log (UserID, DTStamp) VALUES (1, NULL)");
  ExpectNow(Row(Sys(), "SELECT DTStamp FROM tbl_sys_app_log").AsDateTime("DTStamp"));
}

TEST_P(SchemaDbTest, UniqueIndexKindsTreatNullsAsTheyShould) {
  CreateAll();
  // "Unique": two NULL keys are equal.
  Exec(Sys(), "INSERT INTO tbl_sys_devices (Bez) VALUES ('a')");
  // Both rows leave DevType NULL. A bare unique index on either engine would by default treat the
  // two NULLs as different and let 'b' in, so the refusal shows that the schema goes further than
  // that.
  ExpectRefused(Sys(), "INSERT INTO tbl_sys_devices (Bez) VALUES ('b')", db::ErrorKind::KeyViolation);
  // A first 7 fits beside the row whose key is NULL; the second 7 collides with it.
  Exec(Sys(), "INSERT INTO tbl_sys_devices (DevType) VALUES (7)");
  ExpectRefused(Sys(), "INSERT INTO tbl_sys_devices (DevType) VALUES (7)", db::ErrorKind::KeyViolation);
  // A composite "Unique" key with a NULL part.
  Exec(Data(), "INSERT INTO tbl_mit_bzeiten (MitID, Eintritt) VALUES (1, " + std::string(IsPg() ? "DATE '2020-01-01'" : "43831") + ")");
  // The same MitID and Eintritt are written twice while the rest of the key stays NULL. The match
  // on the NULL part must count, or the second period would be accepted.
  ExpectRefused(Data(), "INSERT INTO tbl_mit_bzeiten (MitID, Eintritt) VALUES (1, " + std::string(IsPg() ? "DATE '2020-01-01'" : "43831") + ")",
                db::ErrorKind::KeyViolation);
  // "Unique (ignore nulls)": NULL keys never collide, full keys do.
  Exec(Data(), "INSERT INTO tbl_mit_fingerprint (MitID, FingerID) VALUES (1, 1)");
  ExpectRefused(Data(), "INSERT INTO tbl_mit_fingerprint (MitID, FingerID) VALUES (1, 1)", db::ErrorKind::KeyViolation);
  // The refused insert left nothing behind, so the first row is still the only one.
  EXPECT_EQ(Count(Data(), "tbl_mit_fingerprint"), 1);
  Exec(Sys(), "INSERT INTO tbl_sys_reports (Bezeichnung) VALUES ('x')");
  ExpectRefused(Sys(), "INSERT INTO tbl_sys_reports (Bezeichnung) VALUES ('x')", db::ErrorKind::KeyViolation);
  // A key that takes NULL in one part under "Unique (ignore nulls)".
  bool abort = false;
  TableBuilder t("tbl_test_pair");
  t.Field("RecNo", AutoInc);
  t.Field("A", Word32);
  t.Field("B", Word32);
  t.Index("idx_recno", Unique, {"RecNo"});
  t.Index("idx_ab", UniqueIgnoreNulls, {"A", "B"});
  // The table is created through the single-table call rather than through a part, so the support
  // objects are requested explicitly, ahead of the definition.
  EnsureSupportObjects(Data());
  CreateOrUpdateTable(Data(), t.Build(), {}, abort);
  Exec(Data(), "INSERT INTO tbl_test_pair (A) VALUES (1)");
  Exec(Data(), "INSERT INTO tbl_test_pair (A) VALUES (1)");
  // Both rows have the key (1, NULL). One NULL part is enough to take a row out of the comparison,
  // even though A is equal.
  EXPECT_EQ(Count(Data(), "tbl_test_pair"), 2);
}

TEST_P(SchemaDbTest, IgnoreCaseKeyFoldsGermanUmlauts) {
  bool abort = false;
  TableBuilder t("tbl_test_names");
  t.Field("RecNo", AutoInc);
  t.Field("Name", ShortString(20));
  t.Index("idx_recno", Unique, {"RecNo"});
  t.Index("idx_name", Unique, {{"Name", IgnoreCase}});
  // CreateAll does not run in this test, so the support objects must be set up before the table is
  // created.
  EnsureSupportObjects(Data());
  EXPECT_EQ(CreateOrUpdateTable(Data(), t.Build(), {}, abort), TableOutcome::Created);
  Exec(Data(), "INSERT INTO tbl_test_names (Name) VALUES ('Müller')");
  // SQLite's built-in case folding covers ASCII only, so 'Ü' and 'ü' meet here only if the key
  // uses a folding of its own.
  ExpectRefused(Data(), "INSERT INTO tbl_test_names (Name) VALUES ('MÜLLER')", db::ErrorKind::KeyViolation);
  ExpectRefused(Data(), "INSERT INTO tbl_test_names (Name) VALUES ('müller')", db::ErrorKind::KeyViolation);
  // Folding changes case and nothing else: 'ue' is not taken for 'ü', so this name is a new key.
  Exec(Data(), "INSERT INTO tbl_test_names (Name) VALUES ('Mueller')");
  // Texts longer than the field are refused alike on both engines.
  ExpectRefused(Data(), "INSERT INTO tbl_test_names (Name) VALUES ('ÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄ')", db::ErrorKind::Other);
  // The text fills the field exactly. In UTF-8 each 'Ä' takes two bytes, so a limit counted in
  // bytes would refuse it.
  Exec(Data(), "INSERT INTO tbl_test_names (Name) VALUES ('ÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄ')");
  // Stored are 'Müller', 'Mueller' and the text that just fits; the refused ones are absent.
  EXPECT_EQ(Count(Data(), "tbl_test_names"), 3);
}

TEST_P(SchemaDbTest, DeletingAParentDeletesItsChildren) {
  CreateAll();
  for (int mit = 1; mit <= 2; ++mit) {
    const std::string id = std::to_string(mit);
    // RecNo is set by hand so that the child rows can name their parent without reading the key
    // back.
    Exec(Data(), "INSERT INTO tbl_mit (RecNo, Nachname) VALUES (" + id + ", 'M" + id + "')");
    Exec(Data(), "INSERT INTO tbl_mit_bzeiten (MitID) VALUES (" + id + ")");
    // Group 9 does not exist yet, and the insert succeeds all the same: a child may be written
    // before its parent.
    Exec(Data(), "INSERT INTO tbl_mit_grp (MitID, GrpID) VALUES (" + id + ", 9)");
    Exec(Data(), "INSERT INTO tbl_mit_skill (MitID, SkillID) VALUES (" + id + ", 3)");
    Exec(Data(), "INSERT INTO tbl_mit_fingerprint (MitID, FingerID) VALUES (" + id + ", 2)");
  }
  // The answer is 1 although four child rows go as well, so rows removed by the cascade are not
  // counted.
  EXPECT_EQ(Exec(Data(), "DELETE FROM tbl_mit WHERE RecNo = 1"), 1);
  for (const char* child : {"tbl_mit_bzeiten", "tbl_mit_grp", "tbl_mit_skill", "tbl_mit_fingerprint"}) {
    EXPECT_EQ(Count(Data(), child, "MitID = 1"), 0) << child;
    EXPECT_EQ(Count(Data(), child, "MitID = 2"), 1) << child;
  }
  // The employee group deletes its memberships.
  Exec(Data(), "INSERT INTO tbl_stamm_mitgrp (RecNo, Nummer, Bezeichnung) VALUES (9, 'G9', 'Gruppe')");
  // Only the membership of employee 2 is left at this point, and deleting its other parent removes
  // it.
  Exec(Data(), "DELETE FROM tbl_stamm_mitgrp WHERE RecNo = 9");
  EXPECT_EQ(Count(Data(), "tbl_mit_grp"), 0);

  // RecNo and UserID carry the same number, so the DELETE by RecNo and the child rows found by
  // UserID concern the same user.
  Exec(Sys(), "INSERT INTO tbl_sys_user (RecNo, UserName, UserID, UserTag, Passwort) VALUES (5, 'u', 5, 'U', 'p')");
  Exec(Sys(), "INSERT INTO tbl_sys_user (RecNo, UserName, UserID, UserTag, Passwort) VALUES (6, 'v', 6, 'V', 'p')");
  // Each entry holds the table with its two columns, so one INSERT text with VALUES (5, 1) or (6,
  // 1) serves them all.
  for (const char* child : {"tbl_sys_user_abt (UserID, AbtID)", "tbl_sys_user_mand (UserID, MandID)",
                            "tbl_sys_user_mgrp (UserID, GrpID)", "tbl_sys_user_rgrp (UserID, GrpID)",
                            "tbl_sys_user_rechte (UserID, ProdNr)", "tbl_sys_user_acl (UserID, ProdNr)"}) {
    Exec(Sys(), std::string("INSERT INTO ") + child + " VALUES (5, 1)");
    Exec(Sys(), std::string("INSERT INTO ") + child + " VALUES (6, 1)");
  }
  Exec(Sys(), "DELETE FROM tbl_sys_user WHERE RecNo = 5");
  for (const char* child : {"tbl_sys_user_abt", "tbl_sys_user_mand", "tbl_sys_user_mgrp", "tbl_sys_user_rgrp",
                            "tbl_sys_user_rechte", "tbl_sys_user_acl"}) {
    EXPECT_EQ(Count(Sys(), child, "UserID = 5"), 0) << child;
    EXPECT_EQ(Count(Sys(), child, "UserID = 6"), 1) << child;
  }
  // An explicit key moves the numbering on.
  Exec(Data(), "INSERT INTO tbl_mit (Nachname) VALUES ('neu')");
  // Keys 1 and 2 were given by hand, so the next one drawn must be 3. A PostgreSQL sequence does
  // not advance for explicit keys by itself; without help it would hand out 1 again.
  EXPECT_EQ(Row(Data(), "SELECT RecNo FROM tbl_mit WHERE Nachname = 'neu'").AsInt64("RecNo"), 3);
}

// Two versions of one table under the same name, used to provoke a restructure. The extra field
// stands between existing ones instead of at the end, and it brings its own index.
TableDef VersionedTable(bool withExtra) {
  TableBuilder t("tbl_test_versioned");
  t.Field("RecNo", AutoInc);
  t.Field("Name", ShortString(20));
  if (withExtra) t.Field("Extra", Int32).Default("5");
  t.Field("LockHelper", RecRev);
  t.Field("LastChangeTime", DateTime).NowAlways();
  t.Index("idx_recno", Unique, {"RecNo"});
  t.Index("idx_name", AllowDups, {"Name"});
  if (withExtra) t.Index("idx_extra", AllowDups, {"Extra"});
  t.DefaultIndex("idx_recno");
  return t.Build();
}

TEST_P(SchemaDbTest, AddingAFieldKeepsTheRows) {
  bool abort = false;
  EnsureSupportObjects(Data());
  ASSERT_EQ(CreateOrUpdateTable(Data(), VersionedTable(false), {}, abort), TableOutcome::Created);
  Exec(Data(), "INSERT INTO tbl_test_versioned (Name) VALUES ('eins')");
  Exec(Data(), "INSERT INTO tbl_test_versioned (Name) VALUES ('zwei')");
  // Raises the revision of row 2 from 0 to 1, which gives the restructure a value to lose.
  Exec(Data(), "UPDATE tbl_test_versioned SET Name = 'zwei!' WHERE Name = 'zwei'");
  // Writing and deleting key 10 leaves 2 as the highest key present but 10 as the highest one
  // used. Numbering rebuilt from the surviving rows would continue with 3.
  Exec(Data(), "INSERT INTO tbl_test_versioned (RecNo, Name) VALUES (10, 'zehn')");
  Exec(Data(), "DELETE FROM tbl_test_versioned WHERE RecNo = 10");
  db::Query& before = Row(Data(), "SELECT LastChangeTime FROM tbl_test_versioned WHERE RecNo = 2");
  // Copied before the next read replaces the query.
  const TDateTime stamp = before.AsDateTime("LastChangeTime");

  int reports = 0;
  const ProgressFn count = [&](const std::string&, const TaskStatus&, bool&) { ++reports; };
  EXPECT_EQ(CreateOrUpdateTable(Data(), VersionedTable(true), count, abort), TableOutcome::Restructured);
  EXPECT_GT(reports, 0);
  EXPECT_EQ(Count(Data(), "tbl_test_versioned"), 2);
  db::Query& kept = Row(Data(), "SELECT * FROM tbl_test_versioned WHERE RecNo = 2");
  EXPECT_EQ(kept.AsString("Name"), "zwei!");
  // A copy that went through the insert triggers would have reset the revision to 0 and renewed
  // the stamp. Both must survive, the stamp to the same value.
  EXPECT_EQ(kept.AsInt64("LockHelper"), 1);
  EXPECT_DOUBLE_EQ(kept.AsDateTime("LastChangeTime"), stamp);
  EXPECT_EQ(kept.AsInt("Extra"), 5) << "a new field takes its default in the rows kept";
  // The new definition's defaults, triggers and numbering work on.
  Exec(Data(), "INSERT INTO tbl_test_versioned (Name) VALUES ('drei')");
  db::Query& added = Row(Data(), "SELECT * FROM tbl_test_versioned WHERE Name = 'drei'");
  EXPECT_EQ(added.AsInt("Extra"), 5);
  // 11 follows the deleted key 10, so the counter was carried over and not derived from the two
  // rows kept.
  EXPECT_EQ(added.AsInt64("RecNo"), 11);
  reports = 0;
  // With the same definition again there is nothing to do. This also shows that the restructured
  // table matches its definition completely.
  EXPECT_EQ(CreateOrUpdateTable(Data(), VersionedTable(true), count, abort), TableOutcome::Unchanged);
  EXPECT_EQ(reports, 0);
}

TEST_P(SchemaDbTest, AnAbortLeavesThePartAsItWas) {
  int seen = 0;
  const PassResult r = CreateOrUpdateTables(SystemPart(), Sys(), [&](const std::string&, const TaskStatus& s, bool& abort) {
    // Reports that are not finished are skipped before seen is raised, so the abort falls on the
    // third finished one, when some tables have already been worked on.
    if (s.finished && ++seen == 3) abort = true;
  });
  EXPECT_TRUE(r.aborted);
  // The tables finished before the abort must be gone too, so the pass takes effect as a whole or
  // not at all.
  for (const TableInfo& info : SystemPart().tables) EXPECT_FALSE(CatalogTableExists(Sys(), info.name)) << info.name;
  // A repeat without a callback runs through, which it could not if remains of the aborted pass
  // stood in its way.
  EXPECT_FALSE(CreateOrUpdateTables(SystemPart(), Sys()).aborted);
  EXPECT_TRUE(CatalogTableExists(Sys(), "tbl_sys_user_rgrp"));
}

TEST_P(SchemaDbTest, PackTreatsTheExistingTables) {
  CreateOrUpdateTables(SystemPart(), Sys());
  // A row to be found again at the end, as packing must not lose data.
  Exec(Sys(), "INSERT INTO tbl_sys_devmanuf (RecNo, Bezeichnung) VALUES (255, 'Andere')");
  std::vector<std::string> packed;
  EXPECT_TRUE(PackTables(SystemPart(), Sys(), [&](const std::string& t, const TaskStatus& s, bool&) {
    if (s.finished) packed.push_back(t);
  }));
  // One finished report for each of the 13 system tables.
  EXPECT_EQ(packed.size(), 13u);
  // Tables that do not exist are skipped without a report.
  packed.clear();
  // The Data database was not filled in this test, so none of the part's tables exist. The call
  // still answers true.
  EXPECT_TRUE(PackTables(PzePart(), Data(), [&](const std::string& t, const TaskStatus&, bool&) { packed.push_back(t); }));
  EXPECT_TRUE(packed.empty());
  EXPECT_EQ(Count(Sys(), "tbl_sys_devmanuf"), 1);
}

// TEST_P bodies run only through an instantiation, so this line is what puts the tests above on
// the engines.
KALVEX_INSTANTIATE_DB_TEST(SchemaDbTest);

}  // namespace
}  // namespace kalvex::schema
