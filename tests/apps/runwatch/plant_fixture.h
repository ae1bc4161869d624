// A small plant for Runwatch's tests and screenshots: three order levels,
// employees in the presence states the employee page sorts, four machines,
// bookings of the last days and result rows around now. Dates are relative
// to today, the day the pages read.
#pragma once

#include <cstdint>

#include "common/core/obdate.h"
#include "platform/db/database.h"
#include "platform/value.h"

namespace kalvex::testing::plant {

// Employees (RecNo). All may take part in production data unless noted.
enum Mit : std::int32_t {
  AmAuftrag = 1,    // came at 7:00, a result row spans now: 65537
  Anwesend = 2,     // came at 7:00
  Arbeitsende = 3,  // came and went
  Gehtgrund = 4,    // went with leave reason 3
  Urlaub = 5,       // vacation until today + 5
  Krank = 6,        // sick today
  KeineInfo = 7,    // nothing today
  Versteckt = 8,    // department 2: hidden from the viewer user
  OhneBDE = 9,      // BDEPermitGlobal false: never listed
};

// Resources (RecNo): booked busy today, booked free, no booking, unavailable.
enum Ress : std::int32_t { Drehbank = 1, Fraese = 2, Presse = 3, Saege = 4 };

struct Plant {
  std::int32_t root = 0;
  std::int32_t level[4] = {};  // RecNo of the levels 1 to 3
  // A (level 1) > A1 (level 2) > A11 (level 3); B (level 1) > B1; Z (level 1,
  // all values 0); N (level 1, booked long ago only).
  std::int32_t a = 0, a1 = 0, a11 = 0, b = 0, b1 = 0, z = 0, n = 0;
  // Result rows: of AmAuftrag on A11 spanning now (provisional), of the
  // Drehbank on A11 today (set-up), of Arbeitsende on B yesterday
  // (finished), of Versteckt on B today, of AmAuftrag on A11 ten days ago.
  std::int32_t ergNow = 0, ergRess = 0, ergYesterday = 0, ergHidden = 0, ergOld = 0;
};

// extraEmployees adds that many more employees (screenshots), spread over
// the states.
Plant FillPlant(db::Database& data, const tObDate& today, int extraEmployees = 0);

// The viewer user (no administrator, department 1 only, the right row for
// Runwatch with bits 1 and 32) in the system database; answers its RecNo.
std::int32_t AddViewerUser(db::Database& sys, const std::string& name, std::int32_t appRechte);

tObDate AddDays(tObDate date, int days);
Value DateOf(const tObDate& date);

}  // namespace kalvex::testing::plant
