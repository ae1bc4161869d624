// The master-data, terminal, absence, account, time-model and booking tables
// on both engines: their keys, cascades and the two triggers of "PZE".
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "platform/datetime.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "schema/ddl.h"
#include "schema/drivers.h"
#include "schema/parts.h"
#include "tests/support/db_fixture.h"

namespace kalvex::schema {
namespace {

using Params = std::initializer_list<std::pair<const char*, Value>>;

TEST(PzeTables, PartsAreCompleteWithTheirWideTables) {
  EXPECT_EQ(GetTableCount(BasePart()), 35);
  EXPECT_EQ(GetBuiltTableCount(BasePart()), 35);
  EXPECT_EQ(GetTableCount(PzePart()), 38);
  EXPECT_EQ(GetBuiltTableCount(PzePart()), 38);
  EXPECT_NE(PzePart().dropSqlObjects, nullptr);
  EXPECT_NE(PzePart().createSqlObjects, nullptr);
  struct Case { const char* table; std::size_t fields; };
  for (const Case& c : {Case{"tbl_lohnart", 44}, Case{"tbl_stamm_device", 138}, Case{"tbl_ausnahme", 65},
                        Case{"tbl_ausn_ess", 68}, Case{"tbl_mit_zkto", 58}, Case{"tbl_mar_zkto", 59},
                        Case{"tbl_schichtplan", 50}, Case{"tbl_wochprofil", 67}, Case{"tbl_zmsimple_entry", 59},
                        Case{"tbl_stamm_zkto", 59}, Case{"tbl_zeit_pze", 22}}) {
    TableDef t;
    ASSERT_TRUE(FindTableDef(c.table, t)) << c.table;
    EXPECT_EQ(t.fields.size(), c.fields) << c.table;
  }
}

// The account definitions delete by their Nummer but modify by their row
// number; the cascade triggers of both engines say so.
TEST(PzeTables, AccountDefinitionsDeleteByNumberAndModifyByRowNumber) {
  // key is spelt as the builder spells it, RECNO in one table and RecNo in the other, because the
  // checks below compare it and search the generated SQL with regard to case.
  struct Case { const char* master; const char* child; const char* key; };
  for (const Case& c :
       {Case{"tbl_stamm_zkto", "tbl_mit_zkto", "RECNO"}, Case{"tbl_stamm_ukto", "tbl_mit_ukto", "RecNo"}}) {
    SCOPED_TRACE(c.master);
    TableDef master, child;
    ASSERT_TRUE(FindTableDef(c.master, master));
    ASSERT_TRUE(FindTableDef(c.child, child));
    // Ends the test before references[0] is read from an empty list.
    ASSERT_EQ(master.references.size(), 1u);
    const ReferenceDef& r = master.references[0];
    EXPECT_EQ(r.parentField, c.key);
    EXPECT_EQ(r.deleteParentField, "Nummer");
    EXPECT_TRUE(r.cascadeModify);
    for (SqlDialect d : {SqlDialect::SQLite, SqlDialect::PostgreSQL}) {
      std::string all;
      // The statements are joined into one text, so the checks do not depend on which statement
      // holds which trigger or on their number.
      for (const auto& statement : CreateReferenceStatements(master, 1, child, d)) all += statement + "\n";
      // The semicolon belongs to the pattern: it matches only where the statement ends right after
      // the old Nummer, with no further condition behind it.
      EXPECT_NE(all.find("OLD.Nummer;"), std::string::npos) << all;
      // For tbl_stamm_ukto this looks for "SET Nummer = NEW.RecNo": the modify cascade writes the
      // definition's new row number into the child's Nummer.
      EXPECT_NE(all.find(std::string("SET Nummer = NEW.") + c.key), std::string::npos) << all;
      // The blank after the key keeps it from matching the beginning of a longer column name.
      EXPECT_NE(all.find(std::string("AFTER UPDATE OF ") + c.key + " "), std::string::npos) << all;
    }
  }
  TableDef zkto;
  ASSERT_TRUE(FindTableDef("tbl_stamm_zkto", zkto));
  // The canonical text is what Fingerprint is computed from, so a change of the delete key or of
  // the null rule also changes the table's fingerprint.
  EXPECT_NE(CanonicalText(zkto).find("delete(no null skip) by Nummer modify"), std::string::npos);
}

// Creates the tables of the data database before each test. The query helpers share the one query
// in q_, so a result has to be read before the next helper is called.
class PzeTablesDbTest : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be asked for here
    // before the database is used.
    if (IsSkipped()) return;
    CreateData();
  }

