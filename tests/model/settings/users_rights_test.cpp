// Users, administrators and the rights on programs, employees and resources,
// on both engines.
#include <gtest/gtest.h>

#include <vector>

#include "model/settings/benutzer.h"
#include "common/base/global_state.h"
#include "model/settings/mandant.h"
#include "model/settings/rights.h"
#include "model/settings/rights_tables.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "tests/model/settings/settings_test_db.h"

namespace kalvex::testing {
namespace {

// Checks user records, the choice of administrators and the rights that follow from rights rows.
// UsersTest creates the user tables in Sys() and can insert and read a user; RightsTest adds
// employees, resources and groups in Data() and one user for whom Grant writes rights rows. A
// rights test changes those rows, or the flags on a copy of the user, and asks the check again.
// The checks work from the database rows until LoadMitRights or LoadRessRights has run; after that
// the memory tables answer, so the loaded marks decide which path is tested.
class UsersTest : public SettingsDbTest {
 protected:
  void SetUp() override {
    SettingsDbTest::SetUp();
    if (IsSkipped()) return;
    CreateSchemaTables(Sys(), {"tbl_sys_user", "tbl_sys_user_abt", "tbl_sys_user_mgrp",
                             "tbl_sys_user_rgrp", "tbl_sys_user_rechte"});
  }

  // The new record number is found by looking the name up again, so a name should be used once per
  // test. The insert is checked with EXPECT_TRUE because the ASSERT macros cannot be used in a
  // function that returns a value.
  std::int32_t AddUser(const std::string& name, std::int32_t userID, bool admin = false) {
    tBenutzer u;
    u.Clear();
    u.UserName = name;
    u.UserID = userID;
    // The tag is the first three bytes of the name: "anna" gives "ann".
    u.Usertag = name.substr(0, 3);
    u.Passwort = "geheim";
    u.IsAdmin = admin;
    EXPECT_TRUE(InsertBenutzer(u));
    return GetBenutzerRecNoByName(name);
  }

