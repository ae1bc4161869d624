// kalvex-db copy: moves a plant from the embedded engine to PostgreSQL with
// all its data.
//
// Source: the three SQLite files of the embedded mode (LocalData with the
// INI file's alias suffix, or a folder given), only read. The lock every
// program holds on the files while it has them open (embedded_files_lock.h)
// is taken exclusively: a program that has them open, idle or not, refuses
// the run, named with its process id, and no program opens them until the
// copy has ended. Each file is then held by a write transaction that only
// reads for the whole run, so the copy sees one state; when that lock
// cannot be had within a few seconds the run is refused, naming the file.
//
// Target: the PostgreSQL databases named by the server keys of the same INI
// file (its Embedded=1 set aside) or of a second one. Before the sources are
// locked each is connected (within a connect time-out of its own) and
// checked: the rights the copy needs, no half copy of an earlier run, no
// row in a table the copy fills; nothing is made then, so a refused run
// leaves the target as it was. Missing databases and tables are made only
// once the sources are locked, by the schema pass of "create" (with the
// internal log-in's rights), never copied: the schema tool's own catalogue
// stays the target's. Emptying a filled target first is asked for
// explicitly and happens inside the copy's transaction.
//
// One transaction per target database, all three committed only after every
// table is copied and verified, so a failure before the commits (a killed
// process, a lost server, a full disk, a difference found, SIGINT or
// SIGTERM) leaves no row on the target. The three commit one after the
// other: the first to commit sets a mark on the target's system database
// (its comment) and the mark is cleared after the last, so a run that ends
// between them, and cannot empty again what it committed, leaves a mark by
// which the next copy refuses the target and asks for --ziel-leeren. Inside
// the transactions the rows go in with COPY in the order of their key, with
// the tables' own plain triggers switched off: the stamps, row revisions,
// defaults and cascades the triggers would apply are part of the data
// copied. Being part of the transaction, the switch is undone with
// everything else when the run fails; the checks of the columns and
// constraint triggers stay on and refuse a row the schema does not allow.
// The identity sequences are then set past the largest key the source ever
// gave out, so the next insert on PostgreSQL gets a fresh RecNo.
//
// Verification: rows and a checksum of each table's content in a canonical
// form (table_checksum.h), of the source as it is copied and of the target
// read back in the same transaction, printed as a table; any difference ends
// the run with code 1 and nothing kept.
//
// Progress: on a terminal one progress line (database, table, rows done of
// rows to do); otherwise a line per table; in the event log a line per table
// read and one per database committed or rolled back.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kalvex::schema {

struct PlantCopyOptions {
  bool emptyTargetFirst = false;  // --ziel-leeren
  std::string sourceFolder;       // --quelle=ORDNER; empty: LocalData with the alias suffix
  std::string targetIni;          // --ziel=INI-DATEI; empty: the server keys of KALVEXBASE.INI
  bool progressLine = false;      // output is a terminal
};

// The options of "copy" and its arguments (args[0] is "copy"); nullopt on an
// unknown or repeated option.
std::optional<PlantCopyOptions> ParseCopyArguments(const std::vector<std::string>& args);

// The copy, once the start values and KALVEXBASE.INI are loaded. Answers the
// exit code: 0 copied and verified, 1 refused or failed (the target as it
// was, or a half copy the line names), 2 a target INI file that is missing
// or names no PostgreSQL server.
int RunPlantCopy(const PlantCopyOptions& options, std::ostream& out, std::ostream& err);

// Asks a running copy to end with nothing kept (SIGINT, SIGTERM): its wait
// on the server is cut. Any thread.
void StopPlantCopy(int signal);

}  // namespace kalvex::schema
