/*
 * Loads and stores the rows of tbl_sys_user and restores an administrator where none is left.
 * ReadBenutzer copies a row field by field into a tBenutzer; insert and update go the other way
 * through WrittenColumns, one list from which both build their SQL text and bind their parameters.
 * EnsureAdminUser builds on these: it finds a RecNo, then PromoteToAdmin reads the whole record,
 * grants the rights and writes it back. RecNo 0 stands for "no user" throughout. The shared state
 * is CurrentBenutzer, the flag DBConnected and the memory table that CopyUsersToMemTable refills.
 */
#include "model/settings/benutzer.h"

#include <exception>
#include <utility>
#include <vector>

#include "common/base/basefunc.h"
#include "common/data/database_defaults.h"
#include "common/base/global_state.h"
#include "model/settings/rights_tables.h"
#include "platform/datetime.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

// Built by a lambda during static initialization, so it has usable values before any log-in.
// Clear() leaves the main toolbar and the navigation off, which is why both are switched on here
// afterwards.
tBenutzer CurrentBenutzer = [] {
  tBenutzer user;
  user.Clear();
  user.Usertag = "unk";
  user.UserName = "<unknown user>";
  user.ShowMainToolbar = true;
  user.ShowNavigation = true;
  return user;
}();

namespace {

// One column of the user row: its name, the parameter that writes it and the
// value to write.
struct UserColumn {
  // Both names are kept as bare pointers, so they must outlive the list; WrittenColumns passes
  // string literals.
  const char* column = nullptr;
  const char* param = nullptr;
  Value value;
};

// The columns that insert and update both write, in the statements' order.
// The update leaves out CreationTime and BackgroundMode.
std::vector<UserColumn> WrittenColumns(const tBenutzer& u, bool forInsert) {
  // Taken once, so that CreationTime and ChangeTime of a new row are exactly equal.
  const TDateTime now = Now();
  std::vector<UserColumn> c;
  // An insert yields 66 columns and an update 64, so the vector does not have to grow while it is
  // filled.
  c.reserve(72);
  // Names the parameter after the column. Where the two differ, the caller overwrites param on the
  // last entry right after the call.
  auto add = [&c](const char* column, const Value& value) {
    c.emplace_back();
    c.back().column = column;
    c.back().param = column;
    c.back().value = value;
  };
  // The columns are narrower than the record's texts; the database refuses
  // a longer value, so cut to the column.
  add("UserName", Value(CutShortStr(u.UserName, 20)));
  add("FullName", Value(CutShortStr(u.FullName, 50)));
  add("UserID", Value(u.UserID));
  // Gives the statement "UserID = :UserNr". This acts on the last entry, so it must directly
  // follow the add of UserID.
  c.back().param = "UserNr";
  add("UserTag", Value(CutShortStr(u.Usertag, 3)));
  add("Passwort", Value(CutShortStr(u.Passwort, 20)));
  if (forInsert) add("CreationTime", Value::DateTime(now));
  add("ChangeTime", Value::DateTime(now));
  add("MitAusweis", Value(u.MitAusweis));
  // Typ and Ausg are single bytes; the braces widen them to 32 bits, which cannot lose a value.
  add("Ausweis1_Typ", Value(std::int32_t{u.Ausweis1.Typ}));
  add("Ausweis1_Nr", Value(u.Ausweis1.Nr));
  add("Ausweis1_Ausg", Value(std::int32_t{u.Ausweis1.Ausg}));
  add("Ausweis2_Typ", Value(std::int32_t{u.Ausweis2.Typ}));
  add("Ausweis2_Nr", Value(u.Ausweis2.Nr));
  add("Ausweis2_Ausg", Value(std::int32_t{u.Ausweis2.Ausg}));
  add("MitID", Value(u.MitID));
  add("IsAdmin", Value(u.IsAdmin));
  add("AlleProd", Value(u.AlleProd));
  add("AlleDaten", Value(u.AlleDaten));
  add("AlleAbt", Value(u.AlleAbt));
  add("AlleMand", Value(u.AlleMand));
  add("AlleMitGrp", Value(u.AlleMitGrp));
  add("AlleRessGrp", Value(u.AlleRessGrp));
  add("DefaultRechte", Value(u.DefaultRechte));
  add("ShowMainToolbar", Value(u.ShowMainToolbar));
  add("ShowNavigation", Value(u.ShowNavigation));
  add("ShowDimmer", Value(u.ShowDimmer));
  add("DefStyle", Value(u.DefStyle));
  add("DefColorset", Value(u.DefColorset));
  add("SplitPos_PZE", Value(u.SplitPos_PZE));
  add("SplitPos_BDE", Value(u.SplitPos_BDE));
  add("NavUnpinned_PZE", Value(u.NavUnpinned_PZE));
  add("NavUnpinned_BDE", Value(u.NavUnpinned_BDE));
  add("Color_JMActive", Value(u.Color_JMActive));
  add("Color_JMDoneOdd", Value(u.Color_JMDoneOdd));
  add("Color_JMDoneEven", Value(u.Color_JMDoneEven));
  add("Color_JMInActive", Value(u.Color_JMInactive));
  add("Color_JMAbwesend", Value(u.Color_JMAbwesend));
  add("Color_JMGehtgrund", Value(u.Color_JMGehtgrund));
  add("Color_JMUrlaub", Value(u.Color_JMUrlaub));
  add("Color_JMKrank", Value(u.Color_JMKrank));
  add("Color_JMDienst", Value(u.Color_JMDienst));
  add("Color_JMPrivat", Value(u.Color_JMPrivat));
  add("Color_JMWehrZiv", Value(u.Color_JMWehrZiv));
  add("Color_JMErzieh", Value(u.Color_JMErzieh));
  add("TextColor_JMActive", Value(u.TextColor_JMActive));
  add("TextColor_JMDoneOdd", Value(u.TextColor_JMDoneOdd));
  add("TextColor_JMDoneEven", Value(u.TextColor_JMDoneEven));
  add("TextColor_JMInActive", Value(u.TextColor_JMInactive));
  add("TextColor_JMAbwesend", Value(u.TextColor_JMAbwesend));
  add("TextColor_JMGehtgrund", Value(u.TextColor_JMGehtgrund));
  add("TextColor_JMUrlaub", Value(u.TextColor_JMUrlaub));
  add("TextColor_JMKrank", Value(u.TextColor_JMKrank));
  add("TextColor_JMDienst", Value(u.TextColor_JMDienst));
  add("TextColor_JMPrivat", Value(u.TextColor_JMPrivat));
  add("TextColor_JMWehrZiv", Value(u.TextColor_JMWehrZiv));
  add("TextColor_JMErzieh", Value(u.TextColor_JMErzieh));
  add("UseRibbonStyle", Value(u.UseRibbonStyle));
  add("UseRibbonForm", Value(u.UseRibbonForm));
  add("ShowAppBtn", Value(u.ShowAppBtn));
  add("ShowQAToolbar", Value(u.ShowQAToolbar));
  add("ShowQATBelow", Value(u.ShowQATBelow));
  add("MinimizeRibbon", Value(u.MinimizeRibbon));
  add("RibbonColorset", Value(u.RibbonColorset));
  add("DisableAero", Value(u.DisableAero));
  // An update leaves the stored BackgroundMode alone, so a change made only in the record is gone
  // after the next ReadBenutzer.
  if (forInsert) add("BackgroundMode", Value(u.BackgroundMode));
  add("TouchMode", Value(u.TouchMode));
  return c;
}

// Tests for NULL before converting, so a stored false stays false and only a missing value becomes
// ifNull.
bool BoolOr(const db::Query& q, const char* col, bool ifNull) {
  const Value& v = q.FieldByName(col);
  return v.IsNull() ? ifNull : v.AsBool();
}

}  // namespace

