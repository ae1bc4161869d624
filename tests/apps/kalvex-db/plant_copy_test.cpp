// kalvex-db copy: an embedded plant (SQLite files made by "create") moved
// into the PostgreSQL test cluster.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include "apps/kalvex-db/schema_tool.h"
#include "platform/datetime.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/dialect.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "schema/catalog.h"
#include "schema/ddl.h"
#include "schema/parts.h"
#include "tests/support/pg_test_cluster.h"
#include "tests/support/test_rows.h"

extern char** environ;

namespace kalvex::schema {
namespace {

namespace fs = std::filesystem;

constexpr DatabaseId kAllDatabases[] = {DatabaseId::System, DatabaseId::Data, DatabaseId::Addon};

class PlantCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cluster_ = testing::FindPgTestCluster();
    if (!cluster_) GTEST_SKIP() << "no PostgreSQL test cluster";
    static int serial = 0;
    prefix_ = "cp" + std::to_string(::getpid()) + "_" + std::to_string(++serial) + "_";
    home_ = fs::temp_directory_path() / ("kalvex_copy_" + prefix_);
    fs::remove_all(home_);
    fs::create_directories(home_);
    ::setenv("KALVEX_HOME", home_.c_str(), 1);
    ::setenv("PGPASSFILE", cluster_->passFile.c_str(), 1);
    std::ofstream(home_ / "KALVEXBASE.INI") << "[Database]\nEmbedded=1\nUseLogging=1\nUseAliasPrefix=1\nAliasPrefix="
                                           << prefix_ << "\nConnectStr=" << cluster_->host
                                           << "\nServerPort=" << cluster_->port << "\nSecurePort=" << cluster_->port
                                           << "\n";
    ASSERT_EQ(Tool({"create"}), 0) << err_.str();
  }
  void TearDown() override {
    sources_.clear();
    CloseTargets();
    if (cluster_) {
      db::Session admin(testing::PgClusterParams(*cluster_, cluster_->adminUser));
      db::Database& pg = admin.OpenDatabase("postgres");
      for (DatabaseId id : kAllDatabases)
        pg.ExecRaw("DROP DATABASE IF EXISTS " + prefix_ + DatabaseBaseName(id) + " WITH (FORCE)");
    }
    ::unsetenv("KALVEX_HOME");
    ::unsetenv("PGPASSFILE");
    fs::remove_all(home_);
  }

  int Tool(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunSchemaTool(args, out_, err_);
  }
  int Copy(const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {"copy"};
    args.insert(args.end(), options.begin(), options.end());
    return Tool(args);
  }

  fs::path SourceFile(DatabaseId id) const {
    return home_ / "LocalData" / prefix_ / (prefix_ + DatabaseBaseName(id) + ".sqlite3");
  }
  db::Database& Source(DatabaseId id) {
    db::ConnectionParams p;
    p.engine = db::Engine::SQLite;
    p.folder = (home_ / "LocalData" / prefix_).string();
    return Open(sources_, p, id);
  }
  db::Database& Target(DatabaseId id) {
    db::Database*& open = openTargets_[static_cast<int>(id)];
    if (open == nullptr) open = &Open(targets_, testing::PgClusterParams(*cluster_, cluster_->user), id);
    return *open;
  }
  void CloseTargets() {
    targets_.clear();
    for (db::Database*& open : openTargets_) open = nullptr;
  }
  // Sessions stay open until the test ends; a copy needs none of them closed.
  db::Database& Open(std::vector<std::unique_ptr<db::Session>>& sessions, db::ConnectionParams p, DatabaseId id) {
    p.database = prefix_ + DatabaseBaseName(id);
    sessions.push_back(std::make_unique<db::Session>(p));
    return sessions.back()->OpenDatabase(p.database);
  }

