// Day rules: read from a day profile (tbl_tagprofil) and the time, break and
// valuation profiles it names, or built from one day of a time model. All
// of them run on the thread's main database; references are converted there
// (wage types through the cache when it is valid). Database errors reach the
// caller; not found is 0 or false.
#pragma once

#include <cstdint>

#include "common/rules/tagesregeln.h"

namespace kalvex {

// RecNo of the first day profile with that Nummer; 0 for Nummer <= 0 or none.
std::int32_t GetTagesregelnRecNoByNummer(std::int32_t nummer);
// Nummer of the day profile; 0 for RecNo 0 or none.
std::int32_t GetTagesregelnNummerByRecNo(std::int32_t recNo);

// Reads the day rule. False for RecNo 0 or no row (the rule unchanged), and
// false with the rule cleared when one of its three profiles cannot be read.
// A rule holds at most 10 sections, 10 breaks and 50 value slots: entries
// beyond them are left out (one trace line names the rule) and the read
// still succeeds.
bool ReadTagesregeln(tTagesregeln& rule, std::int32_t recNo);
bool ReadTagesregelnByNummer(tTagesregeln& rule, std::int32_t nummer);

// Builds the day rule of weekday (0 Sunday .. 6 Saturday) of a time model:
// frame and core, rounding (option Opt_31), night slots, breaks (option
// Opt_73 for breaks without length), the target section, the target, band
// and holiday slots. Nummer becomes the weekday; the evaluation renumbers.
// False for RecNo 0 or when the model has no row for the day (rule unchanged).
bool MakeTagesregelnFromZeitmodell(tTagesregeln& rule, std::int32_t modelRecNo, std::uint8_t weekday);

}  // namespace kalvex
