#include "apps/kalvex-db/plant_copy.h"

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <limits>
#include <memory>
#include <sstream>

#include "apps/kalvex-db/copy_progress.h"
#include "apps/kalvex-db/internal_role_rights.h"
#include "apps/kalvex-db/schema_tool.h"
#include "apps/kalvex-db/table_checksum.h"
#include "common/base/base_ini.h"
#include "common/base/event_log.h"
#include "common/base/program_profile.h"
#include "common/base/startvalues.h"
#include "common/data/datamodules.h"
#include "connection/embedded_files_lock.h"
#include "connection/schema_pass.h"
#include "platform/db/bounded_read.h"
#include "platform/db/copy_in.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/server_connections.h"
#include "platform/db/session.h"
#include "schema/catalog.h"
#include "schema/ddl.h"

namespace kalvex::schema {

namespace {

// How long the copy waits for another program's write lock on a source
// file before it refuses: long enough for a booking to finish, short enough
// to say at once that a program still runs.
constexpr int kSourceLockWaitMs = 5000;
// Rows read per statement: each read is bounded, so PostgreSQL may hand it
// over whole (bounded_read.h) and the verification never holds a large
// table in memory.
constexpr int kReadChunkRows = 50000;
// How long a connect to a target may take: a server that accepts and never
// answers is named before the sources are locked. The statements keep the
// tool's 600 s, since the copy of the largest table is one statement.
constexpr int kTargetConnectMs = 15000;
constexpr int kStatementMs = 600000;
// A database comment on the target's system database while the three
// databases commit one after the other: set in the first transaction that
// commits, cleared after the last, so a copy that ended between two commits
// is recognised by the next one.
constexpr const char* kHalfCopyMark = "kalvex-db copy: unvollständig, mit --ziel-leeren erneut kopieren";

std::atomic<int> stopSignal{0};

constexpr DatabaseId kDatabases[] = {DatabaseId::System, DatabaseId::Data, DatabaseId::Addon};

std::string PrefixOf(const BaseIniSettings& ini) {
  return ini.UseAliasPrefix && !ini.AliasPrefix.empty() ? ini.AliasPrefix : std::string();
}

struct Side {
  db::ConnectionParams params;
  std::unique_ptr<db::Session> session;
  db::Database* db = nullptr;
  bool committed = false;
};

// What the copy found for one table.
struct TableFigures {
  std::string database;
  std::string table;
  std::int64_t sourceRows = 0;
  std::int64_t targetRows = -1;  // -1: not read back
  std::uint64_t sourceSum = 0;
  std::uint64_t targetSum = 0;
  bool Equal() const { return sourceRows == targetRows && sourceSum == targetSum; }
};

// Refusals the run ends with before or instead of writing, with their
// German line.
class Refused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A copy that ended between the commits and could not take back what was
// committed: the line tells how to finish it.
class HalfCopy : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A stop asked for by SIGINT or SIGTERM, met between two chunks of rows.
class Stopped : public std::runtime_error {
 public:
  Stopped() : std::runtime_error("stopped") {}
};

void ThrowIfStopped() {
  if (stopSignal.load(std::memory_order_relaxed) != 0) throw Stopped();
}

std::string SqlText(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

std::vector<std::string> SelectColumns(const TableDef& t, SqlDialect d) {
  std::vector<std::string> out;
  for (const FieldDef& f : t.fields) out.push_back(ColumnSqlName(f.name, d));
  return out;
}

std::string JoinList(const std::vector<std::string>& items) {
  std::string s;
  for (const std::string& item : items) s += (s.empty() ? "" : ", ") + item;
  return s;
}

std::size_t KeyPosition(const TableDef& t) {
  const FieldDef* key = t.AutoIncField();
  for (std::size_t i = 0; i < t.fields.size(); ++i)
    if (&t.fields[i] == key) return i;
  throw SchemaError("table without row number: " + t.name);
}

// Every row of a table in the order of its key, in bounded chunks, each row
// handed to `each` (its storage is reused for the next row).
void ReadInKeyOrder(db::Database& d, const TableDef& t, int timeoutMs,
                    const std::function<void(std::vector<Value>& row)>& each) {
  const std::string key = t.AutoIncField()->name;
  const std::size_t keyAt = KeyPosition(t);
  const std::string sql = "SELECT " + JoinList(SelectColumns(t, DialectOf(d))) + " FROM " + t.name + " WHERE " + key +
                          " > :Last ORDER BY " + key + " LIMIT " + std::to_string(kReadChunkRows);
  std::int64_t last = std::numeric_limits<std::int64_t>::min();
  for (;;) {
    std::int64_t got = 0;
    const db::RowSink sink = [&](const std::vector<std::string>&, std::vector<Value>& row) {
      last = row[keyAt].AsInt64();
      ++got;
      each(row);
    };
    db::Query q(d);
    q.SetTimeout(timeoutMs);
    q.Add(sql);
    q.SetParam("Last", Value(last));
    {
      const db::BoundedReadScope bounded(sink);
      q.Open();
    }
    if (got < kReadChunkRows) return;
    // Between two chunks, not inside the engine's read: a stop is seen
    // within one chunk's time.
    ThrowIfStopped();
  }
}

// The values of a source row as the target's columns take them: SQLite
// hands out a BLOB as text, and a value stored in a column of another
// declared type keeps its own kind; the field's type decides what it is.
void ToFieldKinds(const TableDef& t, std::vector<Value>& row) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    Value& v = row[i];
    if (v.IsNull()) continue;
    const ValueKind kind = v.Kind();
    switch (t.fields[i].type) {
      case FieldType::Date:
        if (kind == ValueKind::Integer || kind == ValueKind::Double) v.SetNumber(v.AsDouble(), ValueKind::Date);
        break;
      case FieldType::Time:
        if (kind == ValueKind::Integer || kind == ValueKind::Double) v.SetNumber(v.AsDouble(), ValueKind::Time);
        break;
      case FieldType::DateTime:
        if (kind == ValueKind::Integer || kind == ValueKind::Double) v.SetNumber(v.AsDouble(), ValueKind::DateTime);
        break;
      case FieldType::Boolean:
        if (kind == ValueKind::Integer) v.SetBool(v.AsInt64() != 0);
        break;
      case FieldType::Blob: case FieldType::BlobGraphic: case FieldType::ByteArray: case FieldType::Guid:
        if (kind == ValueKind::Text) v = Value::Bytes(*v.TextIf());
        break;
      default: break;
    }
  }
}

std::int64_t CountRows(db::Database& d, const std::string& table, int timeoutMs) {
  db::Query q(d);
  q.SetTimeout(timeoutMs);
  q.Add("SELECT COUNT(*) AS n FROM " + table);
  q.Open();
  return q.AsInt64("n");
}

bool HasRows(db::Database& d, const std::string& table, int timeoutMs) {
  db::Query q(d);
  q.SetTimeout(timeoutMs);
  q.Add("SELECT 1 AS x FROM " + table + " LIMIT 1");
  q.Open();
  return !q.Eof();
}

// The largest key SQLite ever gave out for the table (AUTOINCREMENT keeps
// it past deleted rows), 0 when none.
std::int64_t SqliteSequence(db::Database& d, const std::string& table, int timeoutMs) {
  db::Query q(d);
  q.SetTimeout(timeoutMs);
  q.Add("SELECT seq FROM sqlite_sequence WHERE lower(name) = lower(:T)");
  q.SetParam("T", table);
  q.Open();
  return q.Eof() ? 0 : q.AsInt64("seq");
}

class PlantCopy {
 public:
  PlantCopy(const PlantCopyOptions& options, const BaseIniSettings& targetIni, std::ostream& out)
      : options_(options), targetIni_(targetIni), out_(out), progress_(out, options.progressLine) {}

