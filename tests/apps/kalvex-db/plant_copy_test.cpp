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
#include "tests/apps/kalvex-db/plant_copy_fixture.h"
#include "tests/support/test_rows.h"

extern char** environ;

namespace kalvex::schema {
namespace {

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

  // One event-log line per table read, one per database committed.
  const std::string log = EventLog();
  EXPECT_NE(log.find("copy: " + prefix_ + "kalvex_data.tbl_zeit_pze 0 rows read"), std::string::npos) << log;
  EXPECT_NE(log.find("copy: " + prefix_ + "kalvex_addon committed"), std::string::npos) << log;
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
  EXPECT_NE(err_.str().find("Nichts übernommen"), std::string::npos) << err_.str();
  EXPECT_EQ(TargetRowsInAllTables(), 0);
  for (DatabaseId id : kAllDatabases) EXPECT_EQ(DisabledTriggers(id), 0);
  // What was read is not taken for copied.
  const std::string log = EventLog();
  EXPECT_EQ(log.find("rows copied"), std::string::npos) << log;
  EXPECT_NE(log.find("copy: " + prefix_ + "kalvex_data rolled back"), std::string::npos) << log;

  Source(DatabaseId::Addon).ExecSQL("UPDATE tbl_addsp_feiertage SET Bezeichnung = 'Ostern'");
  ASSERT_EQ(Copy(), 0) << err_.str();
  EXPECT_EQ(TargetRowsInAllTables(), 2);
}

// The process killed while a table streams in: the server drops its
// transactions. Stopped by SIGINT or SIGTERM: the wait on the server is
// cut, and one line says that nothing was kept.
TEST_F(PlantCopyTest, ACopyKilledOrStoppedInTheMiddleLeavesTheTargetEmptyAndASecondRunCompletes) {
  for (int chunk = 0; chunk < 60; ++chunk) {
    std::vector<testing::Columns> bookings;
    for (int i = 0; i < 500; ++i)
      bookings.push_back({{"MitID", Value(std::int64_t{chunk + 1})}, {"Datum", Value::Date(EncodeDate(2024, 1, 1) + i)}});
    testing::InsertRows(Source(DatabaseId::Data), "tbl_zeit_pze", bookings);
  }
  sources_.clear();
  db::Session adminSession(testing::PgClusterParams(*cluster_, cluster_->adminUser));
  db::Database& admin = adminSession.OpenDatabase("postgres");
  const fs::path errFile = home_ / "copy.err";

  for (const int signal : {SIGKILL, SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    pid_t child = 0;
    const char* argv[] = {KALVEX_DB_PROGRAM, "copy", nullptr};
    posix_spawn_file_actions_t files;
    ::posix_spawn_file_actions_init(&files);
    ::posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int spawned = ::posix_spawn(&child, KALVEX_DB_PROGRAM, &files, nullptr, const_cast<char**>(argv), environ);
    ::posix_spawn_file_actions_destroy(&files);
    ASSERT_EQ(spawned, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // In the largest table, when the system database is copied already.
    while (ActiveCopies(admin, prefix_, "tbl_zeit_pze") == 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(child, signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::ifstream errText(errFile);
    const std::string err((std::istreambuf_iterator<char>(errText)), std::istreambuf_iterator<char>());
    if (signal == SIGKILL) {
      ASSERT_TRUE(WIFSIGNALED(status)) << "the copy ended before it was seen copying";
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << err;
      EXPECT_EQ(WEXITSTATUS(status), 1) << err;
      EXPECT_NE(err.find(std::string("Kopie abgebrochen (") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                         "): nichts übernommen, das Ziel ist wie zuvor\n"),
                std::string::npos)
          << err;
    }
    // The server ends the backends of the dead connections by itself.
    while (ActiveCopies(admin, prefix_) > 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(TargetRowsInAllTables(), 0);
    for (DatabaseId id : kAllDatabases) EXPECT_EQ(DisabledTriggers(id), 0);
    CloseTargets();
  }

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
