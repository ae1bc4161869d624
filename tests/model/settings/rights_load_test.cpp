// LoadMitRights, which reads the facts of all employees at once, fills
// "##mitright" with exactly the employees for whom the single check
// (HasMitRight, row by row) answers true: on a generated company of 1 000
// employees (random departments and groups, provisional ones, department
// exceptions open-ended and overlapping, of other kinds and of employees
// that do not exist) for users of every kind of right, on both engines.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/base/global_state.h"
#include "model/settings/benutzer.h"
#include "model/settings/rights.h"
#include "model/lookups/employment.h"
#include "platform/datetime.h"
#include "platform/db/query.h"
#include "tests/model/settings/settings_test_db.h"
#include "tests/support/test_rows.h"

namespace kalvex::testing {
namespace {

using Ids = std::vector<std::int32_t>;

// A right row on a key; window 0: permanent, -1: ended yesterday, 1: starts
// tomorrow, 2: running now.
struct Grant {
  std::int32_t key;
  int window;
};

struct UserCase {
  const char* name;
  bool alleAbt, alleMitGrp, alleDaten, admin;
  std::vector<Grant> abteilungen;
  std::vector<Grant> gruppen;
  bool seesSomeButNotAll;  // the case tests the rule, not a wholesale right
};

class RightsLoadTest : public SettingsDbTest {
 protected:
  void SetUp() override {
    SettingsDbTest::SetUp();
    if (IsSkipped()) return;
    CreateSchemaTables(Sys(), {"tbl_sys_user", "tbl_sys_user_abt", "tbl_sys_user_mgrp"});
    CreateSchemaTables(Data(), {"tbl_mit", "tbl_mit_grp", "tbl_ausnahme"});
  }
  void TearDown() override {
    CurrentBenutzer.Clear();
    SettingsDbTest::TearDown();
  }

  std::int32_t AddUser(const UserCase& c) {
    tBenutzer u;
    u.Clear();
    u.UserName = c.name;
    u.UserID = ++lastUserID_;
    u.Usertag = "u" + std::to_string(lastUserID_);
    u.Passwort = "x";
    u.AlleAbt = c.alleAbt;
    u.AlleMitGrp = c.alleMitGrp;
    u.AlleDaten = c.alleDaten;
    u.IsAdmin = c.admin;
    EXPECT_TRUE(InsertBenutzer(u));
    const std::int32_t recNo = GetBenutzerRecNoByName(c.name);
    for (const Grant& g : c.abteilungen) AddGrant(recNo, "tbl_sys_user_abt", "AbtID", g);
    for (const Grant& g : c.gruppen) AddGrant(recNo, "tbl_sys_user_mgrp", "GrpID", g);
    return recNo;
  }

  void AddGrant(std::int32_t userRecNo, const std::string& table, const std::string& keyColumn, const Grant& g) {
    const TDateTime now = Now();
    TDateTime from = 0, to = 0;
    switch (g.window) {
      case -1: from = now - 3; to = now - 1; break;
      case 1: from = now + 1; to = now + 3; break;
      case 2: from = now - 1; to = now + 1; break;
      default: break;
    }
    Insert(Sys(), table,
           {{"UserID", userRecNo},
            {keyColumn, g.key},
            {"TempOnly", g.window != 0},
            {"FromDate", g.window ? Value::DateTime(from) : Value::Null()},
            {"ToDate", g.window ? Value::DateTime(to) : Value::Null()}});
  }

  void AddAusnahme(std::int32_t mitID, std::int32_t art, const Value& altAbteilung, TDateTime von, const Value& bis) {
    Insert(Data(), "tbl_ausnahme",
           {{"MitID", mitID}, {"Art", art}, {"alt_Abteilung", altAbteilung}, {"Von", Value::Date(von)}, {"Bis", bis}});
  }

  // The generated company; answers the employees' RecNos.
  Ids BuildCompany() {
    std::mt19937 rng(1116);
    auto chance = [&rng](int percent) { return static_cast<int>(rng() % 100) < percent; };
    auto number = [&rng](int from, int to) { return from + static_cast<int>(rng() % (to - from + 1)); };
    const TDateTime today = Today();
    Ids mits;
    Data().StartTransaction();
    for (int i = 1; i <= 1000; ++i) {
      const std::int32_t mit = Insert(Data(), "tbl_mit",
                                      {{"Nachname", "Mitarbeiter " + std::to_string(i)},
                                       {"Abteilung", chance(10) ? Value::Null() : Value(number(1, 20))},
                                       {"Provisory", chance(20)}});
      mits.push_back(mit);
      for (int g = number(0, 3); g > 0; --g) {
        const Value grp = chance(5) ? Value(0) : Value(number(1, 10));
        Insert(Data(), "tbl_mit_grp", {{"MitID", mit}, {"GrpID", grp}});
      }
      if (!chance(35)) continue;
      for (int e = number(1, 3); e > 0; --e) {
        const Value alt = chance(5) ? Value::Null() : chance(10) ? Value(0) : Value(number(1, 20));
        const TDateTime von = today + number(-20, 3);
        AddAusnahme(mit, chance(80) ? kAusnahmeArtAltAbteilung : 3, alt, von,
                    chance(30) ? Value::Null() : Value::Date(von + number(0, 25)));
      }
    }
    AddAusnahme(5000, kAusnahmeArtAltAbteilung, Value(3), today - 1, Value::Null());  // nobody's
    Data().Commit();
    return mits;
  }

