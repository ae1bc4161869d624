// Employee look-ups (tbl_mit) that the rights check needs.
#pragma once

#include <cstdint>

namespace kalvex {

namespace db {
class Database;
}

// The department stored with the employee; 0 for RecNo 0, no row or any
// database error (caught).
std::int32_t GetMitarbeiterAbteilung(std::int32_t recNo, db::Database* db = nullptr);

}  // namespace kalvex