  // Every part of the data database, as the schema tool runs them.
  void CreateData() {
    for (const SchemaPart* p : AllParts()) {
      if (p->database == DatabaseId::Data) {
        // A failed ASSERT leaves only this helper. Called from SetUp it still keeps the test body
        // from running; called from within a test, that test goes on after the call.
        ASSERT_FALSE(CreateOrUpdateTables(*p, Data()).aborted) << p->title;
      }
    }
  }

  // Answers what ExecSQL returns, which the absence test below relies on as the number of rows
  // changed.
  std::int64_t Exec(const std::string& sql, Params params = {}) {
    db::Query q(Data());
    q.SetSQL(sql);
    for (const auto& [name, value] : params) q.SetParam(name, value);
    return q.ExecSQL();
  }

  // The reference answered is valid until the next Open. Count, ToRetransfer, TriggerCount,
  // InsertTimeModel and InsertAbsence call Open too and so destroy the query a test may still be
  // holding.
  db::Query& Open(const std::string& sql) {
    q_ = std::make_unique<db::Query>(Data());
    q_->SetSQL(sql);
    q_->Open();
    return *q_;
  }

  // The condition goes into the SQL as text. The default is true for every row, so the WHERE can
  // stay in place and the whole table is counted.
  std::int64_t Count(const std::string& table, const std::string& where = "1 = 1") {
    return Open("SELECT COUNT(*) AS n FROM " + table + " WHERE " + where).AsInt64("n");
  }

  void ExpectKeyViolation(const std::string& sql, Params params = {}) {
    try {
      Exec(sql, params);
      // Reached only if the statement was accepted. A DbError of another kind fails as well, in
      // the handler, so a missing column cannot pass for a duplicate key.
      ADD_FAILURE() << "not refused: " << sql;
    } catch (const db::DbError& e) {
      EXPECT_EQ(e.Kind(), db::ErrorKind::KeyViolation) << e.what();
    }
  }

  std::int64_t InsertTimeModel(int nummer) {
    Exec("INSERT INTO tbl_zmsimple (Nummer, Bezeichnung) VALUES (:N, 'Modell')", {{"N", nummer}});
    // The insert trigger writes seven day rows; the last key handed out must
    // still be the time model's own.
    const std::int64_t key = Data().LastInsertId();
    // Looks the row up by its Nummer, independently of the key reported above, so each test has to
    // use a number only once.
    const std::int64_t recNo =
        Open("SELECT RecNo FROM tbl_zmsimple WHERE Nummer = " + std::to_string(nummer)).AsInt64("RecNo");
    EXPECT_EQ(key, recNo);
    return recNo;
  }

  // Writes an absence from 4 to 8 March 2024 with Art 3 and the comment 'alt'. The cases of the
  // marking test are built on these values: "Art = 3" is no change there, "Art = 4" is one.
  std::int64_t InsertAbsence(bool transferred, bool toRetransfer = false) {
    Exec("INSERT INTO tbl_abwesenheit (MitID, Von, Bis, Art, Kommentar, Transferred, ToRetransfer)"
         " VALUES (1, :Von, :Bis, 3, 'alt', :T, :R)",
         {{"Von", Value::Date(EncodeDate(2024, 3, 4))}, {"Bis", Value::Date(EncodeDate(2024, 3, 8))},
          {"T", transferred}, {"R", toRetransfer}});
    // The highest row number is taken as that of the row just written; nothing else may insert
    // absences in between.
    return Open("SELECT MAX(RecNo) AS id FROM tbl_abwesenheit").AsInt64("id");
  }

  bool ToRetransfer(std::int64_t absence) {
    db::Query& q = Open("SELECT ToRetransfer FROM tbl_abwesenheit WHERE RecNo = " + std::to_string(absence));
    EXPECT_FALSE(q.Eof());
    return q.AsBool("ToRetransfer");
  }

