// The right rows of a user in the rights tables of the system database
// ("tbl_sys_user_abt", "tbl_sys_user_mgrp", "tbl_sys_user_rgrp",
// "tbl_sys_user_rechte"): one key asked for at a time, or all valid keys of
// the user at once, under the same validity window.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

namespace kalvex {

namespace db {
class Database;
}

// A right row counts when it is not temporary or the server's current date
// and time lies in its window (both ends included): the condition, with a
// leading " AND".
std::string RightsValidityWindow(const db::Database& rightsDb);

// Whether the table holds a valid row of the user for the key; an error
// counts as no row.
bool HasRightRow(db::Database& rightsDb, const char* table, const char* keyColumn, std::int32_t userRecNo,
                 std::int32_t key);

// Every key of the user's valid rows in the table: the keys for which
// HasRightRow answers true (NULL keys never match). An error counts as no
// row.
std::unordered_set<std::int32_t> ValidRightKeys(db::Database& rightsDb, const char* table, const char* keyColumn,
                                                std::int32_t userRecNo);

}  // namespace kalvex
