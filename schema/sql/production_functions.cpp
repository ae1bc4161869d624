// The four order-tree functions on SQLite: application functions that query
// the connection they are called on, with the same results as the stored
// functions on PostgreSQL. The loadable extension kalvex_sqlite is built from
// this same source (see platform/db/sqlite_api.h).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/db/sqlite_api.h"
#include "platform/db/sqlite_hooks.h"
#include "platform/utf8.h"
#include "schema/sql/production_sql_objects.h"

namespace kalvex::schema::production {

namespace {

using OptInt = std::optional<std::int64_t>;

// A failed look-up: the message goes to the calling statement.
struct LookupError {
  std::string message;
};

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) throw LookupError{sqlite3_errmsg(db)};
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void Bind(std::int64_t v) { sqlite3_bind_int64(stmt_, 1, v); }
  // The first column of the first row; NULL when there is no row.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw LookupError{sqlite3_errmsg(db_)};
  }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

OptInt IntColumn(sqlite3_stmt* s) {
  if (sqlite3_column_type(s, 0) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int64(s, 0);
}

OptInt ActRootRecNo(sqlite3* db) {
  Statement s(db,
              "SELECT MIN(RecNo) FROM tbl_proj_level WHERE (Set_LFT = 1) AND ((EbeneID IS NULL) OR (EbeneID = 0))");
  return s.Step() ? IntColumn(s.get()) : std::nullopt;
}

std::optional<std::string> ProjBez1(sqlite3* db, std::int64_t recNo) {
  Statement s(db, "SELECT Bezeichnung FROM tbl_proj_level WHERE RecNo = ?1");
  s.Bind(recNo);
  if (!s.Step() || sqlite3_column_type(s.get(), 0) == SQLITE_NULL) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)),
                     static_cast<std::size_t>(sqlite3_column_bytes(s.get(), 0)));
}

OptInt ProjOwnerID(sqlite3* db, std::int64_t recNo) {
  Statement s(db, "SELECT OwnerID FROM tbl_proj_level WHERE RecNo = ?1");
  s.Bind(recNo);
  return s.Step() ? IntColumn(s.get()) : std::nullopt;
}

// SQL's three-valued comparisons: an unknown operand makes the test unknown,
// which a WHILE treats as false.
bool Greater(const OptInt& a, std::int64_t b) { return a && *a > b; }
bool Differs(const OptInt& a, const OptInt& b) { return a && b && *a != *b; }

// The names along the owner chain, top first, joined with " // "; the root
// is not part of it and at most kExpandedNameDepth names are joined.
std::optional<std::string> ProjExpandedBez1(sqlite3* db, std::int64_t recNo) {
  const OptInt root = ActRootRecNo(db);
  std::optional<std::string> name = std::string();
  OptInt act = recNo;
  for (int loop = 0; Greater(act, 0) && Differs(act, root) && loop < kExpandedNameDepth; ++loop) {
    const std::optional<std::string> own = ProjBez1(db, *act);
    if (*act == recNo) {
      name = own;
    } else if (own && name) {
      name = *own + " // " + *name;
    } else {
      name = std::nullopt;
    }
    act = ProjOwnerID(db, *act);
  }
  if (name && utf8::Length(*name) > kExpandedNameLength) name = utf8::Left(*name, kExpandedNameLength);
  return name;
}

void ResultInt(sqlite3_context* ctx, const OptInt& v) {
  if (v) {
    sqlite3_result_int64(ctx, *v);
  } else {
    sqlite3_result_null(ctx);
  }
}

void ResultText(sqlite3_context* ctx, const std::optional<std::string>& v) {
  if (v) {
    sqlite3_result_text(ctx, v->data(), static_cast<int>(v->size()), SQLITE_TRANSIENT);
  } else {
    sqlite3_result_null(ctx);
  }
}

// Runs a function body; a NULL argument gives NULL without running it.
template <typename Body>
void Call(sqlite3_context* ctx, int argc, sqlite3_value** argv, Body body) {
  if (argc > 0 && sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  try {
    body(sqlite3_context_db_handle(ctx), argc > 0 ? sqlite3_value_int64(argv[0]) : 0);
  } catch (const LookupError& e) {
    sqlite3_result_error(ctx, e.message.c_str(), -1);
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

void GetActRootRecNo(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  Call(ctx, argc, argv, [&](sqlite3* db, std::int64_t) { ResultInt(ctx, ActRootRecNo(db)); });
}
void GetProjBez1(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  Call(ctx, argc, argv, [&](sqlite3* db, std::int64_t id) { ResultText(ctx, ProjBez1(db, id)); });
}
void GetProjExpandedBez1(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  Call(ctx, argc, argv, [&](sqlite3* db, std::int64_t id) { ResultText(ctx, ProjExpandedBez1(db, id)); });
}
void GetProjOwnerID(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  Call(ctx, argc, argv, [&](sqlite3* db, std::int64_t id) { ResultInt(ctx, ProjOwnerID(db, id)); });
}

void InstallFunctions(sqlite3* db) {
  // They read the database, so they are not deterministic.
  const int flags = SQLITE_UTF8;
  sqlite3_create_function_v2(db, "GetActRootRecNo", 0, flags, nullptr, GetActRootRecNo, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "GetProjBez1", 1, flags, nullptr, GetProjBez1, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "GetProjExpandedBez1", 1, flags, nullptr, GetProjExpandedBez1, nullptr, nullptr,
                             nullptr);
  sqlite3_create_function_v2(db, "GetProjOwnerID", 1, flags, nullptr, GetProjOwnerID, nullptr, nullptr, nullptr);
}

// Linked in with the part list, so every program that knows the schema has
// the functions on its connections without a call of its own.
[[maybe_unused]] const bool kRegistered = (RegisterProductionFunctions(), true);

}  // namespace

void RegisterProductionFunctions() { db::AddSqliteConnectionHook(InstallFunctions); }

}  // namespace kalvex::schema::production