  tBenutzer Read(std::int32_t recNo) {
    tBenutzer u;
    EXPECT_TRUE(ReadBenutzer(u, recNo));
    return u;
  }
};

TEST_P(UsersTest, EveryFieldRoundTrips) {
  tBenutzer u;
  u.Clear();
  u.UserID = 17;
  u.Usertag = "MüS";
  u.UserName = "müller";
  u.FullName = "Hans Müller";
  u.MitID = 4;
  u.AlleAbt = true;
  u.AlleMitGrp = true;
  u.DefaultRechte = 12;
  u.MitAusweis = true;
  u.Ausweis1 = {3, 5'000'000'000LL, 2, {}};  // above the largest 32-bit value
  // A negative number has to survive as well as one beyond 32 bits.
  u.Ausweis2 = {1, -7, 9, {}};
  u.ShowMainToolbar = true;
  u.ShowQATBelow = true;
  u.MinimizeRibbon = true;
  u.DefStyle = 3;
  u.DefColorset = 4;
  u.RibbonColorset = 2;
  u.DisableAero = true;
  u.Passwort = "Passwört";
  u.Color_JMActive = 0x123456;
  u.Color_JMInactive = 0x10;
  u.Color_JMErzieh = 0x20;
  u.TextColor_JMDoneOdd = 0x30;
  u.TextColor_JMInactive = 0x40;
  u.TextColor_JMErzieh = 0x50;
  u.SplitPos_PZE = 300;
  u.SplitPos_BDE = 310;
  u.NavUnpinned_BDE = true;
  u.BackgroundMode = 2;
  u.TouchMode = true;
  ASSERT_TRUE(InsertBenutzer(u));

  const std::int32_t recNo = GetBenutzerRecNoByName("müller");
  ASSERT_NE(recNo, 0);
  tBenutzer read;
  read.AppRechte = 99;  // not a column: left alone
  ASSERT_TRUE(ReadBenutzer(read, recNo));
  // The insert gets the record by itself and the row number is found only afterwards. RecNo and
  // AppRechte are set to what the read record must hold, so that one comparison can cover the
  // whole record.
  u.RecNo = recNo;
  u.AppRechte = 99;
  EXPECT_EQ(read, u);

  EXPECT_EQ(GetBenutzerRecNoByName(""), 0);
  EXPECT_EQ(GetBenutzerRecNoByName("niemand"), 0);
  EXPECT_FALSE(ReadBenutzer(read, 0));
  // The user exists, yet without a connection the lookups give 0 and the read gives false. The
  // flag may stay false, since the next SetUp sets it again.
  DBConnected = false;
  EXPECT_EQ(GetBenutzerRecNoByName("müller"), 0);
  EXPECT_FALSE(ReadBenutzer(read, recNo));
  EXPECT_EQ(GetAdminCount(), 0);
}

TEST_P(UsersTest, NullPreferencesReadAsTheirDefaults) {
  const std::int32_t recNo = AddUser("anna", 1);
  // NULL does not mean the same for every switch: the three Show columns read as true,
  // UseRibbonStyle as false, and the numbers as 0.
  Exec(Sys(),
       "UPDATE tbl_sys_user SET ShowMainToolbar = NULL, ShowNavigation = NULL, ShowDimmer = NULL, "
       "UseRibbonStyle = NULL, DefStyle = NULL, Color_JMKrank = NULL WHERE RecNo = :p1",
       {Value(recNo)});
  const tBenutzer u = Read(recNo);
  EXPECT_TRUE(u.ShowMainToolbar);
  EXPECT_TRUE(u.ShowNavigation);
  EXPECT_TRUE(u.ShowDimmer);
  EXPECT_FALSE(u.UseRibbonStyle);
  EXPECT_EQ(u.DefStyle, 0);
  EXPECT_EQ(u.Color_JMKrank, 0);
}

TEST_P(UsersTest, UpdateWritesTheUserButNotBackgroundMode) {
  const std::int32_t recNo = AddUser("anna", 1);
  // The column holds 5 and the record is changed to 1 before the update. Reading 5 afterwards
  // shows that the update leaves this column out.
  Exec(Sys(), "UPDATE tbl_sys_user SET BackgroundMode = 5 WHERE RecNo = :p1", {Value(recNo)});
  tBenutzer u = Read(recNo);
  u.FullName = "Anna Schmidt";
  u.Ausweis2.Nr = 9'876'543'210LL;
  u.BackgroundMode = 1;
  ASSERT_TRUE(UpdateBenutzer(u, recNo));
  EXPECT_FALSE(UpdateBenutzer(u, 0));
  const tBenutzer back = Read(recNo);
  EXPECT_EQ(back.FullName, "Anna Schmidt");
  EXPECT_EQ(back.Ausweis2.Nr, 9'876'543'210LL);
  EXPECT_EQ(back.BackgroundMode, 5);
}

TEST_P(UsersTest, EnsureAdminUser) {
  // Each case lists the users and those who become administrators. The user "default" goes before
  // "Supervisor", which is also found in lower case; with neither of them, all users are promoted.
  // An empty table yields no administrator and still counts as success.
  const struct {
    std::vector<std::string> users;
    std::vector<std::string> expectedAdmins;
  } cases[] = {
      {{"anna", "default", "Supervisor"}, {"default"}},
      {{"anna", "Supervisor", "bernd"}, {"Supervisor"}},
      {{"anna", "supervisor"}, {"supervisor"}},
      {{"anna", "bernd"}, {"anna", "bernd"}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    Exec(Sys(), "DELETE FROM tbl_sys_user");
    std::int32_t userID = 1;
    for (const std::string& name : c.users) AddUser(name, userID++);
    // AddUser creates ordinary users here, so any administrator counted below comes from
    // EnsureAdminUser.
    ASSERT_EQ(GetAdminCount(), 0);
    EXPECT_TRUE(EnsureAdminUser());
    // The count also catches a user promoted by mistake, whom the loop over the expected names
    // would not look at.
    EXPECT_EQ(GetAdminCount(), static_cast<std::int32_t>(c.expectedAdmins.size()));
    for (const std::string& name : c.expectedAdmins) {
      const tBenutzer u = Read(GetBenutzerRecNoByName(name));
      EXPECT_TRUE(u.IsAdmin && u.AlleProd && u.AlleDaten && u.AlleAbt && u.AlleMand &&
                  u.AlleMitGrp && u.AlleRessGrp)
          << name;
      EXPECT_EQ(u.DefaultRechte, 255);
      EXPECT_EQ(u.Passwort, "geheim");  // the rest of the user stays
    }
  }
  DBConnected = false;
  EXPECT_FALSE(EnsureAdminUser());
}

TEST_P(UsersTest, CopyUsersToMemTable) {
  // With no users there is nothing to copy, and the answer is false.
  EXPECT_FALSE(CopyUsersToMemTable());
  AddUser("anna", 11);
  AddUser("bernd", 12);
  ASSERT_TRUE(CopyUsersToMemTable());
  db::MemTable& t = UserMemTable();
  EXPECT_EQ(t.RecordCount(), 2);
  t.First();
  EXPECT_EQ(t.FieldByName("UserName").AsString(), "anna");
  EXPECT_EQ(VarAsInt(t.FieldByName("UserID")), 11);
  EXPECT_EQ(t.FieldByName("UserTag").AsString(), "ann");
}

KALVEX_INSTANTIATE_DB_TEST(UsersTest);

// Rights: a small company of employees in departments and groups, resources
// in groups, and users with rights rows.
class RightsTest : public UsersTest {
 protected:
  void SetUp() override {
    UsersTest::SetUp();
    if (IsSkipped()) return;
    CreateSchemaTables(Data(), {"tbl_mit", "tbl_mit_grp", "tbl_ausnahme", "tbl_stamm_ress", "tbl_ress_grp"});
    userRecNo = AddUser("anna", 1);
    // The user is read back rather than built by hand, so it carries its record number and the
    // stored defaults. Tests that need special flags change a copy of it.
    user = Read(userRecNo);
  }

  std::int32_t AddMit(const std::string& name, std::int32_t abteilung) {
    // Department 0 is stored as NULL, which makes an employee without a department.
    Exec(Data(), "INSERT INTO tbl_mit (Nachname, Abteilung) VALUES (:p1, :p2)",
         {Value(name), abteilung ? Value(abteilung) : Value::Null()});
    // The highest record number is taken as that of the row just inserted. This holds as long as
    // numbers rise and nobody else inserts in between.
    return static_cast<std::int32_t>(QueryInt(Data(), "SELECT MAX(RecNo) FROM tbl_mit"));
  }
  std::int32_t AddRess(const std::string& name) {
    Exec(Data(), "INSERT INTO tbl_stamm_ress (Bezeichnung) VALUES (:p1)", {Value(name)});
    return static_cast<std::int32_t>(QueryInt(Data(), "SELECT MAX(RecNo) FROM tbl_stamm_ress"));
  }
  // A right row; window 0: permanent, -1: ended yesterday, 1: starts
  // tomorrow, 2: running now.
  void Grant(const char* table, const char* keyColumn, std::int32_t key, int window = 0) {
    const TDateTime now = Now();
    // The bounds lie at least a whole day away from now, so the running time of a test cannot
    // carry the moment across one of them.
    TDateTime from = 0, to = 0;
    switch (window) {
      case -1: from = now - 3; to = now - 1; break;
      case 1: from = now + 1; to = now + 3; break;
      case 2: from = now - 1; to = now + 1; break;
      default: break;
    }
    // Table and column names cannot be bound as parameters and are joined into the text. The
    // UserID column receives the record number of the user, not the UserID field. A permanent
    // right has TempOnly false and NULL for both dates.
    Exec(Sys(),
         std::string("INSERT INTO ") + table + " (UserID, " + keyColumn +
             ", TempOnly, FromDate, ToDate) VALUES (:p1, :p2, :p3, :p4, :p5)",
         {Value(userRecNo), Value(key), Value(window != 0),
          window ? Value::DateTime(from) : Value::Null(), window ? Value::DateTime(to) : Value::Null()});
  }
  // The end is passed as a Value so that a test can hand over NULL for an open end.
  void AltAbteilung(std::int32_t mitID, std::int32_t abteilung, TDateTime von, const Value& bis) {
    Exec(Data(),
         "INSERT INTO tbl_ausnahme (MitID, Von, Bis, Art, alt_Abteilung) VALUES (:p1, :p2, :p3, 2, :p4)",
         {Value(mitID), Value::Date(von), bis, Value(abteilung)});
  }

  std::int32_t userRecNo = 0;
  tBenutzer user;
};

TEST_P(RightsTest, ApplicationRights) {
  tBenutzer admin = user;
  admin.IsAdmin = true;
  EXPECT_TRUE(LoadAppRechte(admin, 10));
  // -1 has all bits set, so AllBitsSet holds for any mask. No rights row exists at this point; the
  // flag alone grants this.
  EXPECT_EQ(admin.AppRechte, -1);
  tBenutzer allProd = user;
  allProd.AlleProd = true;
  EXPECT_TRUE(LoadAppRechte(allProd, 5));
  EXPECT_EQ(allProd.AppRechte, -1);

  // Without a row the answer is false and the rights are set to 0.
  EXPECT_FALSE(LoadAppRechte(user, 10));
  EXPECT_EQ(user.AppRechte, 0);

  const struct {
    int window;
    bool counts;
  } windows[] = {{0, true}, {2, true}, {-1, false}, {1, false}};
  for (const auto& w : windows) {
    Exec(Sys(), "DELETE FROM tbl_sys_user_rechte");
    Grant("tbl_sys_user_rechte", "ProdNr", 10, w.window);
    // Grant does not write AppRechte, so it is added afterwards. The update needs no condition
    // because the delete above leaves this one row.
    Exec(Sys(), "UPDATE tbl_sys_user_rechte SET AppRechte = 48");
    EXPECT_EQ(LoadAppRechte(user, 10), w.counts) << "window " << w.window;
    // A row outside its window has to bring the rights back to 0; what an earlier pass loaded must
    // not remain.
    EXPECT_EQ(user.AppRechte, w.counts ? 48 : 0);
    EXPECT_EQ(AllBitsSet(user.AppRechte, 32), w.counts);
    EXPECT_FALSE(LoadAppRechte(user, 5));  // another program
  }
  // 48 is 32 + 16 and contains 32, while 16 alone does not. An empty mask is contained in any
  // value.
  EXPECT_TRUE(AllBitsSet(48, 32));
  EXPECT_FALSE(AllBitsSet(16, 32));
  EXPECT_TRUE(AllBitsSet(16, 0));
}

TEST_P(RightsTest, EmployeesByDepartmentWithValidityWindows) {
  const std::int32_t inDept3 = AddMit("Abt3", 3);
  const std::int32_t inDept4 = AddMit("Abt4", 4);
  const std::int32_t noDept = AddMit("Ohne", 0);
  EXPECT_FALSE(HasMitRight(user, inDept3));
  EXPECT_FALSE(HasMitRight(user, 0));

  const struct {
    int window;
    bool counts;
  } windows[] = {{0, true}, {2, true}, {-1, false}, {1, false}};
  for (const auto& w : windows) {
    // Each pass starts without rights rows, so the permanent right of the first pass cannot answer
    // for the expired one.
    Exec(Sys(), "DELETE FROM tbl_sys_user_abt");
    Grant("tbl_sys_user_abt", "AbtID", 3, w.window);
    EXPECT_EQ(HasMitRight(user, inDept3), w.counts) << "window " << w.window;
    EXPECT_FALSE(HasMitRight(user, inDept4));
  }

  tBenutzer alleAbt = user;
  alleAbt.AlleAbt = true;
  EXPECT_TRUE(HasMitRight(alleAbt, inDept4));
  EXPECT_FALSE(HasMitRight(alleAbt, noDept));  // no department, no group
  tBenutzer alleDaten = user;
  alleDaten.AlleDaten = true;
  EXPECT_TRUE(HasMitRight(alleDaten, noDept));
}

TEST_P(RightsTest, AlternativeDepartmentOfToday) {
  // The employee's own department is 3 and the user may see only 4, so access can come only from
  // the alternative department.
  const std::int32_t mit = AddMit("Wechsler", 3);
  Grant("tbl_sys_user_abt", "AbtID", 4);
  // The day is read once, so that the bounds of all cases are counted from the same date.
  const TDateTime today = Today();
  const struct {
    TDateTime von;
    Value bis;
    bool inDept4;
  } cases[] = {
      {today - 10, Value::Null(), true},               // open end runs on
      {today - 10, Value::Date(today + 5), true},      // covers today
      {today - 10, Value::Date(today), true},          // ends today
      {today - 10, Value::Date(today - 1), false},     // ended yesterday
      {today + 1, Value::Null(), false},               // starts tomorrow
  };
  for (const auto& c : cases) {
    Exec(Data(), "DELETE FROM tbl_ausnahme");
    AltAbteilung(mit, 4, c.von, c.bis);
    EXPECT_EQ(HasMitRight(user, mit), c.inDept4) << FormatIsoDate(c.von);
  }
}

TEST_P(RightsTest, EmployeesByAnyOfTheirGroups) {
  const std::int32_t mit = AddMit("Gruppen", 0);
  // One bound value serves both rows because :p1 is repeated. The employee has no department,
  // which leaves the groups as the only source of a right.
  Exec(Data(), "INSERT INTO tbl_mit_grp (MitID, GrpID) VALUES (:p1, 1), (:p1, 2)", {Value(mit)});
  EXPECT_FALSE(HasMitRight(user, mit));
  // The right is on the second group, which shows that the check does not stop at the first one.
  Grant("tbl_sys_user_mgrp", "GrpID", 2);
  EXPECT_TRUE(HasMitRight(user, mit));
  Exec(Sys(), "DELETE FROM tbl_sys_user_mgrp");
  Grant("tbl_sys_user_mgrp", "GrpID", 1, -1);
  EXPECT_FALSE(HasMitRight(user, mit));
  tBenutzer alleGrp = user;
  alleGrp.AlleMitGrp = true;
  EXPECT_TRUE(HasMitRight(alleGrp, mit));

  db::Query groups;
  EXPECT_TRUE(OpenMitGruppen(mit, groups));
  EXPECT_EQ(groups.RecordCount(), 2u);
  // An employee without groups gives false, and so does the number 0.
  EXPECT_FALSE(OpenMitGruppen(AddMit("Allein", 0), groups));
  EXPECT_FALSE(OpenMitGruppen(0, groups));
}

TEST_P(RightsTest, ResourcesByTheirFirstGroup) {
  const std::int32_t ress = AddRess("Presse");
  const std::int32_t noGroup = AddRess("Einzeln");
  // Two separate inserts put group 5 in before group 6, and 5 is then the first group.
  Exec(Data(), "INSERT INTO tbl_ress_grp (RessID, GrpID) VALUES (:p1, 5)", {Value(ress)});
  Exec(Data(), "INSERT INTO tbl_ress_grp (RessID, GrpID) VALUES (:p1, 6)", {Value(ress)});
  EXPECT_EQ(GetRessGruppe(ress), 5);
  EXPECT_EQ(GetRessGruppe(noGroup), 0);

  Grant("tbl_sys_user_rgrp", "GrpID", 6);
  // This differs from employees, for whom any of their groups is enough.
  EXPECT_FALSE(HasRessRight(user, ress));  // only the first group counts
  Grant("tbl_sys_user_rgrp", "GrpID", 5, 2);
  EXPECT_TRUE(HasRessRight(user, ress));
  tBenutzer alleRess = user;
  alleRess.AlleRessGrp = true;
  EXPECT_TRUE(HasRessRight(alleRess, ress));
  // AlleRessGrp covers all groups but not a resource that has none, just as AlleAbt does not help
  // an employee without department.
  EXPECT_FALSE(HasRessRight(alleRess, noGroup));
  EXPECT_FALSE(HasRessRight(alleRess, 0));
}

TEST_P(RightsTest, LoadedRightsAnswerFromTheMemoryTables) {
  std::vector<std::int32_t> mits;
  // The first two employees get department 3, the other three department 8. With a right on 3, two
  // of the five must be loaded.
  for (int i = 0; i < 5; ++i) mits.push_back(AddMit("M" + std::to_string(i), i < 2 ? 3 : 8));
  Grant("tbl_sys_user_abt", "AbtID", 3);
  const std::int32_t ress = AddRess("Presse");
  Exec(Data(), "INSERT INTO tbl_ress_grp (RessID, GrpID) VALUES (:p1, 5)", {Value(ress)});
  // A resource without a group gives the load something to leave out.
  AddRess("Ohne Gruppe");
  Grant("tbl_sys_user_rgrp", "GrpID", 5);

  // The loads take no argument and work for CurrentBenutzer, so it has to be set first.
  CurrentBenutzer = user;
  LoadMitRights();
  LoadRessRights();
  EXPECT_TRUE(MitRightsLoaded);
  EXPECT_TRUE(RessRightsLoaded);
  EXPECT_EQ(QueryInt(Data(), "SELECT COUNT(*) FROM ##mitright"), 2);
  EXPECT_EQ(QueryInt(Data(), "SELECT COUNT(*) FROM ##ressright"), 1);
  if (Data().GetEngine() == db::Engine::PostgreSQL) {
    // The planner knows what the loads left (no autovacuum visits a
    // temporary table): a page's join on the rights keeps its hash plan
    // however many employees they hold.
    for (db::MemTable* table : {&MitRightTable(), &RessRightTable()}) {
      SCOPED_TRACE(table->TableName());
      // reltuples is the planner's own row estimate, filled when a table is analyzed and not by
      // the inserts alone. It matches the row count here only if the load sees to that.
      EXPECT_EQ(QueryInt(Data(), "SELECT CAST(reltuples AS INTEGER) FROM pg_catalog.pg_class WHERE oid = "
                                 "CAST('" + table->SqlName() + "' AS pg_catalog.regclass)"),
                table == &MitRightTable() ? 2 : 1);
    }
  }
  EXPECT_TRUE(IsInMitRight(userRecNo, mits[1]));
  EXPECT_FALSE(IsInMitRight(userRecNo, mits[2]));
  EXPECT_TRUE(IsInRessRight(userRecNo, ress));

  // From now on the tables answer, not the rights rows.
  Exec(Sys(), "DELETE FROM tbl_sys_user_abt");
  // The department right is gone from the database, so a check against the rows would refuse this
  // employee. The true answer comes from the loaded table.
  EXPECT_TRUE(HasMitRight(user, mits[0]));
  EXPECT_FALSE(HasMitRight(user, mits[4]));
  EXPECT_TRUE(HasRessRight(user, ress));
  // CurrentBenutzer is global and SetUp does not reset it, so the test clears it for those that
  // follow. The loaded marks are reset by TearDown.
  CurrentBenutzer.Clear();
}

// The load of all employees sees whom the single check sees, on the cases
// above put together (rights_load_test.cpp does it on a generated company).
TEST_P(RightsTest, LoadSeesWhomTheSingleCheckSees) {
  // The employees are added in order of rising record numbers, the order in which the loaded ones
  // are selected below. The two lists can therefore be compared directly.
  std::vector<std::int32_t> mits = {AddMit("Abt3", 3), AddMit("Abt4", 4), AddMit("Ohne", 0)};
  const TDateTime today = Today();
  for (const Value& bis : {Value::Null(), Value::Date(today), Value::Date(today - 1)}) {
    mits.push_back(AddMit("Wechsler", 3));
    AltAbteilung(mits.back(), 4, today - 10, bis);
  }
  mits.push_back(AddMit("Gruppen", 0));
  Exec(Data(), "INSERT INTO tbl_mit_grp (MitID, GrpID) VALUES (:p1, 1), (:p1, 2)", {Value(mits.back())});
  // The right on department 4 is running and the one on 3 has expired. For the plain user this
  // leaves four of the seven employees: Abt4, the two whose alternative department still holds
  // today, and the one in group 2.
  Grant("tbl_sys_user_abt", "AbtID", 4, 2);
  Grant("tbl_sys_user_abt", "AbtID", 3, -1);
  Grant("tbl_sys_user_mgrp", "GrpID", 2);
  const struct {
    const char* name;
    bool alleAbt, alleMitGrp, alleDaten;
  } users[] = {{"rows", false, false, false}, {"AlleAbt", true, false, false}, {"AlleMitGrp", false, true, false},
               {"AlleDaten", false, false, true}};
  for (const auto& u : users) {
    SCOPED_TRACE(u.name);
    CurrentBenutzer = user;
    CurrentBenutzer.AlleAbt = u.alleAbt;
    CurrentBenutzer.AlleMitGrp = u.alleMitGrp;
    CurrentBenutzer.AlleDaten = u.alleDaten;
    // The load of the previous pass has set this mark. Without the reset, HasMitRight would answer
    // from the table of the previous user, and the comparison would test the load against itself.
    MitRightsLoaded = false;
    std::vector<std::int32_t> seen;
    for (std::int32_t mit : mits) {
      if (HasMitRight(CurrentBenutzer, mit)) seen.push_back(mit);
    }
    // The load must come after the single checks, which would otherwise read its result.
    LoadMitRights();
    std::vector<std::int32_t> loaded;
    db::Query q(Data());
    q.SetSQL("SELECT MitID FROM ##mitright ORDER BY MitID");
    q.Open();
    for (; !q.Eof(); q.Next()) loaded.push_back(q.AsInt("MitID"));
    EXPECT_EQ(loaded, seen);
  }
  CurrentBenutzer.Clear();
}

// RightsTest needs its own instantiation although it derives from UsersTest. Only the fixture is
// inherited; the tests of UsersTest are not repeated here.
KALVEX_INSTANTIATE_DB_TEST(RightsTest);

}  // namespace
}  // namespace kalvex::testing
