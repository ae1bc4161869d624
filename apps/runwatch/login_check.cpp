/*
 * Decides who may log in, using the system database alone. PrepareLoginUsers runs first, so that
 * an installation without users or without an administrator gets one; LoginUserNames then feeds
 * the window's list, and CheckLogin judges a try. CheckLogin leaves the user it has read in
 * CurrentBenutzer, from which the main window later takes the rights and the name it shows.
 */
#include "apps/runwatch/login_check.h"

#include "common/data/datamodules.h"
#include "model/settings/benutzer.h"
#include "model/settings/rights.h"
#include "model/settings/system_flags.h"
#include "platform/db/query.h"
#include "platform/utf8.h"

namespace kalvex::runwatch {

namespace {

bool UserTableEmpty() {
  db::Query q(Get_dm_Sys().sysDatabase);
  q.Add("SELECT COUNT(*) AS Anzahl FROM tbl_sys_user");
  q.Open();
  return q.AsInt("Anzahl") == 0;
}

}  // namespace

bool PrepareLoginUsers() {
  if (UserTableEmpty()) {
    tBenutzer setup;
    setup.Clear();
    setup.UserName = kSetupUserName;
    setup.FullName = kSetupUserFullName;
    setup.GrantAll();
    setup.IsAdmin = true;
    setup.ShowMainToolbar = true;
    setup.ShowNavigation = true;
    setup.DefStyle = 4;
    setup.Passwort.clear();
    return InsertBenutzer(setup);
  }
  // Reached only when the table has rows. The answer stays false here, because it stands for the
  // set-up user alone.
  if (GetAdminCount() == 0) EnsureAdminUser();
  return false;
}

std::vector<std::string> LoginUserNames() {
  std::vector<std::string> names;
  db::Query q(Get_dm_Sys().sysDatabase);
  // RecNo settles ties between equal sort keys, so the order stays the same from call to call.
  q.Add("SELECT UserName FROM tbl_sys_user ORDER BY " + q.GetDatabase()->GetDialect().GermanSortKey("UserName") +
        ", RecNo");
  q.Open();
  for (; !q.Eof(); q.Next()) names.push_back(q.AsString("UserName"));
  return names;
}

LoginOutcome CheckLogin(const std::string& userName, const std::string& password) {
  const std::string name = utf8::Left(userName, kLoginInputLength);
  const std::string pass = utf8::Left(password, kLoginInputLength);
  const std::int32_t recNo = GetBenutzerRecNoByName(name);
  // A record that cannot be read counts as an unknown name.
  if (recNo == 0 || !ReadBenutzer(CurrentBenutzer, recNo)) {
    CurrentBenutzer.Clear();
    return LoginOutcome::Wrong;
  }
  // The stored text as it is: a password differing only in case is wrong.
  if (pass != CurrentBenutzer.Passwort) return LoginOutcome::Wrong;
  if (SystemFlags.BlockMainAppLogin && !CurrentBenutzer.IsAdmin) return LoginOutcome::Blocked;
  // The right rows are loaded only when neither of the two user flags admits already.
  if (CurrentBenutzer.IsAdmin || CurrentBenutzer.AlleProd ||
      LoadAppRechte(CurrentBenutzer, kRunwatchApplicationID)) {
    return LoginOutcome::LoggedIn;
  }
  return LoginOutcome::NoRight;
}

}  // namespace kalvex::runwatch
