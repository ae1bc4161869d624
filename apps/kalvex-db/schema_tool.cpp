#include "apps/kalvex-db/schema_tool.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <iostream>
#include <optional>

#include "common/base/base_ini.h"
#include "common/base/event_log.h"
#include "common/base/program_start.h"
#include "common/data/datamodules.h"
#include "common/base/program_profile.h"
#include "connection/embedded_files_lock.h"
#include "connection/schema_pass.h"
#include "common/base/startvalues.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/session.h"
#include "platform/ini_file.h"
#include "platform/private_files.h"
#include "schema/drivers.h"
#include "apps/kalvex-db/internal_role_rights.h"
#include "apps/kalvex-db/plant_copy.h"

namespace kalvex::schema {

namespace {

std::string AliasPrefix() {
  return BaseIni.UseAliasPrefix && !BaseIni.AliasPrefix.empty() ? BaseIni.AliasPrefix : std::string();
}

// "mode remote, server db1:5432" and the like, as the programs log it.
std::string ModeText() {
  if (BaseIni.Embedded) return "mode embedded, folder " + StartValues.LocalDataDir;
  if (BaseIni.Local) return "mode local";
  return "mode remote, server " + BaseIni.ConnectStr + ":" + std::to_string(BaseIni.ServerPort);
}

const char* Usage() {
  return "Aufruf: kalvex-db create | pack | copy [--ziel-leeren] [--quelle=ORDNER] [--ziel=INI-DATEI]\n"
         "  create  legt fehlende Datenbanken und Tabellen an und baut geänderte Tabellen um\n"
         "  pack    packt die Tabellen der drei Datenbanken\n"
         "  copy    kopiert die drei eingebetteten Datenbanken (SQLite) mit allen Daten nach PostgreSQL\n"
         "          und prüft die Kopie; alles oder nichts. Quelle: die Dateien unter LocalData\n"
         "          (mit dem Alias-Präfix der INI-Datei) oder im Ordner von --quelle. Ziel: der\n"
         "          PostgreSQL-Server der Schlüssel ConnectStr, ServerPort und SecurePort (oder\n"
         "          Local=1) derselben KALVEXBASE.INI, auch solange dort noch Embedded=1 steht,\n"
         "          oder der einer zweiten INI-Datei von --ziel. Ein Ziel, das schon Zeilen\n"
         "          hält, wird abgelehnt; --ziel-leeren leert es vorher (in derselben Transaktion)\n"
         "  --help  zeigt diesen Text\n"
         "Die INI-Datei KALVEXBASE.INI liegt im Ordner der Umgebungsvariablen KALVEX_HOME.\n"
         "Exit-Code: 0 erledigt, 1 abgelehnt oder Datenbankfehler (bei copy: nichts übernommen, außer\n"
         "die Meldung nennt eine halbe Kopie), 2 falscher Aufruf oder INI-Datei\n";
}

// SIGINT and SIGTERM during a copy end it with nothing kept: a thread of its
// own waits for them while the copy runs, with the signals blocked on the
// copy's thread (and inherited blocked by every thread it starts).
class CopySignals {
 public:
  CopySignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &set_, &previous_);
    watcher_ = std::thread([this] {
      const timespec tick{0, 100 * 1000 * 1000};
      while (!done_.load()) {
        const int signal = ::sigtimedwait(&set_, nullptr, &tick);
        if (signal > 0) StopPlantCopy(signal);
      }
    });
  }
  ~CopySignals() {
    done_.store(true);
    watcher_.join();
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  CopySignals(const CopySignals&) = delete;
  CopySignals& operator=(const CopySignals&) = delete;

 private:
  sigset_t set_{};
  sigset_t previous_{};
  std::atomic<bool> done_{false};
  std::thread watcher_;
};

}  // namespace