  // The employees the single check lets the user see, in RecNo order.
  Ids SeenOneByOne(const tBenutzer& user, const Ids& mits) {
    MitRightsLoaded = false;
    Ids seen;
    for (std::int32_t mit : mits) {
      if (HasMitRight(user, mit)) seen.push_back(mit);
    }
    return seen;
  }

  // The employees LoadMitRights put into "##mitright" for the user.
  Ids Loaded(std::int32_t userRecNo) {
    db::Query q(Data());
    q.SetSQL("SELECT UserID, MitID FROM ##mitright ORDER BY MitID");
    q.Open();
    Ids loaded;
    for (; !q.Eof(); q.Next()) {
      EXPECT_EQ(q.AsInt("UserID"), userRecNo);
      loaded.push_back(q.AsInt("MitID"));
    }
    return loaded;
  }

 private:
  std::int32_t lastUserID_ = 0;
};

TEST_P(RightsLoadTest, LoadSeesWhomTheSingleCheckSees) {
  const Ids mits = BuildCompany();
  const std::vector<UserCase> cases = {
      {"abteilungen_gruppen", false, false, false, false,
       {{3, 0}, {4, 0}, {5, -1}, {6, 2}, {7, 1}}, {{7, 0}, {2, -1}, {9, 2}}, true},
      {"alle_abteilungen", true, false, false, false, {}, {{1, 0}}, true},
      {"alle_gruppen", false, true, false, false, {{1, 0}, {2, 2}}, {}, true},
      {"nur_gruppe_null", false, false, false, false, {}, {{0, 0}}, false},
      {"ohne_rechte", false, false, false, false, {}, {}, false},
      {"alle_daten", false, false, true, false, {}, {}, false},
      {"administrator", false, false, false, true, {}, {}, false},
  };
  // Rights of somebody else must not count for anybody.
  AddUser({"fremd", false, false, false, false, {{8, 0}, {9, 0}}, {{3, 0}, {4, 0}}, false});
  for (const UserCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t userRecNo = AddUser(c);
    ASSERT_TRUE(ReadBenutzer(CurrentBenutzer, userRecNo));
    const Ids seen = SeenOneByOne(CurrentBenutzer, mits);
    LoadMitRights();
    EXPECT_TRUE(MitRightsLoaded);
    EXPECT_EQ(Loaded(userRecNo), seen);
    if (c.seesSomeButNotAll) {
      EXPECT_GT(seen.size(), 50u);
      EXPECT_LT(seen.size(), 950u);
    }
  }
}

// Of two exceptions that both move an employee today, the first entered
// decides, on both engines alike, also after it was changed (which moves
// the row to the end of a PostgreSQL table).
TEST_P(RightsLoadTest, FirstEnteredOfOverlappingDepartmentExceptionsDecides) {
  const std::int32_t mit = Insert(Data(), "tbl_mit", {{"Nachname", "Wechsler"}, {"Abteilung", 3}});
  const TDateTime today = Today();
  AddAusnahme(mit, kAusnahmeArtAltAbteilung, Value(4), today - 5, Value::Null());
  AddAusnahme(mit, kAusnahmeArtAltAbteilung, Value(5), today - 2, Value::Date(today + 2));
  // Given to somebody else and back: a new row version on PostgreSQL,
  // behind the second exception in the table and in its index.
  Exec(Data(), "UPDATE tbl_ausnahme SET MitID = 0 WHERE alt_Abteilung = 4");
  Exec(Data(), "UPDATE tbl_ausnahme SET MitID = :p1 WHERE alt_Abteilung = 4", {Value(mit)});
  EXPECT_EQ(GetAktuelleAbteilung(mit), 4);
  const std::vector<MitAbteilung> all = GetAktuelleAbteilungen();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].abteilung, 4);
}

KALVEX_INSTANTIATE_DB_TEST(RightsLoadTest);

}  // namespace
}  // namespace kalvex::testing
