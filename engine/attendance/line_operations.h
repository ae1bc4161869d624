// Operations on a day's evaluation lines: cut a window out, move a window
// to another wage type, copy it, total, round and find times in the lines.
// The steps of the run decide when to call them.
//
// Positions. A line covers the seconds from its start position to its end
// position, counted from the day's midnight: start seconds (+ 86400 when
// StartNextDay), end seconds (+ 86400 when EndNextDay, and another 86400
// when still below the start). A window (tObTimeRange) runs from its start
// seconds to its end seconds (+ 86400 when the end lies below the start);
// a window may name times past 24:00 (25:30 is 01:30 of the next day).
// Writing a position back into a line takes it modulo 86400 and sets the
// next-day flag from 86400 on, so 24:00 becomes 00:00 of the next day.
//
// Durations always come from the positions: 00:00 to 00:00 of the next day
// is 1440 minutes, a line may be longer than a day.
//
// Wage types. A tLohnart argument selects lines by its Nummer; where an
// operation says so, an empty Nummer selects every line. New lines take the
// wage type's Nummer and internal mark.
//
// Cutting operations (CutOut, Relabel, CopyOverlap, SumOverlap) mark the
// lines they have dealt with Processed and clear the mark when they end.
// After a change they start again at the first line, because the list may
// have moved under them.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/core/obdate.h"
#include "common/core/obtime.h"
#include "common/rules/lohnart.h"
#include "engine/attendance/boundary_position.h"
#include "engine/attendance/evaluation_line.h"
#include "engine/attendance/rule_lists.h"
#include "platform/datetime.h"