// A missing PostgreSQL database is created through the maintenance database
// "postgres" of the same server, when the role may create databases.
void CreatePgDatabase(const db::ConnectionParams& params, std::ostream& out) {
  db::ConnectionParams admin = params;
  admin.database = "postgres";
  db::Session session(admin);
  db::Database& db = session.OpenDatabase("postgres");
  try {
    db.ExecRaw("CREATE DATABASE " + params.database);
  } catch (const db::DbError& e) {
    // The server's "permission denied to create database" names none.
    throw db::DbError(e.Kind(), "Datenbank " + params.database + " kann nicht angelegt werden: " + e.what(),
                      e.NativeCode(), e.SqlState(), e.EngineMessage());
  }
  out << "Datenbank " << params.database << " angelegt\n";
}

std::vector<const SchemaPart*> PassOrder() {
  std::vector<const SchemaPart*> parts = SystemSchemaParts();
  for (const SchemaPart* part : MainSchemaParts()) parts.push_back(part);
  return parts;
}

db::Database& OpenOrCreate(db::Session& session, const db::ConnectionParams& params, std::ostream& out) {
  if (params.engine == db::Engine::SQLite) {
    CreatePrivateFolders(params.folder);
    return session.OpenDatabase(params.database);
  }
  try {
    return session.OpenDatabase(params.database);
  } catch (const db::DbError& e) {
    if (e.Kind() != db::ErrorKind::UnknownDatabase) throw;
  }
  CreatePgDatabase(params, out);
  return session.OpenDatabase(params.database);
}

std::string CreateSummary(const SchemaPart& part, const PassResult& r) {
  return std::string(part.title) + ": " + std::to_string(GetBuiltTableCount(part)) + " von " +
         std::to_string(GetTableCount(part)) + " Tabellen definiert, " + std::to_string(r.created) + " angelegt, " +
         std::to_string(r.restructured) + " umgebaut, " + std::to_string(r.unchanged) + " unverändert";
}

namespace {

db::Database& OpenForTool(db::Session& session, DatabaseId id, std::ostream& out) {
  return OpenOrCreate(session, ToolParams(id), out);
}

ProgressFn ProgressLines(const char* part, std::ostream& out, const char* doneWord) {
  return [part, &out, doneWord](const std::string& table, const TaskStatus& status, bool&) {
    if (!status.finished) return;
    out << part << ": " << table << " " << doneWord;
    if (status.recordsRead > 0) out << " (" << status.recordsRead << " Datensätze)";
    out << "\n" << std::flush;
  };
}

// A database file's error names the file: SQLite's "file is not a
// database" or a refused write says which of the three only through us.
db::DbError NamingTheFile(const db::DbError& e, DatabaseId id) {
  const db::ConnectionParams params = ToolParams(id);
  if (params.engine != db::Engine::SQLite) return e;
  const std::string file = db::SqliteFilePath(params);
  if (std::string(e.what()).find(file) != std::string::npos) return e;
  return db::DbError(e.Kind(), file + ": " + e.what(), e.NativeCode(), e.SqlState(), e.EngineMessage());
}

int Run(const std::string& command, std::ostream& out) {
  struct Open {
    std::unique_ptr<db::Session> session;
    db::Database* db = nullptr;
  };
  Open open[3];
  // Packing rewrites the embedded files: no program may have them open.
  std::unique_ptr<ExclusiveEmbeddedFiles> files;
  if (command == "pack" && BaseIni.Embedded) {
    const std::string folder = db::ConnectionParams(ToolParams(DatabaseId::System)).folder;
    files = std::make_unique<ExclusiveEmbeddedFiles>(folder, "kalvex-db");
    if (!files->Taken()) {
      throw std::runtime_error("Die Datenbankdateien in " + folder + " sind geöffnet von " +
                               (files->Holders().empty() ? std::string("einem Programm") : HoldersText(files->Holders())) +
                               ": die Programme beenden und erneut packen");
    }
  }
  for (const SchemaPart* part : PassOrder()) try {
    Open& o = open[static_cast<int>(part->database)];
    if (!o.db) {
      o.session = std::make_unique<db::Session>(ToolParams(part->database));
      o.db = &OpenForTool(*o.session, part->database, out);
      WriteEventLog(command + ": connected (" + ModeText() + "): " + o.db->AliasName());
    }
    if (command == "create") {
      SchemaPassObserver observer;
      observer.progress = ProgressLines(part->title, out, "angelegt/umgebaut");
      const PassResult r = RunSchemaPassOnPart(*part, *o.db, false, observer);
      out << CreateSummary(*part, r) << "\n";
    } else {
      PackTables(*part, *o.db, ProgressLines(part->title, out, "gepackt"));
    }
  } catch (const db::DbError& e) {
    throw NamingTheFile(e, part->database);
  }
  if (command != "create") return 0;
  // The databases are usable by both log-ins of the programs once the tool
  // is done; the embedded engine knows no log-ins.
  std::vector<std::pair<std::string, RoleRights>> rights;
  for (Open& o : open) {
    if (o.db && o.db->GetEngine() == db::Engine::PostgreSQL) {
      rights.emplace_back(o.db->AliasName(), GrantInternalRoleRights(*o.db));
    }
  }
  if (!rights.empty()) out << InternalRoleReport(rights) << "\n";
  return 0;
}

}  // namespace