  int Run();

 private:
  std::string SourceFolder() const;
  void OpenSources();
  void CheckSourceSchema(DatabaseId id);
  void ConnectTargets();
  void CheckTargetRights();
  void RefuseHalfCopy();
  void CreateMissingTargets();
  void RefuseFilledTargets();
  void PrepareTargetTables();
  void CopyDatabase(DatabaseId id);
  void CopyTable(DatabaseId id, const TableDef& t);
  void SetSequence(DatabaseId id, const TableDef& t, std::int64_t largestKey);
  void Verify(DatabaseId id, std::size_t firstFigures);
  void SwitchTriggers(DatabaseId id, bool on);
  void PrintFigures() const;
  void CommitAll();
  void TakeBackCommitted(const std::vector<DatabaseId>& committed);
  void RollBackAll();

  Side& Source(DatabaseId id) { return sources_[static_cast<int>(id)]; }
  Side& Target(DatabaseId id) { return targets_[static_cast<int>(id)]; }
  const std::vector<TableDef>& Tables(DatabaseId id) { return tables_[static_cast<int>(id)]; }
  std::string SourceFile(DatabaseId id) { return db::SqliteFilePath(Source(id).params); }
  int TargetTimeout(DatabaseId) { return kStatementMs; }
  std::string TargetName(DatabaseId id) { return Target(id).params.database; }
  db::Database& AnyTarget();