  std::int64_t TriggerCount() {
    // PostgreSQL folds unquoted names to lower case in its catalogue, while SQLite keeps them as
    // they were written, hence lower() in the second query only.
    return Open(IsPg() ? "SELECT COUNT(*) AS n FROM pg_trigger WHERE tgname IN ('makezmdays', 'updabwtrans')"
                       : "SELECT COUNT(*) AS n FROM sqlite_master WHERE type = 'trigger'"
                         " AND lower(name) IN ('makezmdays', 'updabwtrans')")
        .AsInt64("n");
  }

  std::unique_ptr<db::Query> q_;
};

TEST_P(PzeTablesDbTest, TerminalNamesAreUniqueIgnoringCaseAndGetTheirDefaults) {
  Exec("INSERT INTO tbl_stamm_device (Bezeichnung) VALUES ('Terminal')");
  // Differs from the first name only in case. "Terminal 2" afterwards shows that a really
  // different name is still accepted.
  ExpectKeyViolation("INSERT INTO tbl_stamm_device (Bezeichnung) VALUES ('TERMINAL')");
  Exec("INSERT INTO tbl_stamm_device (Bezeichnung) VALUES ('Terminal 2')");
  EXPECT_EQ(Count("tbl_stamm_device"), 2);

  // All reads through q have to come before the Count further down, which replaces the query
  // behind it.
  db::Query& q = Open("SELECT * FROM tbl_stamm_device WHERE Bezeichnung = 'Terminal'");
  EXPECT_EQ(q.AsInt("Timeout"), 3000);
  EXPECT_EQ(q.AsInt("ser_Baudrate"), 9600);
  EXPECT_EQ(q.AsInt("ser_DelayNext"), 250);
  EXPECT_EQ(q.AsInt("mdm_DialTimeout"), 45000);
  EXPECT_EQ(q.AsInt("dfox_QtyDepth"), 3);
  EXPECT_TRUE(q.AsBool("mdm_WatchDCD"));
  EXPECT_TRUE(q.AsBool("dfox_TagPad"));
  EXPECT_EQ(q.AsInt("devType"), 0);
  EXPECT_TRUE(q.FieldByName("mft_AutoMode").IsNull());
  EXPECT_FALSE(q.AsBool("mft_BDEBarcode1"));
  // Together with the line above this tells a stored False from an empty field; mft_AutoMode, by
  // contrast, has to stay empty.
  EXPECT_FALSE(q.FieldByName("mft_BDEBarcode1").IsNull());
  EXPECT_EQ(Count("tbl_stamm_device", IsPg() ? "DevGUID = decode(repeat('00', 16), 'hex')" : "DevGUID = zeroblob(16)"),
            2);

  // The import file types are filled again on an update that leaves them empty.
  Exec("UPDATE tbl_stamm_device SET File_Filetype = NULL, File_DefFiletype = NULL, Timeout = NULL");
  db::Query& u = Open("SELECT * FROM tbl_stamm_device WHERE Bezeichnung = 'Terminal'");
  // The second argument, -1, differs from the expected 0, so a fallback value cannot pass for the
  // refilled one.
  EXPECT_EQ(u.AsInt("File_Filetype", -1), 0);
  EXPECT_EQ(u.AsInt("File_DefFiletype", -1), 0);
  // Timeout got 3000 on insert but stays empty here: its default is not applied again on an
  // update.
  EXPECT_TRUE(u.FieldByName("Timeout").IsNull());
}

