// Keys and defaults of the production, result, access-control and add-on
// tables that their readers and writers rely on, on both engines.
#include <functional>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "platform/db/db_error.h"
#include "tests/schema/sql/production_fixture.h"

namespace kalvex::testing {
namespace {

class TableRulesTest : public ProductionDbTest {
 protected:
  void ExpectKeyViolation(db::Database& database, const std::string& sql, const std::vector<Value>& params = {}) {
    // A statement that goes through is recorded as a failure without stopping the test. The kind
    // is compared as well, so that another database error, such as a misspelled column, does not
    // pass for a refused key. Exceptions of other types are not caught here.
    try {
      Exec(database, sql, params);
      ADD_FAILURE() << "not refused: " << sql;
    } catch (const db::DbError& e) {
      EXPECT_EQ(e.Kind(), db::ErrorKind::KeyViolation) << sql << ": " << e.what();
    }
  }
  // Takes the first row without any ordering, so callers use it on tables with one row, with a
  // WHERE that picks one, or with an aggregate.
  Value Get(db::Database& database, const std::string& sql) {
    db::Query q(database);
    q.SetSQL(sql);
    q.Open();
    return q.Eof() ? Value() : q.Field(0);
  }
};

TEST_P(TableRulesTest, KeysAndDefaults) {
  const TDateTime d1990 = EncodeDate(1990, 1, 1);
  const Value day = Value::Date(EncodeDate(2026, 3, 2));
  const Value eight = Value::Time(EncodeTime(8, 0, 0, 0));
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const std::vector<Case> cases = {
      {"order numbers are unique per level and owner, without regard to case", [&] {
         // The refused row differs from the first only in case: 'AB-1' against 'Ab-1', both on the
         // new level with owner 0.
         const auto level = AddLevel(1);
         AddNode("Ab-1", level, 0);
         ExpectKeyViolation(Data(), "INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, OwnerID) "
                                    "VALUES ('AB-1', 'x', :p0, 0)", {Value(level)});
         // Another owner is enough to make the number free again, and so is another level in the
         // next line. Inserts that must succeed carry no EXPECT, because a refusal throws and
         // fails the test.
         AddNode("Ab-1", level, 5);
         AddNode("Ab-1", AddLevel(2), 0);
         // Templates compare with regard to case.
         Exec("INSERT INTO tbl_proj_template (Nummer, Bezeichnung, EbeneID) VALUES ('t1', 'x', 1)");
         Exec("INSERT INTO tbl_proj_template (Nummer, Bezeichnung, EbeneID) VALUES ('T1', 'x', 1)");
       }},
      {"foreign keys are unique when present, ignoring case", [&] {
         const auto level = AddLevel(3);
         Exec("INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, ForeignKey) VALUES ('F1', 'x', :p0, 'sap-1')",
              {Value(level)});
         // The numbers F1 and F2 differ, so the refusal can come only from the foreign key, where
         // 'sap-1' and 'SAP-1' count as equal.
         ExpectKeyViolation(Data(), "INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, ForeignKey) "
                                    "VALUES ('F2', 'x', :p0, 'SAP-1')", {Value(level)});
         // AddNode does not set ForeignKey, so these two rows show that absent foreign keys do not
         // collide with each other.
         AddNode("F3", level, 0);
         AddNode("F4", level, 0);
       }},
      {"a node with only its required columns", [&] {
         const auto n = AddNode("R", AddLevel(4), 0);
         db::Query q(Data());
         q.SetSQL("SELECT * FROM tbl_proj_level WHERE RecNo = :p0");
         q.SetParam("p0", Value(n));
         q.Open();
         EXPECT_EQ(q.FieldByName("Status").AsInt64(), 0);
         // Begin columns default to an early limit and Fertig columns to a late one: 1 January
         // 1990 at midnight against 31 December 2099 at 23:59:59. Date and time are separate
         // columns, and 0.0 is midnight because a time is a fraction of a day.
         EXPECT_EQ(q.FieldByName("Soll_BeginnDatum").AsDateTime(), d1990);
         EXPECT_EQ(q.FieldByName("Ist_BeginnZeit").AsDateTime(), 0.0);
         EXPECT_EQ(q.FieldByName("Soll_FertigDatum").AsDateTime(), EncodeDate(2099, 12, 31));
         EXPECT_EQ(q.FieldByName("Ist_FertigZeit").AsDateTime(), EncodeTime(23, 59, 59, 0));
         EXPECT_EQ(q.FieldByName("RecalcTime").AsDateTime(), d1990);
         // The value depends on the clock, so only its presence is checked; AddNode does not write
         // the column.
         EXPECT_FALSE(q.FieldByName("LastChangeTime").IsNull());
       }},
      {"settings, resources, reports and ERP rows get their defaults", [&] {
         Exec("INSERT INTO tbl_settings_bde (Mandant) VALUES (1)");
         db::Query s(Data());
         s.SetSQL("SELECT * FROM tbl_settings_bde");
         s.Open();
         EXPECT_EQ(s.FieldByName("ExtraCheckDateDays").AsDouble(), 92.0);
         EXPECT_EQ(s.FieldByName("DisplayDays").AsInt64(), 90);
         // Spans are stored as times of day: two minutes here, which is 2/1440 of a day, and one
         // second in the next check.
         EXPECT_EQ(s.FieldByName("DoubleFilterRange").AsDateTime(), EncodeTime(0, 2, 0, 0));
         EXPECT_EQ(s.FieldByName("MMMinimum").AsDateTime(), EncodeTime(0, 0, 1, 0));
         EXPECT_EQ(s.FieldByName("DefErfTiefe").AsInt64(), 1);
         // SQLite has no boolean type of its own while PostgreSQL has one, so the flag goes
         // through VarAsBool instead of being compared directly.
         EXPECT_TRUE(VarAsBool(s.FieldByName("RecalcExpanded")));
         Exec("INSERT INTO tbl_stamm_ress (Bezeichnung) VALUES ('Fräse')");
         for (const char* day : {"AvailMo", "AvailDi", "AvailMi", "AvailDo", "AvailFr", "AvailSa", "AvailSo"}) {
           EXPECT_TRUE(VarAsBool(Get(Data(), std::string("SELECT ") + day + " FROM tbl_stamm_ress"))) << day;
         }
         Exec("INSERT INTO tbl_erp_repdata DEFAULT VALUES");
         // The default is one second past midnight on 1 January 1990, not the bare date.
         EXPECT_EQ(Get(Data(), "SELECT repDateTime FROM tbl_erp_repdata").AsDateTime(),
                   ComposeDateTime(d1990, EncodeTime(0, 0, 1, 0)));
         EXPECT_EQ(Get(Data(), "SELECT ProjID FROM tbl_erp_repdata").AsInt64(), 0);
         // A second row made only of defaults is refused, so the key rests on columns whose
         // defaults repeat. Whoever writes to this table has to set at least one of them.
         ExpectKeyViolation(Data(), "INSERT INTO tbl_erp_repdata DEFAULT VALUES");
       }},
      {"one booking per employee, order and moment", [&] {
         AddBooking(7, 0);
         // Same employee, order, day and time as the AddBooking above, but Art 69 instead of 65:
         // the kind does not make a booking distinct.
         ExpectKeyViolation(Data(), "INSERT INTO tbl_zeit_bde (MitID, Datum, Zeit, Art, ProjID) "
                                    "VALUES (1, :p0, :p1, 69, 7)", {day, eight});
         // Another order at the same moment is accepted, and so is the same order one second
         // later.
         AddBooking(8, 0);
         Exec("INSERT INTO tbl_zeit_bde (MitID, Datum, Zeit, Art, ProjID) VALUES (1, :p0, :p1, 65, 7)",
              {day, Value::Time(EncodeTime(8, 0, 1, 0))});
         Exec("INSERT INTO tbl_zeit_ress (RessID, Datum, Zeit, Art, ProjID) VALUES (3, :p0, :p1, 65, 7)", {day, eight});
         ExpectKeyViolation(Data(), "INSERT INTO tbl_zeit_ress (RessID, Datum, Zeit, Art, ProjID) "
                                    "VALUES (3, :p0, :p1, 65, 7)", {day, eight});
         // The values repeat a booking already in tbl_zeit_bde and are still accepted, since each
         // table keeps its own key.
         Exec("INSERT INTO tbl_zeit_bde_ess (MitID, Datum, Zeit, Art, ProjID) VALUES (1, :p0, :p1, 65, 7)", {day, eight});
         ExpectKeyViolation(Data(), "INSERT INTO tbl_zeit_bde_ess (MitID, Datum, Zeit, Art, ProjID) "
                                    "VALUES (1, :p0, :p1, 65, 7)", {day, eight});
       }},
      {"a request gets Issued at insert and Auth_Time at its first update", [&] {
         // Employee 2 keeps this row apart from the request the previous case left for employee 1,
         // so WHERE MitID = 2 finds a single row.
         Exec("INSERT INTO tbl_zeit_bde_ess (MitID, Datum, Zeit, Art, ProjID) VALUES (2, :p0, :p1, 65, 7)",
              {day, eight});
         EXPECT_FALSE(Get(Data(), "SELECT Issued FROM tbl_zeit_bde_ess WHERE MitID = 2").IsNull());
         EXPECT_TRUE(Get(Data(), "SELECT Auth_Time FROM tbl_zeit_bde_ess WHERE MitID = 2").IsNull());
         Exec("UPDATE tbl_zeit_bde_ess SET Auth_State = 1 WHERE MitID = 2");
         const Value first = Get(Data(), "SELECT Auth_Time FROM tbl_zeit_bde_ess WHERE MitID = 2");
         EXPECT_FALSE(first.IsNull());
         // Without the wait, a second stamp could fall into the same millisecond and look like the
         // preserved first one.
         Tick();
         Exec("UPDATE tbl_zeit_bde_ess SET Auth_State = 2 WHERE MitID = 2");
         EXPECT_EQ(Get(Data(), "SELECT Auth_Time FROM tbl_zeit_bde_ess WHERE MitID = 2"), first);
       }},
      {"raw data collide only when badge, time and kind are all present", [&] {
         // A quarter of a day is 06:00, and 0.25 has an exact binary form, so no rounding blurs
         // the comparison of equal times.
         const Value at = Value::DateTime(EncodeDate(2026, 3, 2) + 0.25);
         Exec("INSERT INTO tbl_bde_rawdata (AusweisNr, TimeInfo, Art) VALUES (42, :p0, 65)", {at});
         ExpectKeyViolation(Data(), "INSERT INTO tbl_bde_rawdata (AusweisNr, TimeInfo, Art) VALUES (42, :p0, 65)", {at});
         // Badge and kind repeat but TimeInfo is absent, and both rows are accepted.
         Exec("INSERT INTO tbl_bde_rawdata (AusweisNr, Art) VALUES (42, 65)");
         Exec("INSERT INTO tbl_bde_rawdata (AusweisNr, Art) VALUES (42, 65)");
       }},
      {"results: CalcTime is stamped on insert and update, a given GenDat stays", [&] {
         Exec("INSERT INTO tbl_erg_bde (ProjID, MitID, Dauer) VALUES (1, 1, 1.5)");
         // The same order, employee and duration may be stored twice; no key covers these result
         // columns.
         Exec("INSERT INTO tbl_erg_bde (ProjID, MitID, Dauer) VALUES (1, 1, 1.5)");
         // The latest stamp before the update is compared with the earliest one after it, so the
         // check holds only if both rows were stamped anew. The bound of 2020 rules out a constant
         // default such as 1990.
         const double calc = Get(Data(), "SELECT MAX(CalcTime) FROM tbl_erg_bde").AsDateTime();
         EXPECT_GT(calc, EncodeDate(2020, 1, 1));
         Tick();
         Exec("UPDATE tbl_erg_bde SET Dauer = 2");
         EXPECT_GT(Get(Data(), "SELECT MIN(CalcTime) FROM tbl_erg_bde").AsDateTime(), calc);
         // 1990 cannot be mistaken for a current stamp, so finding it again proves that the given
         // value was kept, while the row without GenDat must get something later.
         Exec("INSERT INTO tbl_erg_mit (MitID, GenDat) VALUES (1, :p0)", {Value::DateTime(d1990)});
         Exec("INSERT INTO tbl_erg_mit (MitID) VALUES (2)");
         EXPECT_EQ(Get(Data(), "SELECT GenDat FROM tbl_erg_mit WHERE MitID = 1").AsDateTime(), d1990);
         EXPECT_GT(Get(Data(), "SELECT GenDat FROM tbl_erg_mit WHERE MitID = 2").AsDateTime(), d1990);
       }},
      {"access-control bookings", [&] {
         const Value at = Value::DateTime(EncodeDate(2026, 3, 2) + 0.25);
         Exec("INSERT INTO tbl_rawdata_acc (AusweisNr, TimeInfo) VALUES (9, :p0)", {at});
         // A raw booking that names no status is stored with -1, so readers can tell it from one
         // with status 0.
         EXPECT_EQ(Get(Data(), "SELECT ZKStatus FROM tbl_rawdata_acc").AsInt64(), -1);
         ExpectKeyViolation(Data(), "INSERT INTO tbl_rawdata_acc (AusweisNr, TimeInfo) VALUES (9, :p0)", {at});
         Exec("INSERT INTO tbl_zeit_acc (AusweisNr, DatumZeit, ZKStatus) VALUES (9, :p0, 3)", {at});
         // The repeated row is equal in all given columns, so the refusal does not show whether
         // ZKStatus belongs to the key.
         ExpectKeyViolation(Data(), "INSERT INTO tbl_zeit_acc (AusweisNr, DatumZeit, ZKStatus) VALUES (9, :p0, 3)",
                            {at});
       }},
      {"add-on employees and holidays", [&] {
         // The insert itself is a check: it would fail if a required column had no default.
         Exec(Addon(), "INSERT INTO tbl_addsp_mit_stamm DEFAULT VALUES");
         db::Query q(Addon());
         q.SetSQL("SELECT * FROM tbl_addsp_mit_stamm");
         q.Open();
         EXPECT_EQ(q.FieldByName("MainID").AsInt64(), 0);
         EXPECT_EQ(q.FieldByName("UserID").AsInt64(), 0);
         EXPECT_EQ(q.FieldByName("Nachname").AsString(), "");
         EXPECT_EQ(q.FieldByName("Beschaeftigungszeitraum_Von").AsDateTime(), d1990);
         // The end defaults to the same day as the beginning, unlike the order nodes, whose end
         // lies in 2099.
         EXPECT_EQ(q.FieldByName("Beschaeftigungszeitraum_Bis").AsDateTime(), d1990);
         Exec(Addon(), "INSERT INTO tbl_addsp_feiertage DEFAULT VALUES");
         EXPECT_EQ(Get(Addon(), "SELECT Von FROM tbl_addsp_feiertage").AsDateTime(),
                   ComposeDateTime(d1990, EncodeTime(0, 0, 1, 0)));
       }},
  };
  // The cases run in the listed order on one database and leave their rows behind. A new case
  // therefore needs level numbers, employees or badges that the earlier ones have not used; the
  // levels so far take 1 to 4.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.run();
  }
}

KALVEX_INSTANTIATE_DB_TEST(TableRulesTest);

}  // namespace
}  // namespace kalvex::testing