  static std::int64_t Count(db::Database& d, const std::string& table) {
    db::Query q(d);
    q.Add("SELECT COUNT(*) AS n FROM " + table);
    q.Open();
    return q.AsInt64("n");
  }
  std::int64_t TargetRowsInAllTables() {
    std::int64_t rows = 0;
    for (DatabaseId id : kAllDatabases)
      for (const TableDef& t : BuildDatabaseTables(id)) rows += Count(Target(id), t.name);
    return rows;
  }
  // Tables of the target whose own triggers are switched off now.
  std::int64_t DisabledTriggers(DatabaseId id) {
    db::Query q(Target(id));
    q.Add("SELECT COUNT(*) AS n FROM pg_trigger WHERE NOT tgisinternal AND tgenabled = 'D'");
    q.Open();
    return q.AsInt64("n");
  }

  std::optional<testing::PgTestCluster> cluster_;
  std::string prefix_;
  fs::path home_;
  std::ostringstream out_, err_;
  std::vector<std::unique_ptr<db::Session>> sources_, targets_;
  db::Database* openTargets_[3] = {};
};

// Whether a table takes any number of rows whose other fields hold the
// neutral values testing::Insert gives: no unique index but its key's.
bool TakesLikeRows(const TableDef& t) {
  for (const IndexDef& x : t.indices)
    if (x.kind != IndexKind::AllowDups && !IsRealisedByPrimaryKey(t, x)) return false;
  return true;
}

// A field of a type whose value a writer keeps (no stamp that overwrites
// it), with its table and database; one in a table that takes like rows
// where there is one.
bool FindField(FieldType type, DatabaseId& id, TableDef& table, const FieldDef*& field) {
  for (const bool likeRowsOnly : {true, false}) {
    for (DatabaseId in : kAllDatabases) {
      for (const TableDef& t : BuildDatabaseTables(in)) {
        if (likeRowsOnly && !TakesLikeRows(t)) continue;
        for (const FieldDef& f : t.fields) {
          if (f.type != type || f.def.overwrite || f.type == FieldType::AutoInc) continue;
          if (IsTextType(type) && f.units < 40) continue;  // room for the test's text
          id = in;
          table = t;
          field = table.FindField(f.name);
          return true;
        }
      }
    }
  }
  return false;
}

std::string AllBytes() {
  std::string b;
  for (int i = 0; i < 256; ++i) b.push_back(static_cast<char>(i));
  return b;
}

