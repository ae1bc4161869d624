// The employee record and its table access.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "model/master/mitarbeiter.h"
#include "model/master/mitarbeiter_table.h"
#include "platform/datetime.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "schema/catalog.h"
#include "tests/model/master/model_test_db.h"

namespace kalvex {
namespace {

using testing::Columns;

// Clear doesn't restore the state of a newly constructed record: it sets StammJN to true and
// JahrAbMonat to 1, where construction leaves false and 0. Code that swaps one for the other
// changes both fields.
TEST(MitarbeiterRecord, NewRecordDiffersFromClearedOne) {
  tMitarbeiter fresh;
  EXPECT_FALSE(fresh.StammJN);
  EXPECT_EQ(fresh.JahrAbMonat, 0);
  fresh.Nachname = "Huber";
  fresh.Clear();
  EXPECT_TRUE(fresh.StammJN);
  EXPECT_EQ(fresh.JahrAbMonat, 1);
  EXPECT_EQ(fresh.Nachname, "");
}

// A missing last name is replaced by "<leer>", while a missing first name or personnel number
// drops out together with its separator. So a first name alone gives "<leer>, Anna", and an empty
// record gives just "<leer>".
TEST(MitarbeiterRecord, NVPStringLeavesOutEmptyParts) {
  struct Case {
    const char* nachname;
    const char* vorname;
    const char* persNr;
    const char* expected;
  };
  const Case cases[] = {
      {"", "", "", "<leer>"},
      {"Huber", "Anna", "0815", "Huber, Anna, Persnr.: 0815"},
      {"", "Anna", "", "<leer>, Anna"},
      {"Huber", "", "7", "Huber, Persnr.: 7"},
  };
  for (const Case& c : cases) {
    tMitarbeiter m;
    m.Nachname = c.nachname;
    m.Vorname = c.vorname;
    m.PersNr = c.persNr;
    EXPECT_EQ(m.GetNVPString(), c.expected);
  }
}

TEST(MitarbeiterRecord, PayrollNumberGenderAndTheFixedAnswers) {
  tMitarbeiter m;
  m.PersNr = "0815";
  // The personnel number stands in until a payroll number is set, which then takes precedence.
  EXPECT_EQ(m.GetLohnPersNr(), "0815");  // no payroll number of its own
  m.LohnPersNr = "L-17";
  EXPECT_EQ(m.GetLohnPersNr(), "L-17");
  // Codes 1 and 2 have letters; both 0 and the out-of-range 3 must end in "?".
  for (const auto& [geschlecht, text] : {std::pair{1, "M"}, {2, "W"}, {0, "?"}, {3, "?"}}) {
    m.Geschlecht = geschlecht;
    EXPECT_EQ(m.GenderString(), text) << geschlecht;
  }
  m.UrlSaldo = 12.5;
  m.UrlSalDat = 0;
  // Taken before the call so that the new stamp can be compared without knowing the exact time.
  const TDateTime before = Now();
  m.SumUrlSaldo();
  // SumUrlSaldo discards the 12.5 and leaves 0 with a current stamp, so a balance that is still
  // needed has to be saved before the call.
  EXPECT_DOUBLE_EQ(m.UrlSaldo, 0);
  EXPECT_GE(m.UrlSalDat, before);
  // The department and employment history is not kept on the record: these
  // answer the same for every date and change nothing.
  const tObDate day(5, 6, 2024);
  EXPECT_EQ(m.GetAnwByDate(day), 0);
  EXPECT_EQ(m.GetBeschByDate(day), 0);
  EXPECT_EQ(m.NormalAbt(), 0);
  EXPECT_EQ(m.GesamtVortrag(1), 0);
  EXPECT_EQ(m.GetAbtByDate(day), "");
  EXPECT_FALSE(m.IsMemberOfAbt(0, day));
  tObDate entry = day, exit = day;
  m.LetzterEintritt(entry);
  m.LetzterAustritt(exit);
  EXPECT_EQ(entry, day);
  EXPECT_EQ(exit, day);
}

// Clear resets the number but keeps the balance. Reusing an account object therefore carries the
// old Saldo along unless the caller resets it.
TEST(MitarbeiterRecord, AccountsKeepWhatTheirClearLeaves) {
  tMitZeitkonto k;
  k.Nummer = 3;
  k.Saldo = 120;
  k.Clear();
  EXPECT_EQ(k.Nummer, 0);
  EXPECT_EQ(k.Saldo, 120);

  k.PerLimU = -30;
  k.PerLimU_aktiv = false;
  // An inactive limit is answered with a far-off bound, -600000 below and 600000 above, so callers
  // can compare without asking whether it is active. The stored -30 counts once PerLimU_aktiv is
  // set.
  EXPECT_EQ(k.GetPerLimU(), -600000);
  k.PerLimU_aktiv = true;
  EXPECT_EQ(k.GetPerLimU(), -30);
  EXPECT_EQ(k.GetPerLimO(), 600000);
}

TEST(MitarbeiterRecord, EvaluationEmployeeCopiesAccountsOnlyOutwards) {
  tMitarbeiterAusw a;
  a.Nachname = "Huber";
  a.Zeitkonto[2].Saldo = 60;
  tMitarbeiterAusw b;
  b.Zeitkonto[2].Saldo = 5;
  b.Assign(a);  // employee fields only
  EXPECT_EQ(b.Nachname, "Huber");
  // The 5 must survive here: code that needs the balances too has to call AssignTo on the source,
  // as below, and not Assign on the target.
  EXPECT_EQ(b.Zeitkonto[2].Saldo, 5);
  a.AssignTo(b);  // with the accounts
  EXPECT_EQ(b.Zeitkonto[2].Saldo, 60);

  tMitAbschlussAusw close;
  // The number is damaged first to show that Clear writes each entry's index back into it, besides
  // zeroing the totals.
  close.Zeitkonto[4].Nummer = 0;
  close.Soll = 480;
  close.Clear();
  EXPECT_EQ(close.Zeitkonto[4].Nummer, 4);
  EXPECT_EQ(close.DayCounter[5].Nummer, 5);
  EXPECT_EQ(close.Soll, 0);
}

class MitarbeiterDbTest : public testing::ModelDbTest {};

TEST_P(MitarbeiterDbTest, ColumnsConvertAsTheEvaluationNeedsThem) {
  // The checks are plain function pointers, so the lambdas in the table can't capture anything;
  // they see the record that was read and nothing else.
  struct Case {
    const char* what;
    Columns columns;
    void (*check)(const tMitarbeiter&);
  };
  // Some conversions with their numbers: "12a" gives PIN 0, not 12; 25.5 hours of travel time wrap
  // past midnight to 1:30; 7.7 hours become 462 minutes; the blanks around "AB" are trimmed.
  const Case cases[] = {
      {"PIN with a letter", {{"ESS_PIN", "12a"}, {"ACC_PIN", ""}},
       [](const tMitarbeiter& m) {
         EXPECT_EQ(m.ESS_PIN, 0);
         EXPECT_EQ(m.ACC_PIN, 0);
       }},
      {"PIN with leading zeros", {{"ESS_PIN", "0042"}}, [](const tMitarbeiter& m) { EXPECT_EQ(m.ESS_PIN, 42); }},
      {"NULL badge", {{"AusweisNr", Value::Null()}}, [](const tMitarbeiter& m) { EXPECT_EQ(m.AusweisNr, 0); }},
      {"badge above 2^40", {{"AusweisNr", std::int64_t{(1LL << 40) + 5}}},
       [](const tMitarbeiter& m) { EXPECT_EQ(m.AusweisNr, (1LL << 40) + 5); }},
      {"badge data", {{"AusweisData", "0123456789ABCDEF"}},
       [](const tMitarbeiter& m) { EXPECT_EQ(std::string(m.AusweisData.data(), 16), "0123456789ABCDEF"); }},
      {"travel time over a day", {{"Wegezeit", 25.5}},
       [](const tMitarbeiter& m) { EXPECT_EQ(m.Wegezeit, tObTime(1, 30, 0)); }},
      {"marks with blanks", {{"Merkmale", "  AB "}}, [](const tMitarbeiter& m) { EXPECT_EQ(m.Merkmale, "AB"); }},
      {"hours as minutes", {{"FixSollwert", 7.7}, {"LfzUrl", 0.375}},
       [](const tMitarbeiter& m) {
         EXPECT_EQ(m.FixSollwert, 462);
         EXPECT_EQ(m.LfzUrl, 22);  // 22.5 minutes: the even neighbour
       }},
      {"no birthday", {{"Geburtsdatum", Value::Null()}, {"Nachname", "Huber"}},
       [](const tMitarbeiter& m) {
         EXPECT_TRUE(m.Geburtsdatum.IsNull());
         // The columns left out of the insert read as empty texts, so the name string has neither
         // a first name nor a number part.
         EXPECT_EQ(m.GetNVPString(), "Huber");
       }},
  };
  for (const Case& c : cases) {
    // The checks run inside lambdas shared by one loop, so the trace is what names the failing
    // case.
    SCOPED_TRACE(c.what);
    const std::int32_t recNo = Insert("tbl_mit", c.columns);
    tMitarbeiter m;
    ASSERT_TRUE(ReadMitarbeiter(m, recNo));
    EXPECT_EQ(m.RecNo, recNo);
    c.check(m);
  }
}

TEST_P(MitarbeiterDbTest, LongBadgeDataKeepsItsFirst16Characters) {
  // The column holds at most 16 bytes; a wider value reaches the reader
  // through a query that puts it in the column's place.
  Insert("tbl_mit", {{"Nachname", "Huber"}});
  // The reader expects the complete row, so the list is built from the catalog with a single
  // column replaced. Both spellings are tested because the catalog's letter case can differ
  // between the engines.
  std::string select;
  for (const std::string& c : schema::CatalogColumns(Data(), "tbl_mit")) {
    select += (select.empty() ? "" : ",") +
              (c == "AusweisData" || c == "ausweisdata" ? std::string("'0123456789ABCDEFGHIJ' AS AusweisData") : c);
  }
  db::Query q(Data());
  q.Add("SELECT " + select + " FROM tbl_mit");
  q.Open();
  tMitarbeiter m;
  ASSERT_TRUE(ReadMitarbeiterFromDataSet(q, m));
  // The length is given explicitly because the 16 characters fill the comparison completely and no
  // terminating zero can be counted on.
  EXPECT_EQ(std::string(m.AusweisData.data(), 16), "0123456789ABCDEF");
}

TEST_P(MitarbeiterDbTest, UnknownOrZeroRecNoLeavesTheRecordAlone) {
  tMitarbeiter m;
  m.Nachname = "bleibt";
  EXPECT_FALSE(ReadMitarbeiter(m, 4711));
  EXPECT_EQ(m.Nachname, "bleibt");
  tMitZeitkonto k;
  k.Saldo = 9;
  EXPECT_FALSE(ReadMitZeitkonto(k, 4711));
  EXPECT_EQ(k.Saldo, 9);

  // From here on a real query fails, so each answer below must come from the check for 0 alone.
  Data().Close();  // RecNo 0 asks no query
  EXPECT_FALSE(ReadMitarbeiter(m, 0));
  EXPECT_FALSE(ReadMitZeitkonto(k, 0));
  EXPECT_EQ(GetMitZeitkontoRecNoByNummer(0, 1), 0);
  // Either argument being 0 is enough to skip the query: the employee above, the account number
  // here.
  EXPECT_EQ(GetMitZeitkontoRecNoByNummer(1, 0), 0);
  EXPECT_EQ(GetMitZeitkontoNummerByRecNo(0), 0);
  EXPECT_FALSE(IsMitarbeiterProvisory(0));
  EXPECT_EQ(m.Nachname, "bleibt");
  // This is the counterpart that gives the lines above their meaning: with a valid number the
  // closed connection does surface. Unlike the period-close readers, this one lets the exception
  // through.
  EXPECT_THROW(ReadMitarbeiter(m, 1), std::exception);  // a real query fails and reaches the caller
}

TEST_P(MitarbeiterDbTest, FixedTargetReferencesFollowTheRowsDatabase) {
  // The same employee row in a second database, whose wage types and
  // accounts are numbered differently: the fixed-target references are
  // converted there, the others on the main database.
  testing::CreateMasterTables(Addon());
  Insert("tbl_lohnart", {{"Nummer", "MAIN"}});
  const std::int32_t laAddon = testing::Insert(Addon(), "tbl_lohnart", {{"Nummer", "ADDON"}});
  const std::int32_t mit = testing::Insert(Addon(), "tbl_mit", {{"FixSollOLA", laAddon}});
  const std::int32_t ktoAddon =
      testing::Insert(Addon(), "tbl_mit_zkto", {{"MitID", mit}, {"Nummer", 4}});
  // The test counts on this row getting the same record number as ktoAddon. That number is account
  // 4 in the second database and account 9 in the main one, so the value read tells where the
  // reference was looked up.
  Insert("tbl_mit_zkto", {{"MitID", mit}, {"Nummer", 9}});
  db::Query u(Addon());
  // Both columns get the same reference, so a difference between them after reading can come only
  // from the database used to convert it.
  u.Add("UPDATE tbl_mit SET FixSollOKto = :k, DefPlusKto = :k WHERE RecNo = :r");
  u.ParamByName("k") = ktoAddon;
  u.ParamByName("r") = mit;
  u.ExecSQL();

  tMitarbeiter m;
  ASSERT_TRUE(ReadMitarbeiter(m, mit, &Addon()));
  EXPECT_EQ(m.FixSollOLA, "ADDON");
  EXPECT_EQ(m.FixSollOKto, 4);
  EXPECT_EQ(m.DefPlusKto, 9);  // the same RecNo on the main database
}

TEST_P(MitarbeiterDbTest, AccountsAreFoundByNumberAndRead) {
  const std::int32_t la = Insert("tbl_lohnart", {{"Nummer", "UEB"}});
  const std::int32_t mit = Insert("tbl_mit", {{"Provisory", true}});
  const std::int32_t other = Insert("tbl_mit_zkto", {{"MitID", mit}, {"Nummer", 2}});
  const std::int32_t kto = Insert("tbl_mit_zkto", {{"MitID", mit},
                                                   {"Nummer", 1},
                                                   {"Saldo", 2.5},
                                                   {"PerLimO_aktiv", true},
                                                   {"PerLimO", 10.0},
                                                   {"PerLimO_Kto", other},
                                                   {"PerLimO_LA", la},
                                                   {"Umsp_Kto", other}});
  EXPECT_TRUE(IsMitarbeiterProvisory(mit));
  EXPECT_EQ(GetMitZeitkontoRecNoByNummer(mit, 1), kto);
  EXPECT_EQ(GetMitZeitkontoRecNoByNummer(mit, 3), 0);
  EXPECT_EQ(GetMitZeitkontoNummerByRecNo(other), 2);

  tMitZeitkonto k;
  // The single reader doesn't touch VorVortrag, so the 77 must still be there afterwards. The
  // array entry below is given the same 77, or the comparison of whole records would fail.
  k.VorVortrag = 77;
  ASSERT_TRUE(ReadMitZeitkonto(k, kto));
  EXPECT_EQ(k.RecNo, kto);
  EXPECT_EQ(k.MitID, mit);
  EXPECT_EQ(k.Nummer, 1);
  // 2.5 hours are 150 minutes. The limit of 10.0 hours is returned as 600 because PerLimO_aktiv is
  // set in the row.
  EXPECT_EQ(k.Saldo, 150);
  EXPECT_EQ(k.GetPerLimO(), 600);
  // The row stores the record number of the other account; the reader answers with that account's
  // Nummer, 2.
  EXPECT_EQ(k.PerLimO_Kto, 2);
  EXPECT_EQ(k.PerLimO_LA, "UEB");
  EXPECT_EQ(k.Umsp_Kto, 2);
  EXPECT_EQ(k.VorVortrag, 77);

  // All accounts in one query read what the single readers read.
  Insert("tbl_mit_zkto", {{"MitID", mit}, {"Nummer", 11}});
  IndexedArray<tMitZeitkonto, 1, 10> all;
  IndexedArray<bool, 1, 10> found;
  all[1].VorVortrag = 77;
  // Number 11 lies outside the array's range of 1 to 10, so the row is passed over and not
  // counted: three rows, result 2.
  EXPECT_EQ(ReadMitZeitkonten(mit, all, found), 2);
  EXPECT_TRUE(found[1]);
  EXPECT_TRUE(found[2]);
  EXPECT_FALSE(found[3]);
  EXPECT_EQ(all[1], k);
  tMitZeitkonto second;
  ASSERT_TRUE(ReadMitZeitkonto(second, other));
  EXPECT_EQ(all[2], second);
  EXPECT_EQ(ReadMitZeitkonten(0, all, found), 0);
}

KALVEX_INSTANTIATE_DB_TEST(MitarbeiterDbTest);

}  // namespace
}  // namespace kalvex