std::string ToolAlias(DatabaseId id) { return AliasPrefix() + DatabaseBaseName(id); }

db::ConnectionParams ToolParams(DatabaseId id) {
  // The programs' own mapping of the INI file's mode, so the tool makes the
  // databases exactly where the programs look for them.
  const std::string prefix = AliasPrefix();
  const std::string folder = prefix.empty() ? StartValues.LocalDataDir : JoinPath(StartValues.LocalDataDir, prefix);
  db::ConnectionParams p = ParamsForMode(BaseIni, folder, id == DatabaseId::System, RegularLoginName);
  p.database = ToolAlias(id);
  p.timeoutMs = 600000;
  p.createIfMissing = p.engine == db::Engine::SQLite;
  return p;
}

int RunSchemaTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << Usage();
    return 0;
  }
  const bool copy = !args.empty() && args[0] == "copy";
  std::optional<PlantCopyOptions> copyOptions;
  if (copy) copyOptions = ParseCopyArguments(args);
  if (copy ? !copyOptions : (args.size() != 1 || (args[0] != "create" && args[0] != "pack"))) {
    err << Usage();
    return 2;
  }
  // The copy's progress line rewrites itself only on a terminal.
  if (copy) copyOptions->progressLine = &out == &std::cout && ::isatty(STDOUT_FILENO) == 1;
  // The start's lines name the program, as the programs' do.
  struct Title {
    std::string saved = Profile.ApplicationTitle;
    Title() { Profile.ApplicationTitle = "kalvex-db"; }
    ~Title() { Profile.ApplicationTitle = saved; }
  } title;
  InitProcessStartValues();
  try {
    ReadBaseIni();
  } catch (const std::exception& e) {
    err << "Die INI-Datei " << BaseIniPath() << " kann nicht gelesen werden: " << e.what() << "\n";
    return 2;
  }
  if (!IsBaseIniPlausible()) {
    err << ImplausibleIniMessage() << "\n";
    return 2;
  }
  // The programs' event log, where an administrator looks for what
  // happened to the databases, also holds the tool's connects and failures.
  ApplicationName = "kalvex-db";
  std::error_code folderError;  // a folder that cannot be made costs the lines, not the run
  if (BaseIni.UseLogging && BaseIni.Embedded) CreatePrivateFolders(EventLogFolder(), folderError);
  SetEventLog(JoinPath(EventLogFolder(), kEventLogFileName), BaseIni.UseLogging);
  try {
    std::optional<CopySignals> signals;
    if (copy) signals.emplace();
    const int code = copy ? RunPlantCopy(*copyOptions, out, err) : Run(args[0], out);
    WriteEventLog(args[0] + (code == 0 ? std::string(": done") : ": ended with code " + std::to_string(code)));
    return code;
  } catch (const db::DbError& e) {
    // The tool's top level: the line and the exit code are all an operator's script sees.
    err << "Datenbankfehler " << e.Code() << ": " << e.what() << "\n";
    WriteEventLog(args[0] + " failed (" + ModeText() + "): " + e.what());
  } catch (const std::exception& e) {
    err << "Fehler: " << e.what() << "\n";
    WriteEventLog(args[0] + " failed (" + ModeText() + "): " + e.what());
  }
  return 1;
}

}  // namespace kalvex::schema