  const PlantCopyOptions& options_;
  BaseIniSettings targetIni_;
  std::ostream& out_;
  CopyProgress progress_;
  std::unique_ptr<ExclusiveEmbeddedFiles> sourceFiles_;
  Side sources_[3];
  Side targets_[3];
  std::vector<TableDef> tables_[3];
  std::vector<TableFigures> figures_;  // in the order of the copy
  std::unique_ptr<db::Session> maintenance_;
  db::Database* maintenanceDb_ = nullptr;
  bool copying_ = false;  // the first target transaction has begun
};

std::string PlantCopy::SourceFolder() const {
  const std::string prefix = PrefixOf(BaseIni);
  return !options_.sourceFolder.empty() ? options_.sourceFolder
         : prefix.empty()                ? StartValues.LocalDataDir
                                         : JoinPath(StartValues.LocalDataDir, prefix);
}

void PlantCopy::OpenSources() {
  const std::string prefix = PrefixOf(BaseIni);
  const std::string folder = SourceFolder();
  // Every program that has the files open holds their lock, idle or not;
  // taken exclusively, no program opens them until the copy has ended.
  sourceFiles_ = std::make_unique<ExclusiveEmbeddedFiles>(folder, "kalvex-db");
  if (!sourceFiles_->Taken()) {
    const std::string who = sourceFiles_->Holders().empty() ? std::string("einem Programm")
                                                            : HoldersText(sourceFiles_->Holders());
    throw Refused("Die Datenbankdateien in " + folder + " sind geöffnet von " + who +
                  ": die Programme beenden (auch ihren Dienst, der sie sonst neu startet) und erneut kopieren; "
                  "nichts kopiert");
  }
  for (DatabaseId id : kDatabases) {
    Side& s = Source(id);
    s.params.engine = db::Engine::SQLite;
    s.params.folder = folder;
    s.params.database = prefix + DatabaseBaseName(id);
    s.params.timeoutMs = kSourceLockWaitMs;
    s.params.createIfMissing = false;
    s.session = std::make_unique<db::Session>(s.params);
    s.db = &s.session->OpenDatabase(s.params.database);
    // A write transaction that only reads: no program writes the file while
    // the copy runs, and every table is read in the same state.
    try {
      s.db->StartTransaction();
    } catch (const db::DbError& e) {
      throw Refused("Die Datei " + SourceFile(id) +
                    " ist gesperrt: ein Programm schreibt gerade darin. Runwatch, Selfdesk und Wallboard beenden "
                    "und erneut kopieren; nichts kopiert (" + e.what() + ")");
    }
    CheckSourceSchema(id);
  }
}

// A source made by an older version lacks tables or columns: the copy would
// leave them empty on the target without a word.
void PlantCopy::CheckSourceSchema(DatabaseId id) {
  db::Database& d = *Source(id).db;
  for (const TableDef& t : Tables(id)) {
    std::string missing;
    if (!CatalogTableExists(d, t.name)) {
      missing = "Tabelle " + t.name + " fehlt";
    } else {
      const std::vector<std::string> columns = CatalogColumns(d, t.name);
      for (const FieldDef& f : t.fields) {
        bool found = false;
        for (const std::string& c : columns) found = found || EqualsIgnoreCase(c, f.name);
        if (!found) {
          missing = "Spalte " + t.name + "." + f.name + " fehlt";
          break;
        }
      }
    }
    if (!missing.empty()) {
      throw Refused("Die Datei " + SourceFile(id) + " hat nicht das Schema dieser Version (" + missing +
                    "): zuerst mit Embedded=1 kalvex-db create ausführen; nichts kopiert");
    }
  }
}

// Before the sources are locked: each target database connected within
// kTargetConnectMs, a missing one only noted. Nothing is made yet, so a run
// refused here leaves the target as it was.
void PlantCopy::ConnectTargets() {
  const std::string prefix = PrefixOf(targetIni_);
  for (DatabaseId id : kDatabases) {
    Side& s = Target(id);
    s.params = ParamsForMode(targetIni_, {}, id == DatabaseId::System, RegularLoginName);
    s.params.database = prefix + DatabaseBaseName(id);
    // The session time-out bounds the connect and the waits for another
    // session's lock; the statements carry kStatementMs each.
    s.params.timeoutMs = kTargetConnectMs;
    s.session = std::make_unique<db::Session>(s.params);
    const std::string server = s.params.host.empty() ? "am Socket " + s.params.socketDir
                                                     : s.params.host + ":" + std::to_string(s.params.port);
    try {
      s.db = &s.session->OpenDatabase(s.params.database);
      WriteEventLog("copy: connected to " + s.db->AliasName());
    } catch (const db::DbError& e) {
      if (e.Kind() == db::ErrorKind::UnknownDatabase) continue;  // made once the sources are locked
      throw Refused("Der PostgreSQL-Server " + server + " (Datenbank " + s.params.database +
                    ") antwortet nicht oder verweigert die Verbindung: " + e.what() +
                    "; nichts kopiert, die Quelle nicht gesperrt");
    }
  }
}

db::Database& PlantCopy::AnyTarget() {
  for (DatabaseId id : kDatabases)
    if (Target(id).db != nullptr) return *Target(id).db;
  // No target database exists yet: the server's maintenance database.
  Side& s = Target(DatabaseId::System);
  if (!maintenance_) {
    db::ConnectionParams p = s.params;
    p.database = "postgres";
    maintenance_ = std::make_unique<db::Session>(p);
    maintenanceDb_ = &maintenance_->OpenDatabase("postgres");
  }
  return *maintenanceDb_;
}

// What the copy will need of the role, asked before the sources are locked:
// to create a missing database, and to own those that exist (it switches
// their tables' triggers and marks the system database).
void PlantCopy::CheckTargetRights() {
  db::Database& any = AnyTarget();
  for (DatabaseId id : kDatabases) {
    db::Query q(any);
    q.SetTimeout(kTargetConnectMs);
    q.Add("SELECT (SELECT rolcreatedb OR rolsuper FROM pg_roles WHERE rolname = current_user) AS may_create, "
          "(SELECT pg_has_role(current_user, datdba, 'USAGE') FROM pg_database WHERE datname = :D) AS owns, "
          "current_user AS who");
    q.SetParam("D", TargetName(id));
    q.Open();
    const std::string who = q.FieldByName("who").AsString();
    if (Target(id).db == nullptr && !q.FieldByName("may_create").AsBool()) {
      throw Refused("Die Rolle " + who + " darf die Datenbank " + TargetName(id) +
                    " nicht anlegen (ihr fehlt CREATEDB): die Datenbank vorher anlegen lassen (OWNER " + who +
                    "); nichts kopiert");
    }
    if (Target(id).db != nullptr && !q.FieldByName("owns").AsBool()) {
      throw Refused("Die Zieldatenbank " + TargetName(id) + " gehört nicht der Rolle " + who +
                    ": ALTER DATABASE " + TargetName(id) + " OWNER TO " + who + "; nichts kopiert");
    }
  }
}

// A copy that ended between two commits left its mark on the system
// database; only emptying the target first finishes it.
void PlantCopy::RefuseHalfCopy() {
  if (options_.emptyTargetFirst) return;
  db::Query q(AnyTarget());
  q.SetTimeout(kTargetConnectMs);
  q.Add("SELECT shobj_description(oid, 'pg_database') AS mark FROM pg_database WHERE datname = :D");
  q.SetParam("D", TargetName(DatabaseId::System));
  q.Open();
  if (q.Eof() || q.FieldByName("mark").AsString() != kHalfCopyMark) return;
  throw Refused("Das Ziel hält eine halbe Kopie (ein früherer Lauf endete zwischen den Commits der drei "
                "Datenbanken): mit kalvex-db copy --ziel-leeren erneut kopieren; nichts kopiert");
}

void PlantCopy::CreateMissingTargets() {
  for (DatabaseId id : kDatabases) {
    Side& s = Target(id);
    if (s.db != nullptr) continue;
    s.db = &OpenOrCreate(*s.session, s.params, out_);
    WriteEventLog("copy: connected to " + s.db->AliasName());
  }
}

// Before anything is written: a row in any table the copy would fill, also
// one a program's start seeded, means the target is in use.
void PlantCopy::RefuseFilledTargets() {
  if (options_.emptyTargetFirst) return;
  for (DatabaseId id : kDatabases) {
    if (Target(id).db == nullptr) continue;
    db::Database& d = *Target(id).db;
    for (const TableDef& t : Tables(id)) {
      if (!CatalogTableExists(d, t.name) || !HasRows(d, t.name, TargetTimeout(id))) continue;
      throw Refused("Die Zieldatenbank " + d.AliasName() + " enthält schon Zeilen (Tabelle " + t.name +
                    "); nichts kopiert. Vor dem ersten Start der Programme auf PostgreSQL kopieren, oder mit "
                    "--ziel-leeren das Ziel vorher leeren lassen");
    }
  }
}

// The same schema pass as "create": missing tables made, changed ones
// restructured, and the internal log-in given its rights.
void PlantCopy::PrepareTargetTables() {
  for (const SchemaPart* part : PassOrder()) {
    const PassResult r = RunSchemaPassOnPart(*part, *Target(part->database).db, false);
    out_ << CreateSummary(*part, r) << "\n";
  }
  std::vector<std::pair<std::string, RoleRights>> rights;
  for (DatabaseId id : kDatabases) rights.emplace_back(Target(id).db->AliasName(), GrantInternalRoleRights(*Target(id).db));
  out_ << InternalRoleReport(rights) << "\n";
}

// The plain triggers only: a constraint trigger is a check, like the
// columns' checks, and stays on to refuse what it refuses (the schema makes
// none; an administrator's own is kept in force).
void PlantCopy::SwitchTriggers(DatabaseId id, bool on) {
  db::Database& d = *Target(id).db;
  db::Query q(d);
  q.SetTimeout(kStatementMs);
  q.Add("SELECT c.relname AS tab, t.tgname AS trig FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
        "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE NOT t.tgisinternal AND t.tgconstraint = 0 "
        "AND n.nspname = current_schema() ORDER BY 1, 2");
  q.Open();
  std::vector<std::pair<std::string, std::string>> triggers;
  for (; !q.Eof(); q.Next()) triggers.emplace_back(q.FieldByName("tab").AsString(), q.FieldByName("trig").AsString());
  for (const TableDef& t : Tables(id)) {
    for (const auto& [table, trigger] : triggers) {
      if (!EqualsIgnoreCase(table, t.name)) continue;
      d.ExecRaw("ALTER TABLE " + t.name + (on ? " ENABLE" : " DISABLE") + " TRIGGER \"" + trigger + "\"");
    }
  }
}

void PlantCopy::CopyTable(DatabaseId id, const TableDef& t) {
  db::Database& source = *Source(id).db;
  const int timeoutMs = TargetTimeout(id);
  TableFigures& figures = figures_.emplace_back();
  figures.database = Target(id).db->AliasName();
  figures.table = t.name;
  const std::int64_t todo = CountRows(source, t.name, timeoutMs);
  progress_.StartTable(figures.database, t.name, todo);
  TableChecksum sum(t, db::Engine::SQLite);
  const std::size_t keyAt = KeyPosition(t);
  std::int64_t largestKey = 0;
  try {
    db::CopyIn copy(*Target(id).db, t.name, SelectColumns(t, SqlDialect::PostgreSQL), timeoutMs);
    ReadInKeyOrder(source, t, timeoutMs, [&](std::vector<Value>& row) {
      sum.AddRow(row);
      largestKey = row[keyAt].AsInt64();
      ToFieldKinds(t, row);
      copy.Add(row);
      progress_.Rows(sum.Rows());
    });
    copy.Finish();
  } catch (const db::DbError& e) {
    // Which row a refusal met: the administrator mends it in the source.
    throw db::DbError(e.Kind(),
                      "Tabelle " + figures.database + "." + t.name + ", gelesen bis " + t.AutoIncField()->name + " " +
                          std::to_string(largestKey) + ": " + e.what(),
                      e.NativeCode(), e.SqlState(), e.EngineMessage());
  }
  figures.sourceRows = sum.Rows();
  figures.sourceSum = sum.Sum();
  progress_.EndTable(sum.Rows());
  SetSequence(id, t, std::max(largestKey, SqliteSequence(source, t.name, timeoutMs)));
}

void PlantCopy::SetSequence(DatabaseId id, const TableDef& t, std::int64_t largestKey) {
  db::Query q(*Target(id).db);
  q.SetTimeout(TargetTimeout(id));
  // An empty source table leaves the sequence at its start: 1 comes next.
  q.Add(largestKey > 0 ? "SELECT setval('" + SequenceName(t) + "', " + std::to_string(largestKey) + ", true) AS v"
                       : "SELECT setval('" + SequenceName(t) + "', 1, false) AS v");
  q.Open();
}

// The target read back inside the copy's transaction, table by table, in
// the order of the key as the source was read.
void PlantCopy::Verify(DatabaseId id, std::size_t firstFigures) {
  std::size_t n = firstFigures;
  for (const TableDef& t : Tables(id)) {
    TableFigures& figures = figures_[n++];
    TableChecksum sum(t, db::Engine::PostgreSQL);
    ReadInKeyOrder(*Target(id).db, t, TargetTimeout(id), [&](std::vector<Value>& row) { sum.AddRow(row); });
    figures.targetRows = sum.Rows();
    figures.targetSum = sum.Sum();
  }
}

void PlantCopy::CopyDatabase(DatabaseId id) {
  db::Database& target = *Target(id).db;
  copying_ = true;
  target.StartTransaction();
  if (options_.emptyTargetFirst) {
    std::vector<std::string> names;
    for (const TableDef& t : Tables(id)) names.push_back(t.name);
    target.ExecRaw("TRUNCATE " + JoinList(names));
  }
  SwitchTriggers(id, false);
  const std::size_t first = figures_.size();
  for (const TableDef& t : Tables(id)) CopyTable(id, t);
  // A deferred check (an administrator's constraint trigger or deferrable
  // constraint) runs now: its pending events would refuse the switch back,
  // and a row it refuses ends the run before any commit, with nothing kept.
  target.ExecRaw("SET CONSTRAINTS ALL IMMEDIATE");
  SwitchTriggers(id, true);
  progress_.EndDatabase();
  Verify(id, first);
}

void PlantCopy::PrintFigures() const {
  std::size_t width = 8;
  for (const TableFigures& f : figures_) width = std::max(width, f.database.size() + 1 + f.table.size());
  out_ << "\n" << std::left << std::setw(static_cast<int>(width)) << "Tabelle" << std::right << std::setw(12)
       << "Quelle" << std::setw(12) << "Ziel" << "  Prüfsumme Quelle  Prüfsumme Ziel    Ergebnis\n";
  for (const TableFigures& f : figures_) {
    out_ << std::left << std::setw(static_cast<int>(width)) << (f.database + "." + f.table) << std::right
         << std::setw(12) << f.sourceRows << std::setw(12) << f.targetRows << "  " << ChecksumText(f.sourceSum)
         << "  " << ChecksumText(f.targetSum) << "  " << (f.Equal() ? "gleich" : "ABWEICHUNG") << "\n";
  }
}

void PlantCopy::CommitAll() {
  std::vector<DatabaseId> committed;
  try {
    for (DatabaseId id : kDatabases) {
      db::Database& d = *Target(id).db;
      // The system database commits first and carries the mark: from here
      // on a run that ends early leaves a half copy unless it is taken back.
      if (id == DatabaseId::System) d.ExecRaw("COMMENT ON DATABASE " + d.AliasName() + " IS " + SqlText(kHalfCopyMark));
      d.Commit();
      committed.push_back(id);
      Target(id).committed = true;
      WriteEventLog("copy: " + d.AliasName() + " committed");
    }
    db::Database& sys = *Target(DatabaseId::System).db;
    sys.ExecRaw("COMMENT ON DATABASE " + sys.AliasName() + " IS NULL");
  } catch (const HalfCopy&) {
    throw;
  } catch (const std::exception& e) {
    if (committed.empty()) throw;
    if (committed.size() == 3) {
      throw HalfCopy(std::string("Alle drei Datenbanken übernommen, aber die Markierung der halben Kopie blieb (") +
                     e.what() + "): mit kalvex-db copy --ziel-leeren erneut kopieren");
    }
    TakeBackCommitted(committed);
    throw;
  }
}

// A failure between two commits: what was committed is emptied again and
// the mark cleared last, in the system database's own transaction, so the
// mark stays whenever the taking back fails.
void PlantCopy::TakeBackCommitted(const std::vector<DatabaseId>& committed) {
  std::string failed;
  for (auto it = committed.rbegin(); it != committed.rend(); ++it) {
    db::Database& d = *Target(*it).db;
    try {
      std::vector<std::string> names;
      for (const TableDef& t : Tables(*it)) names.push_back(t.name);
      d.StartTransaction();
      d.ExecRaw("TRUNCATE " + JoinList(names));
      if (*it == DatabaseId::System) d.ExecRaw("COMMENT ON DATABASE " + d.AliasName() + " IS NULL");
      d.Commit();
      out_ << "Datenbank " << d.AliasName() << " wieder geleert\n";
      WriteEventLog("copy: " + d.AliasName() + " emptied again");
    } catch (const std::exception& e) {
      failed += (failed.empty() ? "" : ", ") + d.AliasName() + " (" + e.what() + ")";
      break;  // the mark is cleared last: it stays
    }
  }
  if (failed.empty()) return;
  throw HalfCopy("Die Kopie endete zwischen den Commits der drei Datenbanken und konnte nicht zurückgenommen werden: " +
                 failed + ". Das Ziel hält eine halbe Kopie: mit kalvex-db copy --ziel-leeren erneut kopieren");
}

void PlantCopy::RollBackAll() {
  for (Side* sides : {targets_, sources_}) {
    for (int i = 0; i < 3; ++i) {
      try {
        // One line for each target database that keeps nothing of this
        // run, whether its transaction had begun or not.
        if (sides == targets_ && copying_ && sides[i].db != nullptr && !sides[i].committed)
          WriteEventLog("copy: " + sides[i].db->AliasName() + " rolled back");
        if (sides[i].db != nullptr && sides[i].db->Connected() && sides[i].db->InTransaction()) sides[i].db->Rollback();
      } catch (const std::exception&) {
        // A lost server has rolled back by itself.
      }
    }
  }
}

int PlantCopy::Run() {
  const auto started = std::chrono::steady_clock::now();
  for (DatabaseId id : kDatabases) tables_[static_cast<int>(id)] = BuildDatabaseTables(id);
  try {
    ConnectTargets();
    CheckTargetRights();
    RefuseHalfCopy();
    RefuseFilledTargets();
    OpenSources();
    CreateMissingTargets();
    RefuseFilledTargets();  // again: a program may have written since
    PrepareTargetTables();
    for (DatabaseId id : kDatabases) CopyDatabase(id);
    PrintFigures();
    std::int64_t rows = 0;
    bool equal = true;
    for (const TableFigures& f : figures_) {
      rows += f.sourceRows;
      equal = equal && f.Equal();
    }
    if (!equal) {
      RollBackAll();
      out_ << "Die Kopie weicht von der Quelle ab (ABWEICHUNG oben); nichts übernommen, das Ziel ist wie zuvor\n";
      WriteEventLog("copy failed: the copy differs from the source, nothing kept");
      return 1;
    }
    ThrowIfStopped();
    CommitAll();
    RollBackAll();  // the sources' locks
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::ostringstream done;
    done << "Kopiert und geprüft: " << figures_.size() << " Tabellen, " << rows << " Zeilen in " << std::fixed
         << std::setprecision(1) << seconds << " s";
    out_ << done.str() << "\n";
    WriteEventLog("copy: " + std::to_string(figures_.size()) + " tables, " + std::to_string(rows) +
                  " rows copied and verified");
    return 0;
  } catch (...) {
    progress_.Abandon();
    RollBackAll();
    throw;
  }
}

}  // namespace

