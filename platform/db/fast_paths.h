// The database layer's caches and guesses, each switched on here.
//
// Every one of them answers as its plain path would (Debug builds compare
// the two on every use, see platform/debug_check.h); they only spare work.
// To measure what one earns, build with its switch off, e.g.
// -DKALVEX_NO_PARAM_SLOTS: the code then takes the plain path everywhere.
//
//   kSpareStates   a query's state handed, emptied, to the thread's next query (query.cpp)
//   kHeldOverText  the text and statements a state keeps for the next query (Query::State)
//   kParamSlots    the places of a statement's parameters kept from run to run (ParamSlots)
//   kParamGuess    ParamByName tries the parameter after the last one found (ParamGuess)
//   kFieldGuess    FieldByName tries the field after the last one found (FieldGuess)
//   kShortDecimal  a short plain decimal from the server read by one division (pg_decode.cpp)
//   kShortInteger  a short plain integer from the server read digit by digit (pg_decode.cpp)
//   kShortTime     a time of day in whole seconds from the server read in one pass (pg_decode.cpp)
//   kLastDate      the date of the thread's last date text kept for the next (LastDate)
//   kCopyRead      a large read without parameters taken by COPY on PostgreSQL (pg_copy_read.cpp)
#pragma once

namespace kalvex::db::fast_path {

#ifdef KALVEX_NO_SPARE_STATES
inline constexpr bool kSpareStates = false;
#else
inline constexpr bool kSpareStates = true;
#endif

#ifdef KALVEX_NO_HELD_OVER_TEXT
inline constexpr bool kHeldOverText = false;
#else
inline constexpr bool kHeldOverText = true;
#endif

#ifdef KALVEX_NO_PARAM_SLOTS
inline constexpr bool kParamSlots = false;
#else
inline constexpr bool kParamSlots = true;
#endif

#ifdef KALVEX_NO_PARAM_GUESS
inline constexpr bool kParamGuess = false;
#else
inline constexpr bool kParamGuess = true;
#endif

#ifdef KALVEX_NO_FIELD_GUESS
inline constexpr bool kFieldGuess = false;
#else
inline constexpr bool kFieldGuess = true;
#endif

#ifdef KALVEX_NO_SHORT_DECIMAL
inline constexpr bool kShortDecimal = false;
#else
inline constexpr bool kShortDecimal = true;
#endif

#ifdef KALVEX_NO_SHORT_INTEGER
inline constexpr bool kShortInteger = false;
#else
inline constexpr bool kShortInteger = true;
#endif

#ifdef KALVEX_NO_SHORT_TIME
inline constexpr bool kShortTime = false;
#else
inline constexpr bool kShortTime = true;
#endif

#ifdef KALVEX_NO_LAST_DATE
inline constexpr bool kLastDate = false;
#else
inline constexpr bool kLastDate = true;
#endif

#ifdef KALVEX_NO_COPY_READ
inline constexpr bool kCopyRead = false;
#else
inline constexpr bool kCopyRead = true;
#endif

}  // namespace kalvex::db::fast_path