// Whether the target's value is the one written into the source.
::testing::AssertionResult SameValue(FieldType type, const Value& written, const Value& read) {
  if (written.IsNull() || read.IsNull()) {
    return written.IsNull() == read.IsNull() ? ::testing::AssertionSuccess()
                                             : ::testing::AssertionFailure() << "NULL on one side only";
  }
  bool same = false;
  switch (type) {
    case FieldType::Boolean: same = written.AsBool() == read.AsBool(); break;
    case FieldType::Double: {
      const double a = written.AsDouble(), b = read.AsDouble();
      same = std::memcmp(&a, &b, sizeof a) == 0;
      break;
    }
    case FieldType::Date: case FieldType::Time: case FieldType::DateTime:
      same = DateTimeToMSecs(written.AsDateTime()) == DateTimeToMSecs(read.AsDateTime());
      break;
    case FieldType::ShortString: case FieldType::NullString: case FieldType::BlobMemo:
      same = written.AsString() == read.AsString();
      break;
    case FieldType::Blob: case FieldType::BlobGraphic: case FieldType::ByteArray: case FieldType::Guid:
      same = *written.BytesIf() == db::ColumnBytes(read, db::Engine::PostgreSQL);
      break;
    default: same = written.AsInt64() == read.AsInt64(); break;
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "written " << written.AsString() << ", read " << read.AsString();
}

TEST_F(PlantCopyTest, EveryColumnTypeNullsUmlautsAndBytesArriveAsWritten) {
  const std::string text = "Grüße aus Köln: Äpfel, Öl, Übermaß\t\\ \"ß\"";
  const struct {
    FieldType type;
    Value value;
  } cases[] = {
      {FieldType::Boolean, Value(true)},
      {FieldType::Byte, Value(std::int64_t{255})},
      {FieldType::Int8, Value(std::int64_t{-128})},
      {FieldType::Word16, Value(std::int64_t{65535})},
      {FieldType::Word32, Value(std::int64_t{4294967295})},
      {FieldType::Int32, Value(std::int64_t{-2147483648})},
      {FieldType::Int64, Value(std::int64_t{9223372036854775807})},
      {FieldType::Double, Value(0.1 + 0.2)},
      {FieldType::Date, Value::Date(EncodeDate(2024, 2, 29))},
      {FieldType::Time, Value::Time(1.0)},  // 24:00:00, the end of a day
      {FieldType::DateTime, Value::DateTime(EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 59, 999))},
      {FieldType::ShortString, Value(text)},
      {FieldType::NullString, Value(text)},
      {FieldType::BlobMemo, Value(text + "\r\nzweite Zeile\n\\N")},
      {FieldType::ByteArray, Value::Bytes(std::string("\0\xff\\\t\n", 5))},
      {FieldType::Blob, Value::Bytes(AllBytes())},
      {FieldType::BlobGraphic, Value::Bytes(AllBytes() + AllBytes())},
      {FieldType::Guid, Value::Bytes(std::string("\0\x01\\N\t\n\r\xff\xfe", 9) + std::string(7, 'x'))},
  };
  struct Written {
    DatabaseId id;
    TableDef table;
    const FieldDef* field;
    Value value;
    std::int32_t recNo;
    std::int32_t nullRecNo;  // the same field left NULL, where it may be
  };
  std::vector<Written> written;
  for (const auto& c : cases) {
    Written w{DatabaseId::Data, {}, nullptr, c.value, 0, 0};
    ASSERT_TRUE(FindField(c.type, w.id, w.table, w.field)) << FieldTypeName(c.type);
    db::Database& source = Source(w.id);
    w.recNo = testing::Insert(source, w.table.name, {{w.field->name, c.value}});
    if (!w.field->required && TakesLikeRows(w.table)) w.nullRecNo = testing::Insert(source, w.table.name, {{w.field->name, Value()}});
    written.push_back(std::move(w));
  }
  // A row revision and a stamp of the source's own, which the target's
  // triggers would set anew on insert.
  const std::int32_t employee = testing::Insert(Source(DatabaseId::Data), "tbl_mit", {{"Nachname", Value("Müller")}});
  Source(DatabaseId::Data).ExecSQL("UPDATE tbl_mit SET Vorname = 'Jörg' WHERE RecNo = " + std::to_string(employee));
  // A key given out and deleted again: the target's next key lies past it.
  const std::int32_t gone = testing::Insert(Source(DatabaseId::Data), "tbl_mit", {{"Nachname", Value("Weg")}});
  Source(DatabaseId::Data).ExecSQL("DELETE FROM tbl_mit WHERE RecNo = " + std::to_string(gone));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a stamp made now would differ

  ASSERT_EQ(Copy(), 0) << err_.str() << out_.str();
  EXPECT_NE(out_.str().find("Kopiert und geprüft: "), std::string::npos) << out_.str();
  EXPECT_EQ(out_.str().find("ABWEICHUNG"), std::string::npos) << out_.str();

  for (const Written& w : written) {
    SCOPED_TRACE(std::string(FieldTypeName(w.field->type)) + " " + w.table.name + "." + w.field->name);
    const auto read = [&](db::Database& d, std::int32_t recNo) {
      db::Query q(d);
      q.Add("SELECT " + ColumnSqlName(w.field->name, DialectOf(d)) + " AS v FROM " + w.table.name + " WHERE " +
            w.table.AutoIncField()->name + " = " + std::to_string(recNo));
      q.Open();
      EXPECT_FALSE(q.Eof());
      Value v = q.Eof() ? Value() : q.FieldByName("v");
      // As the source's rows are copied: a BLOB read from SQLite comes as text.
      if (const std::string* text = v.TextIf(); text && d.GetEngine() == db::Engine::SQLite && w.value.BytesIf())
        v = Value::Bytes(*text);
      return v;
    };
    EXPECT_TRUE(SameValue(w.field->type, w.value, read(Target(w.id), w.recNo)));
    // Left NULL: NULL, or the default the source's own trigger filled in.
    if (w.nullRecNo != 0) {
      EXPECT_TRUE(SameValue(w.field->type, read(Source(w.id), w.nullRecNo), read(Target(w.id), w.nullRecNo)));
    }
  }

  const auto stamps = [](db::Database& d, std::int32_t recNo) {
    db::Query q(d);
    q.Add("SELECT LockHelper, LastChangeTime FROM tbl_mit WHERE RecNo = " + std::to_string(recNo));
    q.Open();
    return std::pair{q.AsInt64("LockHelper"), DateTimeToMSecs(q.FieldByName("LastChangeTime").AsDateTime())};
  };
  EXPECT_EQ(stamps(Target(DatabaseId::Data), employee), stamps(Source(DatabaseId::Data), employee));
  EXPECT_EQ(stamps(Target(DatabaseId::Data), employee).first, 1);

  // The next insert takes a fresh key, and the triggers work again.
  EXPECT_EQ(DisabledTriggers(DatabaseId::Data), 0);
  const std::int32_t next = testing::Insert(Target(DatabaseId::Data), "tbl_mit", {{"Nachname", Value("Neu")}});
  EXPECT_EQ(next, gone + 1);
  EXPECT_EQ(stamps(Target(DatabaseId::Data), next).first, 0);

  // One event-log line per table.
  std::ifstream logFile(home_ / "LocalData" / prefix_ / "Temp" / "eventlog.log");
  const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("copy: " + prefix_ + "kalvex_data.tbl_zeit_pze 0 rows copied"), std::string::npos) << log;
}

