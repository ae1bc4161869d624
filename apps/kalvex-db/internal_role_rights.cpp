/*
 * Grants the programs' login role its rights in one database and tells whether that changed
 * anything. The access lists are read as text before and after the grants, and comparing the two
 * gives the outcome. The caller gathers one outcome per database alias, and InternalRoleReport()
 * turns them into a single German sentence.
 */
#include "apps/kalvex-db/internal_role_rights.h"

#include "common/base/program_profile.h"
#include "connection/db_connect.h"
#include "platform/db/database.h"
#include "platform/db/query.h"

namespace kalvex::schema {

namespace {

// Doubles inner quotes, so a"b becomes "a""b". The grants need this because PostgreSQL takes no
// bound parameters for names in them.
std::string QuoteIdentifier(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// Roles belong to the whole server, not to one database, so databases on the same server give the
// same answer.
bool RoleExists(db::Database& database, const std::string& role) {
  db::Query q(database);
  q.Add("SELECT COUNT(*) AS n FROM pg_roles WHERE rolname = :Role");
  q.SetParam("Role", role);
  q.Open();
  return q.AsInt64("n") > 0;
}

// Every access list the grants below can touch, as one text: equal before
// and after means the role had all its rights already.
std::string AccessLists(db::Database& database) {
  db::Query q(database);
  // The fixed order matters: without it the same entries could come back in another sequence and
  // look like a change.
  q.Add("SELECT COALESCE(string_agg(entry, ' ' ORDER BY entry), '') AS acl FROM (");
  // relacl is null while an object has only its default rights. A null would make the whole entry
  // null and string_agg would skip it, hence the COALESCE.
  q.Add("  SELECT 'rel ' || c.relname || '=' || COALESCE(c.relacl::text, '') AS entry FROM pg_class c");
  q.Add("    WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind IN ('r', 'p', 'v', 'm', 'S')");
  // regprocedure includes the argument types, which keeps overloaded functions apart.
  q.Add("  UNION ALL SELECT 'proc ' || p.oid::regprocedure::text || '=' || COALESCE(p.proacl::text, '')");
  q.Add("    FROM pg_proc p WHERE p.pronamespace = current_schema()::regnamespace");
  q.Add("  UNION ALL SELECT 'default ' || d.defaclobjtype::text || '=' || d.defaclacl::text FROM pg_default_acl d");
  q.Add("  UNION ALL SELECT 'schema=' || COALESCE(n.nspacl::text, '') FROM pg_namespace n");
  q.Add("    WHERE n.nspname = current_schema()");
  q.Add("  UNION ALL SELECT 'database=' || COALESCE(d.datacl::text, '') FROM pg_database d");
  q.Add("    WHERE d.datname = current_database()");
  q.Add(") entries");
  q.Open();
  return q.AsString("acl");
}

std::vector<std::string> GrantStatements(db::Database& database, const std::string& role) {
  db::Query q(database);
  q.Add("SELECT current_database() AS db, current_schema() AS sch");
  q.Open();
  const std::string to = " TO " + QuoteIdentifier(role);
  const std::string schema = QuoteIdentifier(q.AsString("sch"));
  const std::string inSchema = " IN SCHEMA " + schema;
  // Rows of tables and views; the row numbers' sequences, which the row
  // triggers draw from and move on; the functions of triggers and queries.
  const std::string rowRights = "SELECT, INSERT, UPDATE, DELETE";
  const std::string sequenceRights = "USAGE, SELECT, UPDATE";
  // ON ALL reaches only objects that exist now. The default privileges cover later ones, but only
  // those created by the role that runs these statements.
  return {
      "GRANT CONNECT, TEMPORARY ON DATABASE " + QuoteIdentifier(q.AsString("db")) + to,
      "GRANT USAGE ON SCHEMA " + schema + to,
      "GRANT " + rowRights + " ON ALL TABLES" + inSchema + to,
      "GRANT " + sequenceRights + " ON ALL SEQUENCES" + inSchema + to,
      "GRANT EXECUTE ON ALL ROUTINES" + inSchema + to,
      // Tables rebuilt or added by a later run of the tool.
      "ALTER DEFAULT PRIVILEGES" + inSchema + " GRANT " + rowRights + " ON TABLES" + to,
      "ALTER DEFAULT PRIVILEGES" + inSchema + " GRANT " + sequenceRights + " ON SEQUENCES" + to,
      "ALTER DEFAULT PRIVILEGES" + inSchema + " GRANT EXECUTE ON ROUTINES" + to,
  };
}

// Example: with a Granted, b Unchanged and c Granted, asking for Granted gives "a, c". An empty
// result tells the report that no database had this outcome.
std::string JoinNames(const std::vector<std::pair<std::string, RoleRights>>& outcomes, RoleRights which) {
  std::string names;
  for (const auto& [alias, outcome] : outcomes) {
    if (outcome != which) continue;
    if (!names.empty()) names += ", ";
    names += alias;
  }
  return names;
}

}  // namespace

RoleRights GrantInternalRoleRights(db::Database& database) {
  // Leaves before the transaction, since each grant to an unknown role would fail.
  if (!RoleExists(database, InternalLoginName)) return RoleRights::RoleMissing;
  const std::string before = AccessLists(database);
  // The grants take effect together or not at all.
  database.StartTransaction();
  try {
    for (const std::string& statement : GrantStatements(database, InternalLoginName)) database.ExecRaw(statement);
    database.Commit();
  } catch (...) {
    // Commit() may itself be what threw, so the rollback runs only while a transaction is still
    // open. The original exception then goes on to the caller.
    if (database.InTransaction()) database.Rollback();
    throw;
  }
  // A second run on an unchanged database repeats the grants, finds the same text and answers
  // Unchanged.
  return AccessLists(database) == before ? RoleRights::Unchanged : RoleRights::Granted;
}

// Reports only the most pressing outcome: a missing role comes before granted rights, and those
// before unchanged ones. With one database Granted and another RoleMissing, only the second is
// named.
std::string InternalRoleReport(const std::vector<std::pair<std::string, RoleRights>>& outcomes) {
  const std::string role = "Rolle " + InternalLoginName;
  const std::string missing = JoinNames(outcomes, RoleRights::RoleMissing);
  if (!missing.empty()) {
    return role + " fehlt (" + missing + "): Selfdesk und Wallboard melden sich im entfernten Modus als " +
           InternalLoginName + " an und enden dort mit Code " + std::to_string(kDBErrorEngine) + " (" +
           GetDBErrorText(kDBErrorEngine) + "); Rolle anlegen und kalvex-db create wiederholen";
  }
  const std::string granted = JoinNames(outcomes, RoleRights::Granted);
  if (!granted.empty()) {
    return role + ": Rechte der Programme erteilt in " + granted;
  }
  // Reached only when no database lacked the role or received new rights.
  return role + ": Rechte der Programme vorhanden in " + JoinNames(outcomes, RoleRights::Unchanged) +
         ", nichts geändert";
}

}  // namespace kalvex::schema