std::optional<PlantCopyOptions> ParseCopyArguments(const std::vector<std::string>& args) {
  PlantCopyOptions o;
  bool empty = false, source = false, target = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--ziel-leeren" && !empty) {
      o.emptyTargetFirst = empty = true;
    } else if (a.rfind("--quelle=", 0) == 0 && a.size() > 9 && !source) {
      o.sourceFolder = a.substr(9);
      source = true;
    } else if (a.rfind("--ziel=", 0) == 0 && a.size() > 7 && !target) {
      o.targetIni = a.substr(7);
      target = true;
    } else {
      return std::nullopt;
    }
  }
  return o;
}

void StopPlantCopy(int signal) {
  stopSignal.store(signal);
  // A wait on the server under way ends now, as a lost connection; the
  // copy sees the stop at once after it, or between two chunks of rows.
  db::CutServerWaits();
}

int RunPlantCopy(const PlantCopyOptions& options, std::ostream& out, std::ostream& err) {
  stopSignal.store(0);
  BaseIniSettings target = BaseIni;
  if (!options.targetIni.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(options.targetIni, ec)) {
      err << "Die INI-Datei " << options.targetIni << " von --ziel gibt es nicht\n";
      return 2;
    }
    try {
      target = ReadBaseIniFile(options.targetIni);
    } catch (const std::exception& e) {
      err << "Die INI-Datei " << options.targetIni << " kann nicht gelesen werden: " << e.what() << "\n";
      return 2;
    }
  }
  // The target is the server the INI file names, whatever its Embedded
  // switch still says: the plant switches over once the copy is done.
  target.Embedded = false;
  if (!target.Local && target.ConnectStr.empty()) {
    err << "Die INI-Datei " << (options.targetIni.empty() ? BaseIniPath() : options.targetIni)
        << " nennt keinen PostgreSQL-Server: ConnectStr (mit ServerPort und SecurePort) oder Local=1 eintragen\n";
    return 2;
  }
  PlantCopy copy(options, target, out);
  try {
    return copy.Run();
  } catch (const Refused& e) {
    // The tool's answer to the operator: the line says why, the exit code that nothing was copied.
    err << e.what() << "\n";
    WriteEventLog(std::string("copy refused: ") + e.what());
    return 1;
  } catch (const HalfCopy& e) {
    err << e.what() << "\n";
    WriteEventLog(std::string("copy failed between the commits, a half copy left: ") + e.what());
    return 1;
  } catch (const std::exception& e) {
    if (const int signal = stopSignal.load(); signal != 0) {
      err << "Kopie abgebrochen (" << (signal == SIGINT ? "SIGINT" : "SIGTERM")
          << "): nichts übernommen, das Ziel ist wie zuvor\n";
      WriteEventLog(std::string("copy stopped by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") + ", nothing kept");
      return 1;
    }
    if (const auto* dbError = dynamic_cast<const db::DbError*>(&e)) {
      err << "Datenbankfehler " << dbError->Code() << ": " << e.what() << "\n";
    } else {
      err << "Fehler: " << e.what() << "\n";
    }
    err << "Nichts übernommen: das Ziel hält keine Zeile dieser Kopie\n";
    WriteEventLog(std::string("copy failed, nothing kept: ") + e.what());
    return 1;
  }
}

}  // namespace kalvex::schema
