/*
 * Builds and runs the SQL of the view vw_mit; the drop tolerates a missing view, but the create
 * fails on an existing one, so where the view may already exist the drop must come first.
 */
#include "schema/sql/result_view.h"

#include "platform/db/database.h"

namespace kalvex::schema::results {

std::string DropViewStatement() { return "DROP VIEW IF EXISTS vw_mit"; }

std::string CreateViewStatement() {
  return "CREATE VIEW vw_mit AS\n"
         "SELECT\n"
         "  tbl_mit.RecNo,\n"
         "  tbl_mit.PersNr,\n"
         "  tbl_mit.Nachname,\n"
         "  tbl_mit.Vorname,\n"
         "  tbl_mit.Strasse,\n"
         "  tbl_mit.Land,\n"
         "  tbl_mit.PLZ,\n"
         "  tbl_mit.Ort\n"
         "FROM\n"
         "  tbl_mit";
}

void DropSQLObjects(db::Database& database) { database.ExecRaw(DropViewStatement()); }

void CreateSQLObjects(db::Database& database) { database.ExecRaw(CreateViewStatement()); }

}  // namespace kalvex::schema::results