TEST_P(PzeTablesDbTest, NewTimeModelGetsItsSevenDaysWithTheirDefaults) {
  const std::int64_t first = InsertTimeModel(1);
  // With a second model present, the counts per ModID show that each model got days of its own,
  // and the delete below has rows it must leave alone.
  const std::int64_t second = InsertTimeModel(2);
  const std::string ofFirst = "ModID = " + std::to_string(first);
  EXPECT_EQ(Count("tbl_zmsimple_entry", ofFirst), 7);
  EXPECT_EQ(Count("tbl_zmsimple_entry", "ModID = " + std::to_string(second)), 7);

  // The order by ModDay lets the loop counter serve as the expected day, from 0 to 6.
  db::Query& q = Open("SELECT * FROM tbl_zmsimple_entry WHERE " + ofFirst + " ORDER BY ModDay");
  int day = 0;
  for (; !q.Eof(); q.Next(), ++day) {
    SCOPED_TRACE(day);
    EXPECT_EQ(q.AsInt("ModDay"), day);
    for (const char* zero : {"RahmenVon", "RahmenBis", "KernVon", "KernBis"})
      EXPECT_NEAR(q.AsDateTime(zero, -1), 0.0, 1e-9) << zero;
    EXPECT_NEAR(q.AsDateTime("NachtVon"), EncodeTime(22, 0, 0, 0), 1e-9);
    EXPECT_NEAR(q.AsDateTime("NachtBis"), EncodeTime(6, 0, 0, 0), 1e-9);
    EXPECT_EQ(q.AsDouble("RundBasis"), 1.0);
    EXPECT_EQ(q.AsDouble("RundSchwelle"), 1.0);
    EXPECT_EQ(q.AsDouble("Soll", -1), 0.0);
    EXPECT_EQ(q.AsInt("GrundLimMode", -1), 0);
    EXPECT_FALSE(q.FieldByName("KeinRahmen").IsNull());
    EXPECT_FALSE(q.AsBool("KeinKern"));
    EXPECT_FALSE(q.AsBool("NachtMorgens"));
    EXPECT_TRUE(q.FieldByName("GrundLA").IsNull());
    EXPECT_TRUE(q.FieldByName("Pause1Von").IsNull());
  }
  // Shows that the loop really went through seven rows; without rows it would have checked
  // nothing.
  EXPECT_EQ(day, 7);

  Exec("DELETE FROM tbl_zmsimple WHERE RecNo = :R", {{"R", first}});
  EXPECT_EQ(Count("tbl_zmsimple_entry", ofFirst), 0);
  // The seven rows left are those of the second model, so the cascade took only the days of the
  // deleted one.
  EXPECT_EQ(Count("tbl_zmsimple_entry"), 7);
}

// Von, Bis or Art changed on a transferred absence marks it for another
// transfer; nothing else does, and the mark is never taken away.
TEST_P(PzeTablesDbTest, TransferredAbsenceIsMarkedWhenItsRangeOrReasonChanges) {
  struct Case {
    const char* set;
    bool transferred;
    bool markedBefore;
    bool markedAfter;
  };
  // "Bis = Bis, Art = 3" assigns the values already there, so being named in the UPDATE is not
  // enough. "Art = 4, Transferred = TRUE" stays unmarked because the absence was not yet
  // transferred before the update. In the last case the change of Bis wins over the FALSE set in
  // the same statement.
  const Case cases[] = {
      {"Bis = Bis + 1", true, false, true},
      {"Von = Von - 1", true, false, true},
      {"Art = 4", true, false, true},
      {"Kommentar = 'neu'", true, false, false},
      {"Tage = 2.5", true, false, false},
      {"Bis = Bis, Art = 3", true, false, false},
      {"Bis = Bis + 1", false, false, false},
      {"Art = 4, Transferred = TRUE", false, false, false},
      {"Kommentar = 'neu'", true, true, true},
      {"Bis = Bis + 1, ToRetransfer = FALSE", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.set) + (c.transferred ? " transferred" : " not transferred"));
    const std::int64_t id = InsertAbsence(c.transferred, c.markedBefore);
    // One row is expected even where the trigger sets the mark as well, so the trigger's own work
    // must not show in the count.
    EXPECT_EQ(Exec(std::string("UPDATE tbl_abwesenheit SET ") + c.set + " WHERE RecNo = " + std::to_string(id)), 1);
    EXPECT_EQ(ToRetransfer(id), c.markedAfter);
  }
}

