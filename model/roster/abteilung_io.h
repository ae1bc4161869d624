// The default business calendar of a department (tbl_abt).
#pragma once

#include <cstdint>

namespace kalvex {

namespace db {
class Database;
}

// The department's DefCalID; 0 for AbtID 0, while not connected, or when the
// department has none. Runs on db, else the thread's main database; database
// errors reach the caller.
std::int32_t GetAbteilungKalID(std::int32_t abtID, db::Database* db = nullptr);

}  // namespace kalvex
