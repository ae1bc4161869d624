// The model's look-ups between RecNo and Nummer of wage types, week rules,
// leave reasons and levels, and the department of today, on both engines.
#include <gtest/gtest.h>

#include "common/base/global_state.h"
#include "common/rules/reasons.h"
#include "model/lookups/ebene_io.h"
#include "model/lookups/employment.h"
#include "model/lookups/gehtgrund_io.h"
#include "model/lookups/lohnart_io.h"
#include "model/lookups/mitarbeiter_io.h"
#include "model/lookups/wochenregeln_io.h"
#include "tests/model/settings/settings_test_db.h"

namespace kalvex::testing {
namespace {

// Checks look-ups that translate between RecNo and Nummer, read a leave reason or level texts, and
// find an employee's department for today. Each test creates just the tables it needs, inserts a
// few rows and takes the generated RecNo from a look-up or from MAX(RecNo), so no test relies on a
// fixed RecNo for a hit. A miss shows as 0, an empty text or false, and the tests also pin down
// whether output arguments are cleared or left alone. The department test changes the exception
// table step by step, so its statements depend on their order.
class LookupsTest : public SettingsDbTest {};

TEST_P(LookupsTest, WageTypes) {
  CreateSchemaTables(Data(), {"tbl_lohnart"});
  Exec(Data(), "INSERT INTO tbl_lohnart (Nummer, Bezeichnung) VALUES ('1234567890', 'Lang'), ('7', 'Kurz')");
  const std::int32_t lang = GetLohnartRecNoByNummer("1234567890");
  // 0 is the answer for a miss, so the test stops here rather than compare further look-ups with a
  // RecNo that stands for no row.
  ASSERT_NE(lang, 0);
  EXPECT_EQ(GetLohnartRecNoByNummer("1234567890XY"), lang);  // the first 10 characters count
  EXPECT_EQ(GetLohnartRecNoByNummer(""), 0);
  EXPECT_EQ(GetLohnartRecNoByNummer("8"), 0);
  EXPECT_EQ(GetLohnartNummerByRecNo(lang), "1234567890");
  EXPECT_EQ(GetLohnartNummerByRecNo(0), "");
  EXPECT_EQ(GetLohnartNummerByRecNo(9999), "");
  std::string nummer = "alt";
  GetLohnartNummerByRecNo(9999, &Data(), nummer);
  EXPECT_EQ(nummer, "");  // emptied first
}

TEST_P(LookupsTest, WeekRules) {
  CreateSchemaTables(Data(), {"tbl_wochprofil"});
  Exec(Data(),
       "INSERT INTO tbl_wochprofil (Nummer, Bezeichnung, Montag, Dienstag, Mittwoch, Donnerstag, Freitag, "
       "Samstag, Sonntag) VALUES (12, 'Woche', 0, 0, 0, 0, 0, 0, 0)");
  const std::int32_t recNo = GetWochenregelnRecNoByNummer(12);
  ASSERT_NE(recNo, 0);
  EXPECT_EQ(GetWochenregelnNummerByRecNo(recNo), 12);
  EXPECT_EQ(GetWochenregelnRecNoByNummer(0), 0);
  EXPECT_EQ(GetWochenregelnRecNoByNummer(-3), 0);
  EXPECT_EQ(GetWochenregelnRecNoByNummer(13), 0);
  EXPECT_EQ(GetWochenregelnNummerByRecNo(0), 0);
  // The table holds a single row, so recNo + 100 cannot exist.
  EXPECT_EQ(GetWochenregelnNummerByRecNo(recNo + 100), 0);
}

TEST_P(LookupsTest, LeaveReasons) {
  CreateSchemaTables(Data(), {"tbl_stamm_gehtgr"});
  // :p1 serves Paid, AutoStop and Round2nd alike. AutoStart is not in the column list, so the
  // check below covers how an unset column reads: as false.
  Exec(Data(),
       "INSERT INTO tbl_stamm_gehtgr (Nummer, Bezeichnung, Paid, PaidMax, PaidMaxFollowID, Lohnart, "
       "Zeitkonto, AutoStop, Round2nd, PlausLimit) VALUES (0, 'Pause', :p1, :p2, 4, 11, 3, :p1, :p1, :p3)",
       {Value(true), Value::Time(EncodeTime(0, 45, 0, 0)), Value::Time(EncodeTime(2, 0, 30, 0))});
  // Number 0 is a real leave reason and must be found, unlike week rules, where 0 asks for
  // nothing.
  const std::int32_t recNo = GetGehtgrundRecNoByNummer(0);
  ASSERT_NE(recNo, 0);
  EXPECT_EQ(GetGehtgrundRecNoByNummer(1), 0);
  EXPECT_EQ(GetGehtgrundBezeichnung(0), "Pause");
  EXPECT_EQ(GetGehtgrundBezeichnung(9), "");

  tGehtgrund g;
  g.RecNo = 77;
  ASSERT_TRUE(ReadGehtgrund(g, recNo));
  EXPECT_EQ(g.Nummer, 0);
  EXPECT_EQ(g.RecNo, 77);  // set only by the cache
  EXPECT_EQ(g.Bezeichnung, "Pause");
  EXPECT_TRUE(g.Paid);
  EXPECT_EQ(g.PaidMax.GetMinutes(), 45);
  EXPECT_EQ(g.PaidMaxFollowID, 4);
  EXPECT_EQ(g.Lohnart, 11);
  EXPECT_EQ(g.Zeitkonto, 3);
  EXPECT_TRUE(g.AutoStop);
  EXPECT_FALSE(g.AutoStart);
  EXPECT_TRUE(g.Round2nd);
  // GetSeconds returns the whole time in seconds, not the seconds part: 02:00:30 is 7200 + 30 =
  // 7230.
  EXPECT_EQ(g.PlausLimit.GetSeconds(), 2 * 3600 + 30);

  // A failed read must not touch the record, so the marker text has to survive all three attempts
  // below.
  tGehtgrund untouched;
  untouched.Bezeichnung = "bleibt";
  EXPECT_FALSE(ReadGehtgrund(untouched, 0));
  EXPECT_FALSE(ReadGehtgrund(untouched, recNo + 50));
  DBConnected = false;
  // recNo was read successfully above; the cleared connection flag alone makes this one fail.
  EXPECT_FALSE(ReadGehtgrund(untouched, recNo));
  EXPECT_EQ(untouched.Bezeichnung, "bleibt");
}

TEST_P(LookupsTest, Levels) {
  CreateSchemaTables(Data(), {"tbl_stamm_ebene"});
  // Starting at 9 shows that the three values are set to 0 even when the call answers false.
  std::int32_t r1 = 9, r2 = 9, r3 = 9;
  EXPECT_FALSE(GetErfEbenen(r1, r2, r3));
  EXPECT_EQ(r1 + r2 + r3, 0);
  EXPECT_EQ(GetMinEbeneNummer(), 0);

  // ErfEbene decides which output a level fills: 1 goes to r1 and 3 to r3. No row has 2, and the
  // level with 0 belongs to none of them.
  Exec(Data(),
       "INSERT INTO tbl_stamm_ebene (Nummer, Bezeichnung, Bez_Plural, Kurz, ErfEbene) VALUES "
       "(2, 'Auftrag', 'Aufträge', 'AU', 1), (5, 'Arbeitsgang', 'Arbeitsgänge', 'AG', 3), "
       "(7, 'Ohne', NULL, NULL, 0)");
  // True although r2 stays 0: a gap among the three does not make the call fail.
  ASSERT_TRUE(GetErfEbenen(r1, r2, r3));
  EXPECT_EQ(GetEbeneNummerByRecNo(r1), 2);
  EXPECT_EQ(r2, 0);
  EXPECT_EQ(GetEbeneNummerByRecNo(r3), 5);
  EXPECT_EQ(GetEbeneNummerByRecNo(0), 0);
  EXPECT_EQ(GetEbeneRecNoByNummer(5), r3);
  EXPECT_EQ(GetEbeneRecNoByNummer(0), 0);
  EXPECT_EQ(GetMinEbeneNummer(), 2);

  std::string bez = "x", plural = "x", kurz = "x";
  ASSERT_TRUE(GetEbeneTexte(5, bez, plural, kurz));
  EXPECT_EQ(bez, "Arbeitsgang");
  EXPECT_EQ(plural, "Arbeitsgänge");
  EXPECT_EQ(kurz, "AG");
  // The last argument caps the length of the texts: "Arbeitsgang" and "Arbeitsgänge" both shrink
  // to "Arbe".
  ASSERT_TRUE(GetEbeneTexte(5, bez, plural, kurz, nullptr, 4));
  EXPECT_EQ(plural, "Arbe");
  EXPECT_FALSE(GetEbeneTexte(0, bez, plural, kurz));
  EXPECT_FALSE(GetEbeneTexte(3, bez, plural, kurz));
  EXPECT_EQ(bez, "Arbe");  // unchanged by the misses
}

TEST_P(LookupsTest, DepartmentOfToday) {
  CreateSchemaTables(Data(), {"tbl_mit", "tbl_ausnahme"});
  Exec(Data(), "INSERT INTO tbl_mit (Nachname, Abteilung) VALUES ('Meier', 3)");
  // The table was just created and holds one row, so the highest RecNo is Meier's.
  const std::int32_t mit = static_cast<std::int32_t>(QueryInt(Data(), "SELECT MAX(RecNo) FROM tbl_mit"));
  EXPECT_EQ(GetMitarbeiterAbteilung(mit), 3);
  EXPECT_EQ(GetMitarbeiterAbteilung(mit + 1), 0);
  EXPECT_EQ(GetAktuelleAbteilung(0), 0);
  EXPECT_EQ(GetAktuelleAbteilung(mit), 3);

  // Other kinds and other employees do not count; an exception with 0 as its
  // department falls back to the master department.
  const TDateTime today = Today();
  Exec(Data(), "INSERT INTO tbl_ausnahme (MitID, Von, Art, alt_Abteilung) VALUES (:p1, :p2, 3, 9)",
       {Value(mit), Value::Date(today - 1)});
  // The row above has the right employee but Art 3, this one has Art 2 but another employee. Both
  // carry department 9, so a filter that ignores either column could show up as 9 instead of 3.
  Exec(Data(), "INSERT INTO tbl_ausnahme (MitID, Von, Art, alt_Abteilung) VALUES (:p1, :p2, 2, 9)",
       {Value(mit + 1), Value::Date(today - 1)});
  Exec(Data(), "INSERT INTO tbl_ausnahme (MitID, Von, Bis, Art, alt_Abteilung) VALUES (:p1, :p2, :p2, 2, 0)",
       {Value(mit), Value::Date(today)});
  EXPECT_EQ(GetAktuelleAbteilung(mit), 3);

  // Valid until yesterday: the master department again; without end: the
  // alternative department.
  Exec(Data(), "DELETE FROM tbl_ausnahme");
  Exec(Data(), "INSERT INTO tbl_ausnahme (MitID, Von, Bis, Art, alt_Abteilung) VALUES (:p1, :p2, :p3, 2, 8)",
       {Value(mit), Value::Date(today - 5), Value::Date(today - 1)});
  EXPECT_EQ(GetAktuelleAbteilung(mit), 3);
  // Only the end date changes, so the step from 3 to 8 comes from Bis alone: NULL means the
  // exception has no end.
  Exec(Data(), "UPDATE tbl_ausnahme SET Bis = NULL");
  EXPECT_EQ(GetAktuelleAbteilung(mit), 8);

  // A database without the exception table: the error counts as no row.
  Exec(Data(), "DROP TABLE tbl_ausnahme");
  EXPECT_EQ(GetAktuelleAbteilung(mit), 3);
}

KALVEX_INSTANTIATE_DB_TEST(LookupsTest);

}  // namespace
}  // namespace kalvex::testing