TEST_P(PzeTablesDbTest, SecondBookingOfTheSameEmployeeTimeAndKindIsRefused) {
  // An initializer_list variable keeps its values alive as long as it exists itself, so the same
  // booking can be passed to several calls.
  const Params booking = {{"D", Value::Date(EncodeDate(2024, 5, 6))}, {"Z", Value::Time(EncodeTime(7, 30, 0, 0))}};
  for (const char* table : {"tbl_zeit_pze", "tbl_zeit_pze_ess"}) {
    SCOPED_TRACE(table);
    // For tbl_zeit_pze the statement also fills the Org_ fields, with the same date, time and kind
    // as the booking.
    const std::string columns = std::string(table) == "tbl_zeit_pze"
                                    ? " (MitID, Datum, Zeit, Art, Herkunft, Org_Datum, Org_Zeit, Org_Art, Status)"
                                      " VALUES (1, :D, :Z, 75, 14, :D, :Z, 75, 0)"
                                    : " (MitID, Datum, Zeit, Art, Herkunft, Status) VALUES (1, :D, :Z, 75, 14, 0)";
    Exec(std::string("INSERT INTO ") + table + columns, booking);
    ExpectKeyViolation(std::string("INSERT INTO ") + table + columns, booking);
    // Another kind at the same minute is a booking of its own.
    std::string other = columns;
    // Replaces only the first "75", which is Art. In tbl_zeit_pze the second one, Org_Art, stays
    // 75, so the two bookings differ in Art alone.
    other.replace(other.find("75"), 2, "71");
    Exec(std::string("INSERT INTO ") + table + other, booking);
    // The first booking and the one of the other kind; the refused one has left no row.
    EXPECT_EQ(Count(table), 2);
  }
}

TEST_P(PzeTablesDbTest, DeletingAnEmployeeDeletesItsAttendanceRows) {
  const Params day = {{"D", Value::Date(EncodeDate(2024, 1, 8))}, {"Z", Value::Time(EncodeTime(8, 0, 0, 0))}};
  const char* const inserts[] = {
      "INSERT INTO tbl_zeit_pze (MitID, Datum, Zeit, Art, Herkunft, Org_Datum, Org_Zeit, Org_Art, Status)"
      " VALUES (:M, :D, :Z, 75, 14, :D, :Z, 75, 0)",
      "INSERT INTO tbl_zeit_pze_ess (MitID, Datum, Zeit, Art, Herkunft, Status) VALUES (:M, :D, :Z, 75, 14, 0)",
      "INSERT INTO tbl_abwesenheit (MitID, Von, Bis, Art) VALUES (:M, :D, :D, 1)",
      "INSERT INTO tbl_abw_ess (MitID, Von, Bis, Art) VALUES (:M, :D, :D, 1)",
      "INSERT INTO tbl_ausnahme (MitID, Von, Art) VALUES (:M, :D, 1)",
      "INSERT INTO tbl_ausn_ess (MitID, Von, Art) VALUES (:M, :D, 1)",
      "INSERT INTO tbl_einsatz (MitID, Datum) VALUES (:M, :D)",
      "INSERT INTO tbl_mit_zkto (MitID, Nummer) VALUES (:M, 1)",
      "INSERT INTO tbl_mit_ukto (MitID, Nummer) VALUES (:M, 1)",
      "INSERT INTO tbl_mit_dcnt (MitID, Nummer) VALUES (:M, 1)",
      "INSERT INTO tbl_mit_profile (MitID, Profil_ID, Profil_Art, Von) VALUES (:M, 3, 5, :D)",
      "INSERT INTO tbl_mit_device (MitID, DevID) VALUES (:M, 4)",
      "INSERT INTO tbl_mar (MitID, Von, Bis) VALUES (:M, :D, :D)",
      "INSERT INTO tbl_mar_zkto (MitID, Nummer) VALUES (:M, 1)",
      "INSERT INTO tbl_abw_change (ParentID, MitID, Von, Bis) VALUES (:M, :M, :D, :D)",
      "INSERT INTO tbl_dienst (MitID, Datum, RegelID) VALUES (:M, :D, 1)",
  };
  for (int mit = 1; mit <= 2; ++mit) {
    // RecNo is given explicitly, so that the employees are the very numbers 1 and 2 that the
    // inserts use as MitID.
    Exec("INSERT INTO tbl_mit (RecNo, Nachname) VALUES (:M, 'M')", {{"M", mit}});
    for (const char* sql : inserts) {
      // Exec takes a fixed list of parameters, but here the employee is added to the shared day
      // values, so the query is built by hand.
      db::Query q(Data());
      q.SetSQL(sql);
      // D and Z are set for every statement, also for those that do not use them, such as the one
      // into tbl_mit_zkto with only :M. SetParam has to put up with that.
      for (const auto& [name, value] : day) q.SetParam(name, value);
      q.SetParam("M", mit);
      q.ExecSQL();
    }
  }
  Exec("DELETE FROM tbl_mit WHERE RecNo = 1");
  for (const char* table : {"tbl_zeit_pze", "tbl_zeit_pze_ess", "tbl_abwesenheit", "tbl_abw_ess", "tbl_ausnahme",
                            "tbl_ausn_ess", "tbl_einsatz", "tbl_mit_zkto", "tbl_mit_ukto", "tbl_mit_dcnt",
                            "tbl_mit_profile", "tbl_mit_device", "tbl_mar", "tbl_mar_zkto"}) {
    EXPECT_EQ(Count(table, "MitID = 1"), 0) << table;
    // The row of the second employee has to survive, otherwise a trigger that empties the whole
    // table would pass.
    EXPECT_EQ(Count(table, "MitID = 2"), 1) << table;
  }
  // The change log and the duty roster keep the employee's rows.
  EXPECT_EQ(Count("tbl_abw_change", "MitID = 1"), 1);
  EXPECT_EQ(Count("tbl_dienst", "MitID = 1"), 1);
}

