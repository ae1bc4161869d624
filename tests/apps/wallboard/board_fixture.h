// The board's test data: a dozen employees, each in one presence state of
// today, and a few that the board hides. Dates are relative to today, the
// day the board reads.
#pragma once

#include <cstdint>
#include <vector>

#include "common/core/obdate.h"
#include "platform/db/database.h"
#include "platform/value.h"

namespace kalvex::testing::board {

enum Emp : std::int32_t {
  Anwesend = 1,      // 'K'
  Arbeitsende,       // 'K', then 'G'
  Gehtgrund3,        // 'K', then a go with leave reason 3
  Gehtgrund12,       // 'K', then leave reason 12 (decides nothing), on vacation
  Urlaub,            // vacation ending in five days
  Krank,             // sick today only
  Elternzeit,        // parental leave, open-ended in the loosened tables
  KeineInfo,         // nothing
  Versteckt,         // NoDororaz true
  NoDororazNull,     // NoDororaz NULL (loosened tables): shown
  AustrittGestern,   // employment ended yesterday
  LangerName,        // 35 characters with umlauts
  GrundWeg,          // first absence's reason is gone, the second decides
  EintrittUngueltig, // Eintritt 01.01.1800 (not a valid date): counts nothing
  SchulzHoch = 30,   // the same Nachname as SchulzNiedrig, inserted first
  SchulzNiedrig = 20,
};

// The tables the board reads. loosened lets tbl_abwesenheit keep an empty
// Bis and tbl_mit an empty NoDororaz, which the tables as described fill
// (rows written by other means may still hold them).
void CreateBoardTables(db::Database& db, bool loosened);

// The employees, their employment, today's bookings, the absences and the
// absence reasons.
void FillBoard(db::Database& db, const tObDate& today, bool loosened);

tObDate AddDays(tObDate date, int days);
Value DateOf(const tObDate& date);

}  // namespace kalvex::testing::board
