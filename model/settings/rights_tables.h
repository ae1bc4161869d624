// The memory tables of the rights: "##mitright" and "##ressright" (the
// employees and resources the current user may see) and "##tbl_user" (a copy
// of the user list), each on the calling thread's main database.
#pragma once

namespace kalvex {

namespace db {
class MemTable;
}

db::MemTable& MitRightTable();
db::MemTable& RessRightTable();
db::MemTable& UserMemTable();

}  // namespace kalvex