TEST_F(PlantCopyTest, AFilledTargetIsRefusedNamingTheTableUnlessEmptyingIsAsked) {
  testing::Insert(Source(DatabaseId::System), "tbl_sys_devmanuf", {{"Bezeichnung", Value("Terminalwerk")}});
  ASSERT_EQ(Copy(), 0) << err_.str();
  testing::Insert(Source(DatabaseId::Data), "tbl_mit", {{"Nachname", Value("Später")}});

  EXPECT_EQ(Copy(), 1);
  EXPECT_NE(err_.str().find("Die Zieldatenbank " + prefix_ + "kalvex_sys enthält schon Zeilen (Tabelle "
                            "tbl_sys_devmanuf); nichts kopiert"),
            std::string::npos)
      << err_.str();
  EXPECT_EQ(Count(Target(DatabaseId::Data), "tbl_mit"), 0) << "nothing written";

  ASSERT_EQ(Copy({"--ziel-leeren"}), 0) << err_.str();
  EXPECT_EQ(Count(Target(DatabaseId::System), "tbl_sys_devmanuf"), 1);
  EXPECT_EQ(Count(Target(DatabaseId::Data), "tbl_mit"), 1);
  EXPECT_EQ(Tool({"copy", "--ziel-leeren", "--ziel-leeren"}), 2) << "an option twice is a wrong call";
}