// Starts from the member initializers, which are all 0, false or empty, and then switches on the
// few preferences that differ. A new field therefore needs a line here only if its cleared value
// is not its initializer.
void tBenutzer::Clear() {
  *this = tBenutzer{};
  UseRibbonStyle = true;
  UseRibbonForm = true;
  ShowAppBtn = true;
  ShowQAToolbar = true;
  ShowDimmer = true;
}

// Changes the record in memory only; PromoteToAdmin stores it with UpdateBenutzer. AppRechte has
// no column and is not touched.
void tBenutzer::GrantAll() {
  IsAdmin = true;
  AlleProd = true;
  AlleDaten = true;
  AlleAbt = true;
  AlleMand = true;
  AlleMitGrp = true;
  AlleRessGrp = true;
  DefaultRechte = 255;
}

// The 0 for a missing connection looks the same as "no administrators", so a caller who acts on 0
// must also know that the database is connected. EnsureAdminUser checks this again for itself.
std::int32_t GetAdminCount() {
  if (!DBConnected) return 0;
  db::Query q(SysDatabaseOr(nullptr));
  q.Add("SELECT COUNT(*) AS AnzAdmins FROM tbl_sys_user WHERE IsAdmin = TRUE");
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("AnzAdmins");
}

// The name is bound as a parameter, so quotes in it cannot change the statement. The query has no
// ORDER BY: if several rows matched, the database would decide which RecNo is returned.
std::int32_t GetBenutzerRecNoByName(const std::string& userName, db::Database* db) {
  if (userName.empty() || !DBConnected) return 0;
  db::Query q(SysDatabaseOr(db));
  q.Add("SELECT RecNo,Username FROM tbl_sys_User");
  q.Add(" WHERE UserName = :UserName");
  q.ParamByName("UserName") = CutShortStr(userName);
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

bool ReadBenutzer(tBenutzer& u, std::int32_t recNo, db::Database* db) {
  if (recNo == 0 || !DBConnected) return false;
  db::Query q(SysDatabaseOr(db));
  q.Add("SELECT * FROM tbl_sys_user");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  // Must stay ahead of the first assignment, because callers rely on an unchanged record when the
  // answer is false.
  if (q.IsEmpty()) return false;

  u.RecNo = recNo;
  u.UserID = q.AsInt("UserID");
  u.Usertag = CutShortStr(q.AsString("UserTag"));
  u.UserName = CutShortStr(q.AsString("UserName"));
  u.FullName = CutShortStr(q.AsString("FullName"));
  u.MitID = q.AsInt("MitID");
  u.IsAdmin = q.AsBool("IsAdmin");
  u.AlleProd = q.AsBool("AlleProd");
  u.AlleDaten = q.AsBool("AlleDaten");
  u.AlleAbt = q.AsBool("AlleAbt");
  u.AlleMand = q.AsBool("AlleMand");
  u.AlleMitGrp = q.AsBool("AlleMitGrp");
  u.AlleRessGrp = q.AsBool("AlleRessGrp");
  u.DefaultRechte = q.AsInt("DefaultRechte");
  u.MitAusweis = q.AsBool("MitAusweis");
  // The cast keeps the low eight bits: 255 stays 255, while 256 would become 0. WrittenColumns
  // writes these columns from bytes, so its own values come back unchanged.
  u.Ausweis1.Typ = static_cast<std::uint8_t>(q.AsInt("Ausweis1_Typ"));
  // Badge numbers are 64 bits wide and may exceed 2147483647, hence AsInt64 here and not AsInt as
  // for the other numbers.
  u.Ausweis1.Nr = q.AsInt64("Ausweis1_Nr");
  u.Ausweis1.Ausg = static_cast<std::uint8_t>(q.AsInt("Ausweis1_Ausg"));
  u.Ausweis2.Typ = static_cast<std::uint8_t>(q.AsInt("Ausweis2_Typ"));
  u.Ausweis2.Nr = q.AsInt64("Ausweis2_Nr");
  u.Ausweis2.Ausg = static_cast<std::uint8_t>(q.AsInt("Ausweis2_Ausg"));
  // Rows written before these preferences existed hold NULL: show the bars.
  u.ShowMainToolbar = BoolOr(q, "ShowMainToolbar", true);
  u.ShowNavigation = BoolOr(q, "ShowNavigation", true);
  u.DefStyle = q.AsInt("DefStyle");
  u.DefColorset = q.AsInt("DefColorset");
  u.UseRibbonStyle = q.AsBool("UseRibbonStyle");
  u.UseRibbonForm = q.AsBool("UseRibbonForm");
  u.ShowAppBtn = q.AsBool("ShowAppBtn");
  u.ShowQAToolbar = q.AsBool("ShowQAToolbar");
  u.ShowQATBelow = q.AsBool("ShowQATBelow");
  // NULL gives true here too, the same value that Clear() sets.
  u.ShowDimmer = BoolOr(q, "ShowDimmer", true);
  u.MinimizeRibbon = q.AsBool("MinimizeRibbon");
  u.RibbonColorset = q.AsInt("RibbonColorset");
  u.DisableAero = q.AsBool("DisableAero");
  u.Passwort = CutShortStr(q.AsString("Passwort"));
  u.Color_JMActive = q.AsInt("Color_JMActive");
  u.Color_JMDoneOdd = q.AsInt("Color_JMDoneOdd");
  u.Color_JMDoneEven = q.AsInt("Color_JMDoneEven");
  u.Color_JMInactive = q.AsInt("Color_JMInactive");
  u.Color_JMAbwesend = q.AsInt("Color_JMAbwesend");
  u.Color_JMGehtgrund = q.AsInt("Color_JMGehtgrund");
  u.Color_JMUrlaub = q.AsInt("Color_JMUrlaub");
  u.Color_JMKrank = q.AsInt("Color_JMKrank");
  u.Color_JMDienst = q.AsInt("Color_JMDienst");
  u.Color_JMPrivat = q.AsInt("Color_JMPrivat");
  u.Color_JMWehrZiv = q.AsInt("Color_JMWehrZiv");
  u.Color_JMErzieh = q.AsInt("Color_JMErzieh");
  u.TextColor_JMActive = q.AsInt("TextColor_JMActive");
  u.TextColor_JMDoneOdd = q.AsInt("TextColor_JMDoneOdd");
  u.TextColor_JMDoneEven = q.AsInt("TextColor_JMDoneEven");
  u.TextColor_JMInactive = q.AsInt("TextColor_JMInactive");
  u.TextColor_JMAbwesend = q.AsInt("TextColor_JMAbwesend");
  u.TextColor_JMGehtgrund = q.AsInt("TextColor_JMGehtgrund");
  u.TextColor_JMUrlaub = q.AsInt("TextColor_JMUrlaub");
  u.TextColor_JMKrank = q.AsInt("TextColor_JMKrank");
  u.TextColor_JMDienst = q.AsInt("TextColor_JMDienst");
  u.TextColor_JMPrivat = q.AsInt("TextColor_JMPrivat");
  u.TextColor_JMWehrZiv = q.AsInt("TextColor_JMWehrZiv");
  u.TextColor_JMErzieh = q.AsInt("TextColor_JMErzieh");
  u.SplitPos_PZE = q.AsInt("SplitPos_PZE");
  u.SplitPos_BDE = q.AsInt("SplitPos_BDE");
  u.NavUnpinned_PZE = q.AsBool("NavUnpinned_PZE");
  u.NavUnpinned_BDE = q.AsBool("NavUnpinned_BDE");
  u.BackgroundMode = q.AsInt("BackgroundMode");
  u.TouchMode = q.AsBool("TouchMode");
  return true;
}

// RecNo is not among the columns written, and the record is const, so the caller does not learn
// the new row's RecNo from this call; GetBenutzerRecNoByName can look it up.
bool InsertBenutzer(const tBenutzer& user) {
  try {
    const std::vector<UserColumn> cols = WrittenColumns(user, true);
    db::Query q(SysDatabaseOr(nullptr));
    q.Add("INSERT INTO tbl_sys_user");
    q.Add("(");
    // A comma follows each name but the last: with three columns, i = 0 and 1 get one and i = 2
    // does not.
    for (std::size_t i = 0; i < cols.size(); ++i) {
      q.Add(std::string(" ") + cols[i].column + (i + 1 < cols.size() ? "," : ""));
    }
    q.Add(")");
    q.Add("VALUES");
    q.Add("(");
    // Runs over the same vector as the column names, so the n-th placeholder belongs to the n-th
    // column. The user number appears as UserID above and as :UserNr here.
    for (std::size_t i = 0; i < cols.size(); ++i) {
      q.Add(std::string(" :") + cols[i].param + (i + 1 < cols.size() ? "," : ""));
    }
    q.Add(")");
    // Bound by param, not by column; for the user number only :UserNr exists in the text.
    for (const UserColumn& c : cols) q.ParamByName(c.param) = c.value;
    q.ExecSQL();
    return true;
  } catch (const std::exception& e) {
    // The caller reads false as not stored; one statement leaves no half-written user.
    LogFailureByResult("InsertBenutzer", e);
    return false;
  }
}

// The row is chosen by the argument recNo, not by user.RecNo. Nearly every column is overwritten,
// so pass a record that was read completely before; fields left at their defaults would replace
// the stored values. True means that the statement ran without an error; the number of rows it
// changed is not looked at.
bool UpdateBenutzer(const tBenutzer& user, std::int32_t recNo) {
  if (recNo == 0) return false;
  try {
    const std::vector<UserColumn> cols = WrittenColumns(user, false);
    db::Query q(SysDatabaseOr(nullptr));
    q.Add("UPDATE tbl_sys_user SET");
    for (std::size_t i = 0; i < cols.size(); ++i) {
      q.Add(std::string(" ") + cols[i].column + " = :" + cols[i].param +
            (i + 1 < cols.size() ? "," : ""));
    }
    q.Add(" WHERE RecNo = :RecNo");
    for (const UserColumn& c : cols) q.ParamByName(c.param) = c.value;
    // The key is not part of the written columns and needs its own binding.
    q.ParamByName("RecNo") = recNo;
    q.ExecSQL();
    return true;
  } catch (const std::exception& e) {
    // The caller reads false as not stored; one statement leaves the row as it was.
    LogFailureByResult("UpdateBenutzer", e);
    return false;
  }
}

namespace {

// The read has to come first because UpdateBenutzer writes nearly the whole row, including name,
// password and colours. False when the row is missing or the update fails; an error while reading
// reaches the caller.
bool PromoteToAdmin(std::int32_t recNo) {
  tBenutzer user;
  if (!ReadBenutzer(user, recNo)) return false;
  user.IsAdmin = true;
  user.GrantAll();
  return UpdateBenutzer(user, recNo);
}

}  // namespace

// Called when no administrator exists. A user named "default", else
// "Supervisor", else "supervisor" becomes the administrator; when none of
// them exists every user does. This keeps an installation manageable that
// lost its last administrator, as the other programs of the suite expect.
bool EnsureAdminUser() {
  // Whether an administrator already exists is not tested here, so the caller must have
  // established that. GetAdminCount also answers 0 without a connection, and this check stops that
  // case.
  if (!DBConnected) return false;
  std::int32_t recNo = 0;
  // The order is the priority: the first name found wins and the later ones are not looked up.
  for (const char* name : {"default", "Supervisor", "supervisor"}) {
    recNo = GetBenutzerRecNoByName(name);
    if (recNo != 0) break;
  }
  // Once a named user is found, its result is final; if the promotion fails, the other users are
  // not promoted instead.
  if (recNo != 0) return PromoteToAdmin(recNo);

  // The numbers are collected first and the query goes out of scope with the block, so no cursor
  // is open on the table while its rows are updated.
  std::vector<std::int32_t> users;
  {
    db::Query q(SysDatabaseOr(nullptr));
    q.Add("SELECT RecNo FROM tbl_sys_user ORDER BY RecNo");
    q.Open();
    for (; !q.Eof(); q.Next()) users.push_back(q.AsInt("RecNo"));
  }
  // An update that fails answers false and the loop goes on with the next user. The true below
  // says that the loop was completed, not that each promotion was stored.
  for (std::int32_t userRecNo : users) PromoteToAdmin(userRecNo);
  return true;
}

}  // namespace kalvex

namespace kalvex {

// The old content is removed before the query runs, so the table is left empty both when there are
// no users and when the query throws. The appended values must keep the order RecNo, UserID,
// UserTag, UserName.
bool CopyUsersToMemTable() {
  db::MemTable& users = UserMemTable();
  users.Open();
  users.Empty();
  db::Query q(SysDatabaseOr(nullptr));
  q.Add("SELECT RecNo,UserID,UserTag,UserName FROM tbl_sys_user ORDER BY RecNo");
  q.Open();
  if (q.IsEmpty()) return false;
  for (; !q.Eof(); q.Next()) {
    // A row the table refuses is left out; the others are still copied.
    users.Append({Value(q.AsInt("RecNo")), Value(q.AsInt("UserID")), Value(q.AsString("UserTag")),
                  Value(q.AsString("UserName"))});
  }
  return true;
}

}  // namespace kalvex
