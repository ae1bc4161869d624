// The result codes of the remote functions ("Res"); each function says
// which of them it answers.
#pragma once

namespace kalvex::selfdesk {

inline constexpr int kResOk = 0;
inline constexpr int kResNoRight = 2;           // no self-service right, or not employed today
inline constexpr int kResWrongPin = 3;
inline constexpr int kResUnknownEmployee = 4;   // also: no request database
inline constexpr int kResNotPrepared = 5;       // report or data not prepared
inline constexpr int kResStoreFailed = 6;
inline constexpr int kResInvalid = 7;           // not found or invalid
inline constexpr int kResNeedsOperator = 9;
inline constexpr int kResTerminalTaken = 10;
inline constexpr int kResOverlap = 11;
inline constexpr int kResLoginBlocked = 12;     // BlockESSLogin
inline constexpr int kResJournalBlocked = 13;   // BlockESSJournal, BlockESSRoster
inline constexpr int kResNoWebRight = 14;
inline constexpr int kResWebLoginBlocked = 15;  // BlockWebLogin
inline constexpr int kResNoTerminalId = 16;
inline constexpr int kResUnknownBadge = 17;
inline constexpr int kResNoTerminalRight = 18;

}  // namespace kalvex::selfdesk