// A row PostgreSQL cannot take, in the last database: the two before are
// copied already in their transactions when the run fails.
TEST_F(PlantCopyTest, AFailureInTheMiddleLeavesTheTargetEmptyAndASecondRunCompletes) {
  testing::Insert(Source(DatabaseId::Data), "tbl_mit", {{"Nachname", Value("Huber")}});
  // SQLite keeps a text with a zero byte, which no PostgreSQL text holds.
  Source(DatabaseId::Addon).ExecSQL(
      "INSERT INTO tbl_addsp_feiertage (Bezeichnung) VALUES (CAST(X'4F7300726E' AS TEXT))");
  EXPECT_EQ(Copy(), 1);
  EXPECT_NE(err_.str().find("Tabelle " + prefix_ + "kalvex_addon.tbl_addsp_feiertage, gelesen bis ID 1: "), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find("Nullzeichen"), std::string::npos) << err_.str();
  EXPECT_EQ(TargetRowsInAllTables(), 0);
  for (DatabaseId id : kAllDatabases) EXPECT_EQ(DisabledTriggers(id), 0);

  Source(DatabaseId::Addon).ExecSQL("UPDATE tbl_addsp_feiertage SET Bezeichnung = 'Ostern'");
  ASSERT_EQ(Copy(), 0) << err_.str();
  EXPECT_EQ(TargetRowsInAllTables(), 2);
}

std::int64_t ActiveCopies(db::Database& admin, const std::string& prefix, const std::string& table = "") {
  db::Query q(admin);
  q.Add("SELECT COUNT(*) AS n FROM pg_stat_activity WHERE datname LIKE :P AND query LIKE :Q");
  q.SetParam("P", prefix + "%");
  q.SetParam("Q", "COPY " + table + "%");
  q.Open();
  return q.AsInt64("n");
}

// The process killed while a table streams in: the server drops its
// transactions.
TEST_F(PlantCopyTest, ACopyKilledInTheMiddleLeavesTheTargetEmptyAndASecondRunCompletes) {
  for (int chunk = 0; chunk < 60; ++chunk) {
    std::vector<testing::Columns> bookings;
    for (int i = 0; i < 500; ++i)
      bookings.push_back({{"MitID", Value(std::int64_t{chunk + 1})}, {"Datum", Value::Date(EncodeDate(2024, 1, 1) + i)}});
    testing::InsertRows(Source(DatabaseId::Data), "tbl_zeit_pze", bookings);
  }
  sources_.clear();

  pid_t child = 0;
  const char* argv[] = {KALVEX_DB_PROGRAM, "copy", nullptr};
  posix_spawn_file_actions_t quiet;
  ::posix_spawn_file_actions_init(&quiet);
  ::posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const int spawned = ::posix_spawn(&child, KALVEX_DB_PROGRAM, &quiet, nullptr, const_cast<char**>(argv), environ);
  ::posix_spawn_file_actions_destroy(&quiet);
  ASSERT_EQ(spawned, 0);
  db::Session adminSession(testing::PgClusterParams(*cluster_, cluster_->adminUser));
  db::Database& admin = adminSession.OpenDatabase("postgres");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // In the largest table, when the system database is copied already.
  while (ActiveCopies(admin, prefix_, "tbl_zeit_pze") == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the copy ended before it was seen copying";
  // The server ends the backends of the dead connections by itself.
  while (ActiveCopies(admin, prefix_) > 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(TargetRowsInAllTables(), 0);
  for (DatabaseId id : kAllDatabases) EXPECT_EQ(DisabledTriggers(id), 0);
  CloseTargets();

  ASSERT_EQ(Copy(), 0) << err_.str();
  EXPECT_EQ(Count(Target(DatabaseId::Data), "tbl_zeit_pze"), 30000);
}

TEST_F(PlantCopyTest, ASourceThatAnotherProgramWritesIsRefusedNamingTheFile) {
  db::Database& data = Source(DatabaseId::Data);
  data.StartTransaction();
  testing::Insert(data, "tbl_mit", {{"Nachname", Value("Schreiber")}});
  EXPECT_EQ(Copy(), 1);
  EXPECT_NE(err_.str().find("Die Datei " + SourceFile(DatabaseId::Data).string() + " ist gesperrt"),
            std::string::npos)
      << err_.str();
  data.Rollback();
}

}  // namespace
}  // namespace kalvex::schema
