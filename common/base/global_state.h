// Process-wide connection state and the small globals the start-up fills.
// Written on the main thread during start-up and connection, read afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kalvex {

// Connection state; table access answers "not found" while DBConnected is false.
extern bool DBConnected;
extern bool DBConnectFailed;
extern int DBErrorCode;  // 0 to 5
extern bool TriggersChecked;
extern bool CacheActive;
extern bool CachePZE;
extern bool CacheBDE;
extern bool SchemaUpdateRequested;
extern bool ShowErrorDialogs;
// Polled by the evaluations as a stop request. Runwatch sets it to stop a
// running evaluation before it ends or reconnects, and clears it once the
// evaluation has returned.
extern bool CalcAbortRequested;

// Oldest database server the programs accept: PostgreSQL 15, which the schema
// needs (unique indices with NULLS NOT DISTINCT). The embedded engine is not gated.
inline constexpr std::uint32_t kMinServerVersion = 150000;

// The server-version gate; SkipVersionCheck passes every version. A version
// below the minimum traces "Database Version mismatch! Actual = <v>, Needed = <min>".
bool CheckDBVersion(std::uint32_t version);

// Names of the 30 leave reasons, index 0 to 29; placeholders "00: unbelegt"
// until the start-up preparation reads them.
extern std::array<std::string, 30> GehtgrundNamen;
void ResetGehtgrundNamen();

// Index into tables of 30 leave-reason entries: the kind below 30, else 0.
std::uint8_t GetGehtgrundIndex(std::uint8_t kind);

}  // namespace kalvex