namespace kalvex {

// Halves to the even neighbour, as HoursToMinutes; beyond the 32-bit range
// the value saturates.
std::int32_t RoundHalfEven(double value);

// 48:00: the end of everything a day's lines of real times may hold, and
// where the off-day lines start.
inline constexpr std::int32_t kEndOfLines = 2 * kSecondsOfDay;

// Positions of a line and of a window, in seconds from the day's midnight.
std::int32_t LineStartPosition(const tBewertungsEintrag& line);
std::int32_t LineEndPosition(const tBewertungsEintrag& line);
// Writes positions back into the line (times of the day, next-day flags
// from 86400 on), then its key and durations.
void SetLinePositions(tBewertungsEintrag& line, std::int32_t start, std::int32_t end);
// The same for the end alone; the start stays as it is.
void SetLineEndPosition(tBewertungsEintrag& line, std::int32_t end);
// Empties the line in place: it starts where it ends and lasts nothing; its
// key stays, so it keeps its place in the list.
void EmptyLine(tBewertungsEintrag& line);
// The window from one position to another (hours past 23 for the next day).
tObTimeRange SecondsWindow(std::int32_t fromSeconds, std::int32_t toSeconds);
// The window a line covers: its start position to its end position.
tObTimeRange LineWindow(const tBewertungsEintrag& line);
// Recomputes the line's durations from its positions.
void RecalcLineDuration(tBewertungsEintrag& line);
// Whether a line covers any time: its times differ or its flags differ.
bool IsNonEmptyLine(const tBewertungsEintrag& line);

void ClearProcessed(tBewertungsListe& lines);
void ClearMark2(tBewertungsListe& lines);

// A new line over range (times past 24:00 land on the next day; an end
// below the start does too), with the wage type and account (0 above 10).
void AddLine(tBewertungsListe& lines, std::int32_t dayIndex, const tObDate& date, const tObTimeRange& range,
             std::int32_t account, const tLohnart& wageType);

// Removes the window from the selected lines: a line inside the window
// becomes empty in place (start := end, its key kept), a line across a
// window edge keeps its outer parts.
void CutOut(tBewertungsListe& lines, const tObTimeRange& window, const tLohnart& wageType);

// Moves the part of the selected lines inside the window to newWageType
// with the factors and account (0 above 10); answers the minutes moved.
std::int32_t Relabel(tBewertungsListe& lines, const tObTimeRange& window, const tLohnart& wageType, double faktor,
                     double accountFactor, std::int32_t account, const tLohnart& newWageType);

// Moves `minutes` of the wageType lines from startTime on to newWageType,
// over gaps between the lines. True when all of them were moved.
bool RelabelMinutes(tBewertungsListe& lines, const tObTime& startTime, std::int32_t minutes, double faktor,
                    double accountFactor, std::int32_t account, const tLohnart& wageType,
                    const tLohnart& newWageType);

// Adds, for each selected line that overlaps the window, a copy of the
// overlapping part with newWageType; the lines themselves stay.
void CopyOverlap(tBewertungsListe& lines, const tObTimeRange& window, const tLohnart& wageType, double faktor,
                 double accountFactor, std::int32_t account, const tLohnart& newWageType);

// Minutes of the wageType lines inside the window; 0 for an empty Nummer.
std::int32_t SumOverlap(tBewertungsListe& lines, const tObTimeRange& window, const tLohnart& wageType);
// SumOverlap from startTime to 48:00:00.
std::int32_t SumFrom(tBewertungsListe& lines, const tObTime& startTime, const tLohnart& wageType);
// The whole range of the first wageType line that overlaps the window;
// false for an empty Nummer or when none does.
bool FindOverlapping(const tBewertungsListe& lines, const tObTimeRange& window, const tLohnart& wageType,
                     tObTimeRange& range);
std::int32_t SumMinutes(const tBewertungsListe& lines, const tLohnart& wageType);
// Minutes of the lines whose wage type counts as overtime (night time).
std::int32_t SumOvertimeMinutes(const tBewertungsListe& lines, tLohnartListe& wageTypes);
std::int32_t SumNightMinutes(const tBewertungsListe& lines, tLohnartListe& wageTypes);
// Minutes weighted by an account factor in percent, 0 counting 100, rounded
// to the even neighbour.
std::int32_t WeightedMinutes(std::int32_t minutes, double percent);
// What the line books on its account 1..10: its minutes weighted by its
// AccountFactor; 0 without an account and for the account's own minus
// wage type.
std::int32_t BookedAccountMinutes(const tBewertungsEintrag& line);
// The minutes that the lines book on account 1..10 (BookedAccountMinutes).
std::int32_t SumAccountMinutes(const tBewertungsListe& lines, std::int32_t account);

// The clock time at which the 99999000 lines reach `minutes`: hours past
// 23 when that lies on the next day (25:00:00 is 01:00 of the next day).
bool TimeAtAttendance(tBewertungsListe& lines, std::int32_t minutes, tObTime& time);
bool TimeAtWageType(tBewertungsListe& lines, std::int32_t minutes, std::string_view wageType, tObTime& time);

// The first non-empty wageType line ending at or after time + 1 second.
// range: its start and end as positions (hours past 23 on the next day),
// the start raised to time + 1 second when earlier.
bool NextLineAfter(const tBewertungsListe& lines, const tObTime& time, const tLohnart& wageType,
                   tObTimeRange& range);
// The non-empty wageType line whose end time (seconds of the day, the
// next-day flags not looked at) is the latest.
bool LatestEnd(const tBewertungsListe& lines, const tLohnart& wageType, tObTimeRange& range);
// The latest end of a non-empty 99999000 line as date and time; 0 none.
TDateTime LatestAttendanceEnd(const tBewertungsListe& lines);

// A line 00:00 to |minutes|; its duration is `minutes` when not negative or
// keepSign, else -minutes.
void AddDurationLine(tBewertungsListe& lines, std::int32_t dayIndex, const tObDate& date, bool keepSign,
                     std::uint8_t mark2, std::int32_t minutes, std::int32_t account, const tLohnart& wageType);
// A line from 48:00 to 48:00 + |minutes| with the signed duration, after
// every line of real times.
void AddOffDayLine(tBewertungsListe& lines, std::int32_t dayIndex, const tObDate& date, std::uint8_t mark2,
                   std::int32_t minutes, std::int32_t account, const tLohnart& wageType);

void MarkWageType(tBewertungsListe& lines, std::string_view wageType);
void MarkWageTypeNumber(tBewertungsListe& lines, std::string_view wageType);
void SetAccount(tBewertungsListe& lines, std::string_view wageType, std::int32_t account, double percent);
// Rounds each wageType line's duration (without wrapping at 24 hours) and
// moves its end accordingly.
void RoundLines(tBewertungsListe& lines, std::string_view wageType, const tObRound& rounding);

}  // namespace kalvex
