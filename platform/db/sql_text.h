// Text work on SQL before it reaches an engine: splitting scripts into
// statements, finding named parameters and mapping memory-table names.
//
// The scanner knows '...' literals (with '' inside), "..." identifiers,
// -- and /* */ comments and PostgreSQL's $tag$ ... $tag$ bodies. Inside
// CREATE statements a BEGIN ... END block (SQLite trigger bodies, CASE ...
// END included) is kept whole, so its inner ";" do not split.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/db/connection_params.h"

namespace kalvex::db {

// The statements of a script, without the separating ";" and without
// statements that are empty or only comments.
std::vector<std::string> SplitScript(std::string_view script);

// The SQL name of a memory table: "##mitsel" -> "kxm_mitsel", and of a
// statement-local temporary table: "#tempx1" -> "kxt_tempx1".
std::string MemTableSqlName(std::string_view name);

struct PreparedText {
  std::string sql;                       // parameters as ?N (SQLite) or $N (PostgreSQL)
  std::vector<std::string> paramNames;   // lower-cased, index N-1, each name once
};

// Replaces ":name" parameters (outside literals and comments; "::" casts are
// left alone) by positional ones, a repeated name (in any case) by the same
// position, and "##name" / "#name" table names by their SQL names.
PreparedText TranslateStatement(std::string_view statement, Engine engine);

// ASCII lower case, used to compare parameter and field names.
std::string AsciiLower(std::string_view s);

}  // namespace kalvex::db
