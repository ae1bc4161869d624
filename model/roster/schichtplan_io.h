// Shift plans (tbl_schichtplan, tbl_sp_woche) and the duty-roster reader,
// on the thread's main database. References are turned into numbers there:
// wage types, time accounts, holiday levels and day rules. Database errors
// reach the caller; not found is 0 or false.
#pragma once

#include <cstdint>

#include "model/roster/dienstplan.h"
#include "model/roster/schichtplan.h"

namespace kalvex {

// RecNo of the first plan with that Nummer; 0 for Nummer <= 0 or none.
std::int32_t GetSchichtplanRecNoByNummer(std::int32_t nummer);
// Nummer of the plan; 0 for RecNo 0 or none.
std::int32_t GetSchichtplanNummerByRecNo(std::int32_t recNo);

// Clears the plan (its weeks too) and reads the header; false for RecNo 0
// or no row (the plan untouched).
bool ReadSchichtplan(TSchichtPlanAusw& plan, std::int32_t recNo);
// The header and the rotation: the week rows in WocheNr order fill weeks
// 1, 2, 3 ... without gaps, whatever their numbers; a row that cannot be
// read leaves its week empty; rows after the 52nd are left out.
bool ReadSchichtplanAusw(TSchichtPlanAusw& plan, std::int32_t recNo);
bool ReadSchichtplanByNummer(TSchichtPlanAusw& plan, std::int32_t nummer);
// Clears and fills the row as stored; false for RecNo 0 or no row.
bool ReadSchichtwoche(tSchichtwoche& woche, std::int32_t recNo);

// No table holds duty rosters: always false, the plan untouched.
bool ReadDienstplan(TDienstplan& plan, std::int32_t mitID, std::uint8_t month, std::uint16_t year);

}  // namespace kalvex
