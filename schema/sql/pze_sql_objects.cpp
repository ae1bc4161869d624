// Both triggers exist once per engine with the same observable effect.
//
// MakeZMDays: after a row is inserted into tbl_zmsimple, seven rows go into
// tbl_zmsimple_entry with ModID = the new RecNo and ModDay 0 (Sunday) to 6
// (Saturday) in one statement; every other column is left to the table's
// defaults (frame and core 00:00:00, night band 22:00:00 to 06:00:00,
// rounding step and threshold 1, flags False, the rest NULL).
//
// UpdAbwTrans: when an update of a tbl_abwesenheit row whose stored
// Transferred is true changes Von, Bis or Art, the row's ToRetransfer becomes
// true; nothing else is touched and the trigger never clears the flag. A
// comparison with NULL decides nothing, so a NULL on either side sets nothing.
//
// PostgreSQL sets NEW in a BEFORE UPDATE row trigger. SQLite cannot assign NEW,
// so it marks the row in an AFTER UPDATE trigger restricted to the three
// columns; its own UPDATE touches only ToRetransfer and so cannot fire it again.
#include "schema/sql/pze_sql_objects.h"

#include <iterator>
#include <string>

#include "platform/db/database.h"
#include "platform/db/query.h"

namespace kalvex::schema {

namespace {

const char* const kSqliteDrop[] = {
    "DROP TRIGGER IF EXISTS UpdAbwTrans",
    "DROP TRIGGER IF EXISTS MakeZMDays",
};

const char* const kSqliteCreate[] = {
    "CREATE TRIGGER MakeZMDays\n"
    "AFTER INSERT ON tbl_zmsimple\n"
    "BEGIN\n"
    "  INSERT INTO tbl_zmsimple_entry (ModID, ModDay)\n"
    "    VALUES (NEW.RecNo, 0), (NEW.RecNo, 1), (NEW.RecNo, 2), (NEW.RecNo, 3),\n"
    "           (NEW.RecNo, 4), (NEW.RecNo, 5), (NEW.RecNo, 6);\n"
    "END",

    "CREATE TRIGGER UpdAbwTrans\n"
    "AFTER UPDATE OF Von, Bis, Art ON tbl_abwesenheit\n"
    "WHEN OLD.Transferred = 1\n"
    "  AND ((OLD.Von <> NEW.Von) OR (OLD.Bis <> NEW.Bis) OR (OLD.Art <> NEW.Art))\n"
    "BEGIN\n"
    "  UPDATE tbl_abwesenheit SET ToRetransfer = 1 WHERE RecNo = NEW.RecNo;\n"
    "END",
};

// A trigger and its function, dropped together so that nothing is left
// behind. Only what exists is dropped: PostgreSQL answers every DROP ... IF
// EXISTS of a missing object with a notice, which would clutter the first
// create of a database.
struct PgTrigger {
  const char* name;      // as PostgreSQL keeps it, in lower case
  const char* table;
  const char* function;  // lower case as well
};

const PgTrigger kPgTriggers[] = {  // in the order they are dropped
    {"updabwtrans", "tbl_abwesenheit", "kx_trg_updabwtrans"},
    {"makezmdays", "tbl_zmsimple", "kx_trg_makezmdays"},
};

bool PgExists(db::Database& database, const std::string& sql, const char* name) {
  db::Query q(database);
  q.SetSQL(sql);
  q.SetParam("Name", name);
  q.Open();
  return !q.Eof();
}

void DropPgTriggers(db::Database& database) {
  for (const PgTrigger& t : kPgTriggers) {
    if (PgExists(database, "SELECT tgname FROM pg_trigger WHERE tgname = :Name", t.name))
      database.ExecRaw(std::string("DROP TRIGGER ") + t.name + " ON " + t.table);
    if (PgExists(database, "SELECT proname FROM pg_proc WHERE proname = :Name", t.function))
      database.ExecRaw(std::string("DROP FUNCTION ") + t.function + "()");
  }
}

const char* const kPgCreate[] = {
    "CREATE FUNCTION kx_trg_MakeZMDays() RETURNS trigger LANGUAGE plpgsql AS $$\n"
    "BEGIN\n"
    "  INSERT INTO tbl_zmsimple_entry (ModID, ModDay)\n"
    "    VALUES (NEW.RecNo, 0), (NEW.RecNo, 1), (NEW.RecNo, 2), (NEW.RecNo, 3),\n"
    "           (NEW.RecNo, 4), (NEW.RecNo, 5), (NEW.RecNo, 6);\n"
    "  RETURN NULL;\n"
    "END\n"
    "$$",
    "CREATE TRIGGER MakeZMDays\n"
    "AFTER INSERT ON tbl_zmsimple\n"
    "FOR EACH ROW EXECUTE FUNCTION kx_trg_MakeZMDays()",

    "CREATE FUNCTION kx_trg_UpdAbwTrans() RETURNS trigger LANGUAGE plpgsql AS $$\n"
    "BEGIN\n"
    "  IF (OLD.Transferred = TRUE)\n"
    "     AND ((OLD.Von <> NEW.Von) OR (OLD.Bis <> NEW.Bis) OR (OLD.Art <> NEW.Art)) THEN\n"
    "    NEW.ToRetransfer := TRUE;\n"
    "  END IF;\n"
    "  RETURN NEW;\n"
    "END\n"
    "$$",
    "CREATE TRIGGER UpdAbwTrans\n"
    "BEFORE UPDATE ON tbl_abwesenheit\n"
    "FOR EACH ROW EXECUTE FUNCTION kx_trg_UpdAbwTrans()",
};

template <std::size_t N>
void RunEach(db::Database& database, const char* const (&statements)[N]) {
  for (const char* statement : statements) database.ExecRaw(statement);
}

}  // namespace

void DropPzeSqlObjects(db::Database& database) {
  if (database.GetEngine() == db::Engine::PostgreSQL)
    DropPgTriggers(database);
  else
    RunEach(database, kSqliteDrop);
}

std::vector<std::string> PzeSqlObjectStatements(SqlDialect d) {
  if (d == SqlDialect::PostgreSQL) return {std::begin(kPgCreate), std::end(kPgCreate)};
  return {std::begin(kSqliteCreate), std::end(kSqliteCreate)};
}

void CreatePzeSqlObjects(db::Database& database) {
  if (database.GetEngine() == db::Engine::PostgreSQL)
    RunEach(database, kPgCreate);
  else
    RunEach(database, kSqliteCreate);
}

}  // namespace kalvex::schema