// A definition's row number and its account number differ on purpose here:
// the employee accounts of the number go, the one whose number equals the
// definition's row number stays.
TEST_P(PzeTablesDbTest, DeletingAnAccountDefinitionDeletesTheAccountsOfItsNumber) {
  struct Case { const char* master; const char* accounts; };
  for (const Case& c : {Case{"tbl_stamm_zkto", "tbl_mit_zkto"}, Case{"tbl_stamm_ukto", "tbl_mit_ukto"}}) {
    SCOPED_TRACE(c.master);
    Exec(std::string("INSERT INTO ") + c.master + " (RecNo, Nummer, Bezeichnung) VALUES (1, 5, 'Fünf')");
    Exec(std::string("INSERT INTO ") + c.master + " (RecNo, Nummer, Bezeichnung) VALUES (2, 1, 'Eins')");
    // Deleting number 5, which is row 1, takes (1, 5) and (2, 5). A cascade by row number would
    // take (1, 1) instead; (2, 2) matches neither and stays in any case.
    for (const char* values : {"(1, 1)", "(1, 5)", "(2, 5)", "(2, 2)"})
      Exec(std::string("INSERT INTO ") + c.accounts + " (MitID, Nummer) VALUES " + values);
    Exec(std::string("DELETE FROM ") + c.master + " WHERE Nummer = 5");
    EXPECT_EQ(Count(c.accounts, "Nummer = 5"), 0);
    EXPECT_EQ(Count(c.accounts, "Nummer = 1"), 1);
    EXPECT_EQ(Count(c.accounts, "Nummer = 2"), 1);
  }
}

TEST_P(PzeTablesDbTest, SecondCreateKeepsOneCopyOfEachTriggerAndTheRows) {
  InsertTimeModel(1);
  const std::int64_t absence = InsertAbsence(true);
  EXPECT_EQ(TriggerCount(), 2);

  // Runs the creation again over tables that hold rows, as an update of an existing database does.
  CreateData();
  EXPECT_EQ(TriggerCount(), 2);
  EXPECT_EQ(Count("tbl_zmsimple"), 1);
  EXPECT_EQ(Count("tbl_zmsimple_entry"), 7);
  EXPECT_EQ(Count("tbl_abwesenheit"), 1);
  // The absence was transferred and not marked, so a second creation that rewrote its range or
  // reason would show here as a mark.
  EXPECT_FALSE(ToRetransfer(absence));

  // Both triggers still work, each once.
  InsertTimeModel(2);
  // Seven rows from before and seven for the new model; a trigger present twice would try to write
  // more.
  EXPECT_EQ(Count("tbl_zmsimple_entry"), 14);
  Exec("UPDATE tbl_abwesenheit SET Art = 9 WHERE RecNo = :R", {{"R", absence}});
  EXPECT_TRUE(ToRetransfer(absence));
}

KALVEX_INSTANTIATE_DB_TEST(PzeTablesDbTest);

}  // namespace
}  // namespace kalvex::schema
