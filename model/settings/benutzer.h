// Users of the suite: one row of tbl_sys_user in the system database, with
// their two badges.
//
// Passwords are kept and compared as the stored plain text, because the
// other programs of the suite read and write the same column that way.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kalvex {

namespace db {
class Database;
}

struct tBenutzerAusweis {
  std::uint8_t Typ = 0;
  std::int64_t Nr = 0;
  std::uint8_t Ausg = 0;
  // Copied with the record; never read from or written to the table.
  std::array<std::uint8_t, 16> Data{};

  void Clear() { *this = tBenutzerAusweis{}; }
  void AssignTo(tBenutzerAusweis& dest) const { dest = *this; }
  friend bool operator==(const tBenutzerAusweis&, const tBenutzerAusweis&) = default;
};

struct tBenutzer {
  std::int32_t RecNo = 0;   // identity in every rights table (their UserID)
  std::int32_t UserID = 0;  // user number shown to people
  std::string Usertag;
  std::string UserName;
  std::string FullName;
  std::int32_t MitID = 0;
  bool IsAdmin = false;
  bool AlleProd = false;
  bool AlleDaten = false;
  bool AlleAbt = false;
  bool AlleMand = false;
  bool AlleMitGrp = false;
  bool AlleRessGrp = false;
  std::int32_t DefaultRechte = 0;
  // Application rights for the running program (no column; LoadAppRechte).
  // -1 (all bits) means every right; test single rights with AllBitsSet.
  std::int32_t AppRechte = 0;
  bool MitAusweis = false;
  tBenutzerAusweis Ausweis1;
  tBenutzerAusweis Ausweis2;
  bool ShowMainToolbar = false;
  bool ShowNavigation = false;
  std::int32_t DefStyle = 0;
  std::int32_t DefColorset = 0;
  bool UseRibbonStyle = false;
  bool UseRibbonForm = false;
  bool ShowAppBtn = false;
  bool ShowQAToolbar = false;
  bool ShowQATBelow = false;
  bool ShowDimmer = false;
  bool MinimizeRibbon = false;
  std::int32_t RibbonColorset = 0;
  bool DisableAero = false;
  std::string Passwort;
  std::int32_t Color_JMActive = 0;
  std::int32_t Color_JMDoneOdd = 0;
  std::int32_t Color_JMDoneEven = 0;
  std::int32_t Color_JMInactive = 0;
  std::int32_t Color_JMAbwesend = 0;
  std::int32_t Color_JMGehtgrund = 0;
  std::int32_t Color_JMUrlaub = 0;
  std::int32_t Color_JMKrank = 0;
  std::int32_t Color_JMDienst = 0;
  std::int32_t Color_JMPrivat = 0;
  std::int32_t Color_JMWehrZiv = 0;
  std::int32_t Color_JMErzieh = 0;
  std::int32_t TextColor_JMActive = 0;
  std::int32_t TextColor_JMDoneOdd = 0;
  std::int32_t TextColor_JMDoneEven = 0;
  std::int32_t TextColor_JMInactive = 0;
  std::int32_t TextColor_JMAbwesend = 0;
  std::int32_t TextColor_JMGehtgrund = 0;
  std::int32_t TextColor_JMUrlaub = 0;
  std::int32_t TextColor_JMKrank = 0;
  std::int32_t TextColor_JMDienst = 0;
  std::int32_t TextColor_JMPrivat = 0;
  std::int32_t TextColor_JMWehrZiv = 0;
  std::int32_t TextColor_JMErzieh = 0;
  std::int32_t SplitPos_PZE = 0;
  std::int32_t SplitPos_BDE = 0;
  bool NavUnpinned_PZE = false;
  bool NavUnpinned_BDE = false;
  std::int32_t BackgroundMode = 0;
  bool TouchMode = false;

  // Everything 0, false or empty, except the ribbon, application button,
  // quick-access toolbar and dimmer preferences, which are on.
  void Clear();
  void AssignTo(tBenutzer& dest) const { dest = *this; }
  // Administrator with every right: the six "Alle" flags and DefaultRechte 255.
  void GrantAll();
  bool HasAlleProd() const { return IsAdmin || AlleProd; }
  bool HasAlleDaten() const { return IsAdmin || AlleDaten; }
  friend bool operator==(const tBenutzer&, const tBenutzer&) = default;
};

// The logged-in user; "<unknown user>" until a log-in reads one.
extern tBenutzer CurrentBenutzer;

// All on the system database unless one is given.
// Number of administrators; 0 without a connection. Errors reach the caller.
std::int32_t GetAdminCount();
// Makes users administrators when there is none (see benutzer.cpp). False
// without a connection or when the chosen user cannot be read.
bool EnsureAdminUser();
// RecNo of the user with that log-in name; 0 for an empty name, without a
// connection or when there is none.
std::int32_t GetBenutzerRecNoByName(const std::string& userName, db::Database* db = nullptr);
// False (record unchanged) for RecNo 0, without a connection or without a
// row. Query errors reach the caller. AppRechte is left as it is.
bool ReadBenutzer(tBenutzer& user, std::int32_t recNo, db::Database* db = nullptr);
// Every error answers false.
bool InsertBenutzer(const tBenutzer& user);
bool UpdateBenutzer(const tBenutzer& user, std::int32_t recNo);

// Fills the memory table "##tbl_user" with RecNo, UserID, UserTag and UserName
// of every user; false when there is no user.
bool CopyUsersToMemTable();

}  // namespace kalvex
