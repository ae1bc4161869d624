// The evaluation run of a batch with the calculation caches open: the
// per-employee rows come from one statement per table for the employees of
// the selection "##mitsel", and every employee's result is the one the run
// gives on its own, selected or not.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/attendance/evaluation_run.h"
#include "engine/attendance/rule_lists.h"
#include "model/access/run_prefetch.h"
#include "model/access/run_read_ahead.h"
#include "model/roster/mitprofil.h"
#include "model/tree/mit_selection.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/statement_clock.h"
#include "tests/engine/attendance/attendance_test_db.h"

namespace kalvex::testing {
namespace {

class RunPrefetchTest : public AttendanceDbTest {
 protected:
  // What a run of the employee gave, day by day, and what it cost.
  struct Outcome {
    std::string days;
    std::int64_t statements = 0;
  };

  Outcome Evaluate(const tMitarbeiter& m) {
    db::ResetThreadStatementClock();
    std::unique_ptr<tErgebnis_PZE> r;
    CalcErgebnisPZE(m, Range(D(5, 8, 2024), D(11, 8, 2024)), true, true, false, false, false, false, false, r);
    Outcome o;
    o.statements = db::ThreadStatementClock().statements;
    for (std::int32_t i = r->FirstIndex; i <= r->LastIndex; ++i) {
      const tErgebnis_Tag& d = r->Day(i);
      o.days += std::to_string(i) + ": net " + std::to_string(d.NetTime) + " target " + std::to_string(d.Target) +
                " error " + std::to_string(d.DayError) + " rule " + std::to_string(d.DayRuleNumber) + " sections " +
                std::to_string(d.Sections.Count()) + " lines " + std::to_string(d.Lines.Count()) + " absence " +
                std::to_string(d.AbsenceReason) + "\n";
      for (const tBewertungsEintrag& line : d.Lines) {
        o.days += "  " + line.WageType.Str() + " " + std::to_string(line.Range.Start.GetSeconds()) + "-" +
                  std::to_string(line.Range.End.GetSeconds()) + " account " + std::to_string(line.Account) + "\n";
      }
    }
    o.days += "accounts " + std::to_string(r->Employee.Zeitkonto[1].Saldo) + " " +
              std::to_string(r->Employee.Zeitkonto[1].PerLimO_Kto) + "\n";
    return o;
  }

  void Book(std::int32_t mit, int day, int hour, int minute, char art) {
    InsertClockBooking(Data(), mit, D(day, 8, 2024), hour, minute, art);
  }

  // 300 employees with bookings, absences and exception days that differ
  // from one employee to the next, selected in "##mitsel" in the reverse
  // order of their RecNos.
  std::vector<tMitarbeiter> VariedSelection() {
    const std::int32_t early = DayRule(1, T(6, 0), T(14, 0));
    const std::int32_t late = DayRule(2, T(10, 0), T(18, 30));
    const std::array<std::int32_t, 2> weeks = {WeekRule(10, {0, early, early, early, early, early, 0}),
                                              WeekRule(11, {0, late, late, late, late, early, 0})};
    const std::int32_t vacation = Insert("tbl_stamm_fehlgr", {{"Nummer", 1}, {"Bezeichnung", "Urlaub"}, {"Art", 0}});
    Insert("tbl_stamm_zkto", {{"Nummer", 1}, {"Bezeichnung", "Gleitzeit"}});
    std::vector<tMitarbeiter> employees;
    Exec("BEGIN");
    for (int i = 0; i < 300; ++i) {
      const tMitarbeiter m = Employee(D(1, 1, 2020), tObDate{}, {{"Nachname", "M" + std::to_string(i)}});
      employees.push_back(m);
      Insert("tbl_mit_profile", {{"MitID", m.RecNo}, {"Profil_Art", kProfilArtWochenregel},
                                 {"Profil_ID", weeks[static_cast<std::size_t>(i % 2)]}, {"Von", DateValue(1, 1, 2024)}});
      Insert("tbl_mit_zkto", {{"MitID", m.RecNo}, {"Nummer", 1}, {"InUse", true}, {"Saldo", 0.25 * i}});
      for (int day = 5; day <= 10; ++day) {
        if ((i + day) % 5 == 0) continue;  // a day without bookings
        Book(m.RecNo, day, 6 + i % 4, (i * 7 + day) % 60, 'K');
        Book(m.RecNo, day, 14 + i % 3, (i * 11 + day) % 60, 'G');
      }
      if (i % 10 == 3) {
        Insert("tbl_abwesenheit", {{"MitID", m.RecNo}, {"Von", DateValue(8, 8, 2024)}, {"Bis", DateValue(9, 8, 2024)},
                                   {"Art", vacation}, {"Tage", 2.0}});
      }
      if (i % 13 == 5) {
        Insert("tbl_ausnahme", {{"MitID", m.RecNo}, {"Art", 0}, {"Von", DateValue(7, 8, 2024)},
                                {"Bis", DateValue(7, 8, 2024)}, {"man_Art", 3}, {"man_Plan", late}});
      }
    }
    Exec("COMMIT");
    EXPECT_TRUE(OpenMitSelTable());
    // The sort order runs against the RecNos, as a selection by name would.
    for (std::size_t i = 0; i < employees.size(); ++i) {
      db::Query select(Data());
      select.SetSQL("INSERT INTO ##mitsel (RecNo, iSortOrder) VALUES (:r, :s)");
      select.SetParam("r", employees[i].RecNo).SetParam("s", static_cast<std::int32_t>(employees.size() - i));
      select.ExecSQL();
    }
    return employees;
  }

  // The days of the selected employees evaluated in the selection's order
  // with the calculation caches open, and the statements the runs sent.
  std::pair<std::vector<std::string>, std::int64_t> EvaluateSelection(const std::vector<tMitarbeiter>& employees) {
    OpenCalcCaches();
    std::vector<std::string> days;
    std::int64_t statements = 0;
    for (auto m = employees.rbegin(); m != employees.rend(); ++m) {
      const Outcome o = Evaluate(*m);
      days.push_back(o.days);
      statements += o.statements;
    }
    CloseCalcCaches();
    return {days, statements};
  }
};

TEST_P(RunPrefetchTest, SelectedEmployeesGetTheirOwnResultsFromFewerStatements) {
  const std::int32_t rule = DayRule(1, T(8, 0), T(16, 0));
  const std::int32_t week = WeekRule(10, {0, rule, rule, rule, rule, rule, 0});
  const std::int32_t vacation = Insert("tbl_stamm_fehlgr", {{"Nummer", 1}, {"Bezeichnung", "Urlaub"}, {"Art", 0}});
  Insert("tbl_stamm_zkto", {{"Nummer", 1}, {"Bezeichnung", "Gleitzeit"}});
  std::map<std::string, tMitarbeiter> employees;
  for (const char* name : {"Anna", "Bernd", "Clara"}) {
    const tMitarbeiter m = Employee(D(1, 1, 2020), tObDate{}, {{"Nachname", name}});
    employees[name] = m;
    Insert("tbl_mit_profile", {{"MitID", m.RecNo}, {"Profil_Art", kProfilArtWochenregel}, {"Profil_ID", week},
                               {"Von", DateValue(1, 1, 2024)}});
    Insert("tbl_mit_zkto", {{"MitID", m.RecNo}, {"Nummer", 1}, {"InUse", true}, {"Saldo", 1.5 * m.RecNo},
                            {"PerLimO_aktiv", true}, {"PerLimO", 10.0}});
  }
  // Different days for each, so that one employee's rows on another would show.
  Book(employees["Anna"].RecNo, 5, 7, 55, 'K');
  Book(employees["Anna"].RecNo, 5, 16, 10, 'G');
  Book(employees["Anna"].RecNo, 6, 8, 0, 'K');
  Book(employees["Anna"].RecNo, 6, 12, 0, 'G');
  Book(employees["Bernd"].RecNo, 7, 9, 0, 'K');
  Book(employees["Bernd"].RecNo, 7, 17, 30, 'G');
  Book(employees["Clara"].RecNo, 5, 6, 0, 'K');
  Book(employees["Clara"].RecNo, 5, 14, 0, 'G');
  Insert("tbl_abwesenheit", {{"MitID", employees["Bernd"].RecNo}, {"Von", DateValue(8, 8, 2024)},
                             {"Bis", DateValue(9, 8, 2024)}, {"Art", vacation}, {"Tage", 2.0}});
  Insert("tbl_ausnahme", {{"MitID", employees["Anna"].RecNo}, {"Art", 0}, {"Von", DateValue(9, 8, 2024)},
                          {"Bis", DateValue(9, 8, 2024)}, {"man_Art", 3}, {"man_Plan", rule}});

  std::map<std::string, Outcome> alone;
  for (const auto& [name, m] : employees) alone[name] = Evaluate(m);

  // Anna and Bernd selected, Clara not, as a recalculation selects them.
  ASSERT_TRUE(OpenMitSelTable());
  db::Query select(Data());
  select.SetSQL("INSERT INTO ##mitsel (RecNo, iSortOrder) VALUES (:a, 1); INSERT INTO ##mitsel (RecNo, iSortOrder) "
                "VALUES (:b, 2)");
  select.SetParam("a", employees["Anna"].RecNo).SetParam("b", employees["Bernd"].RecNo);
  select.ExecSQL();
  OpenCalcCaches();
  std::map<std::string, Outcome> batched;
  for (const char* name : {"Anna", "Bernd", "Clara"}) batched[name] = Evaluate(employees[name]);
  CloseCalcCaches();

  for (const auto& [name, m] : employees) {
    SCOPED_TRACE(name);
    EXPECT_EQ(batched[name].days, alone[name].days);
  }
  // Anna fetched the rows of both; Bernd reads only what is not per employee.
  EXPECT_LE(batched["Bernd"].statements + 5, alone["Bernd"].statements)
      << "alone " << alone["Bernd"].statements << ", batched " << batched["Bernd"].statements;
  // The results differ from each other, so a mix-up would have shown.
  EXPECT_NE(alone["Anna"].days, alone["Bernd"].days);
  EXPECT_NE(alone["Bernd"].days, alone["Clara"].days);
}

// A selection of 300 employees with bookings, absences and exception days
// that differ from one employee to the next: the results are the same
// whether the prefetch reads one employee, seven or all of them per chunk.
TEST_P(RunPrefetchTest, ChunksOfAnySizeGiveTheSameResults) {
  const std::vector<tMitarbeiter> employees = VariedSelection();
  const auto runAll = [&](std::size_t chunk) {
    SetRunPrefetchChunkSize(chunk);
    const auto outcome = EvaluateSelection(employees);
    SetRunPrefetchChunkSize(kRunPrefetchChunk);
    return outcome;
  };
  const auto [all, allStatements] = runAll(0);
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}}) {
    SCOPED_TRACE("chunk " + std::to_string(chunk));
    const auto [chunked, statements] = runAll(chunk);
    ASSERT_EQ(chunked.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(chunked[i], all[i]) << "employee " << i;
    EXPECT_GT(statements, allStatements);  // each chunk fetched for itself
  }
  // The employees' results differ, so a mix-up of rows would have shown.
  EXPECT_NE(all[0], all[1]);
  EXPECT_NE(all[3], all[13]);
}

// The next chunk, read on the reader thread while the chunk before is
// computed, gives every employee what the chunk read in place gives, from
// as many statements.
TEST_P(RunPrefetchTest, ChunksReadAheadGiveWhatChunksReadInPlaceGive) {
  const std::vector<tMitarbeiter> employees = VariedSelection();
  SetRunPrefetchChunkSize(7);
  SetRunPrefetchReadAhead(RunReadAhead::Never);
  ResetReadAheadTallies();
  const auto [inPlace, inPlaceStatements] = EvaluateSelection(employees);
  EXPECT_EQ(ReadAheadTallies().batchesTaken, 0);
  SetRunPrefetchReadAhead(RunReadAhead::Always);
  const auto [readAhead, readAheadStatements] = EvaluateSelection(employees);
  const ReadAheadTally tally = ReadAheadTallies();
  SetRunPrefetchReadAhead(RunReadAhead::ByEngine);
  SetRunPrefetchChunkSize(kRunPrefetchChunk);

  // 43 chunks: every one but the first came from the reader, bookings,
  // absences, exception days and profiles at least.
  EXPECT_GE(tally.batchesTaken, 42 * 4);
  ASSERT_EQ(readAhead.size(), inPlace.size());
  for (std::size_t i = 0; i < inPlace.size(); ++i) EXPECT_EQ(readAhead[i], inPlace[i]) << "employee " << i;
  // The reader's statements count as the run's. Not to the last: on
  // PostgreSQL the statement caches of two connections prepare and let go
  // of statements at other times; the reader's share is far above that.
  EXPECT_GT(tally.readerStatements, inPlaceStatements / 10);
  EXPECT_GE(readAheadStatements, inPlaceStatements * 97 / 100);
  EXPECT_LE(readAheadStatements, inPlaceStatements * 103 / 100);
}

// An error on the reader thread meets the run where it takes the chunk's
// batch, as the same error reading in place would: after a database error
// the employee's own statement decides (it answers where only the batch
// failed, fails where the table is gone); any other error reaches the
// caller as it is.
TEST_P(RunPrefetchTest, AnErrorOnTheReaderReachesTheRun) {
  std::vector<tMitarbeiter> staff;
  ASSERT_TRUE(OpenMitSelTable());
  for (int i = 0; i < 4; ++i) {
    staff.push_back(Employee(D(1, 1, 2020), tObDate{}, {{"Nachname", "M" + std::to_string(i)}}));
    for (int day : {i + 1, i + 10}) {
      Insert("tbl_abwesenheit", {{"MitID", staff.back().RecNo}, {"Von", DateValue(day, 8, 2024)},
                                 {"Bis", DateValue(day, 8, 2024)}});
    }
    db::Query select(Data());
    select.SetSQL("INSERT INTO ##mitsel (RecNo, iSortOrder) VALUES (:r, :s)");
    select.SetParam("r", staff.back().RecNo).SetParam("s", i);
    select.ExecSQL();
  }
  const auto absences = [&](const tMitarbeiter& m) {
    db::Query q(Data());
    q.SetSQL("SELECT * FROM tbl_abwesenheit WHERE MitID = :MitID ORDER BY Von, RecNo");
    q.SetParam("MitID", m.RecNo);
    OpenForEmployee(q, m.RecNo);
    std::vector<std::int32_t> seen;
    for (; !q.Eof(); q.Next()) seen.push_back(q.AsInt("RecNo"));
    return seen;
  };
  std::vector<std::vector<std::int32_t>> alone;
  for (const tMitarbeiter& m : staff) alone.push_back(absences(m));

  enum class Outcome { Answers, FailsWithTheDatabase, Throws };
  struct Case {
    const char* what;
    std::function<void(db::Database&)> onReader;
    Outcome outcome;
  };
  const std::vector<Case> cases = {
      {"the batch failed", [](db::Database&) { throw db::DbError(db::ErrorKind::Other, "the batch failed"); },
       Outcome::Answers},
      {"not a database error", [](db::Database&) { throw std::runtime_error("out of something"); },
       Outcome::Throws},
      {"the table is gone", [](db::Database& reader) { reader.ExecSQL("DROP TABLE tbl_abwesenheit"); },
       Outcome::FailsWithTheDatabase},  // the last: it drops the table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetRunPrefetchChunkSize(2);
    SetRunPrefetchReadAhead(RunReadAhead::Always);
    run_prefetch_detail::SetReadAheadHook([&c](db::Database& reader, std::size_t chunk) {
      if (chunk == 1) c.onReader(reader);
    });
    OpenRunPrefetch();
    // The first chunk is read in place and has the second read ahead.
    EXPECT_EQ(absences(staff[0]), alone[0]);
    EXPECT_EQ(absences(staff[1]), alone[1]);
    switch (c.outcome) {
      case Outcome::Answers:
        EXPECT_EQ(absences(staff[2]), alone[2]);
        EXPECT_EQ(absences(staff[3]), alone[3]);
        break;
      case Outcome::FailsWithTheDatabase: EXPECT_THROW(absences(staff[2]), db::DbError); break;
      case Outcome::Throws: EXPECT_THROW(absences(staff[2]), std::runtime_error); break;
    }
    CloseRunPrefetch();
    run_prefetch_detail::SetReadAheadHook({});
    SetRunPrefetchReadAhead(RunReadAhead::ByEngine);
    SetRunPrefetchChunkSize(kRunPrefetchChunk);
  }
}

// The reader of one run stays for the next on the same database on
// PostgreSQL (its session and statements warm); every run still reads what
// the tables hold when it reads them, and a session that the server ended
// between two runs is opened again.
TEST_P(RunPrefetchTest, EachRunReadsAheadWhatTheTablesHoldThen) {
  std::vector<tMitarbeiter> staff;
  ASSERT_TRUE(OpenMitSelTable());
  for (int i = 0; i < 4; ++i) {
    staff.push_back(Employee(D(1, 1, 2020), tObDate{}, {{"Nachname", "M" + std::to_string(i)}}));
    Insert("tbl_abwesenheit", {{"MitID", staff.back().RecNo}, {"Von", DateValue(i + 1, 8, 2024)},
                               {"Bis", DateValue(i + 1, 8, 2024)}});
    db::Query select(Data());
    select.SetSQL("INSERT INTO ##mitsel (RecNo, iSortOrder) VALUES (:r, :s)");
    select.SetParam("r", staff.back().RecNo).SetParam("s", i);
    select.ExecSQL();
  }
  const auto absences = [&](const tMitarbeiter& m) {
    db::Query q(Data());
    q.SetSQL("SELECT * FROM tbl_abwesenheit WHERE MitID = :MitID ORDER BY Von, RecNo");
    q.SetParam("MitID", m.RecNo);
    OpenForEmployee(q, m.RecNo);
    std::vector<std::int32_t> seen;
    for (; !q.Eof(); q.Next()) seen.push_back(q.AsInt("RecNo"));
    return seen;
  };
  std::string readerSession;  // the reader's server process, on PostgreSQL
  run_prefetch_detail::SetReadAheadHook([&](db::Database& reader, std::size_t) {
    if (!IsPg()) return;
    db::Query pid(reader);
    pid.SetSQL("SELECT pg_backend_pid() AS pid");
    pid.Open();
    readerSession = pid.AsString("pid");
  });
  SetRunPrefetchChunkSize(2);
  SetRunPrefetchReadAhead(RunReadAhead::Always);
  // The employees in the selection's order; the last two come from the
  // reader.
  const auto run = [&] {
    ResetReadAheadTallies();
    OpenRunPrefetch();
    std::vector<std::vector<std::int32_t>> seen;
    for (const tMitarbeiter& m : staff) seen.push_back(absences(m));
    CloseRunPrefetch();
    EXPECT_GE(ReadAheadTallies().batchesTaken, 1);
    return seen;
  };
  const auto first = run();
  const std::string firstSession = readerSession;
  for (const auto& own : first) EXPECT_EQ(own.size(), 1u);

  // A row written between the runs, for an employee of the chunk read ahead.
  const std::int32_t added = Insert("tbl_abwesenheit", {{"MitID", staff[3].RecNo}, {"Von", DateValue(20, 8, 2024)},
                                                        {"Bis", DateValue(20, 8, 2024)}});
  auto expected = first;
  expected[3].push_back(added);
  EXPECT_EQ(run(), expected);
  if (IsPg()) {
    EXPECT_EQ(readerSession, firstSession);  // the same session
    AdminExec("SELECT pg_terminate_backend(" + firstSession + ", 5000)");  // waits for it to end
    EXPECT_EQ(run(), expected);
    EXPECT_NE(readerSession, firstSession);

    // Left without work, the reader gives its session back; the next run
    // opens one again.
    run_prefetch_detail::SetReaderIdleClose(std::chrono::milliseconds(20));
    EXPECT_EQ(run(), expected);
    const std::string idleSession = readerSession;
    const auto sessionOpen = [&] {
      db::Query q(Data());
      q.SetSQL("SELECT count(*) AS n FROM pg_stat_activity WHERE pid = " + idleSession);
      q.Open();
      return q.AsInt("n") != 0;
    };
    for (int i = 0; i < 200 && sessionOpen(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(sessionOpen());
    run_prefetch_detail::SetReaderIdleClose(std::chrono::minutes(10));
    EXPECT_EQ(run(), expected);
    EXPECT_NE(readerSession, idleSession);
  }
  run_prefetch_detail::SetReadAheadHook({});
  SetRunPrefetchReadAhead(RunReadAhead::ByEngine);
  SetRunPrefetchChunkSize(kRunPrefetchChunk);
}

// A batch asks the engine for MitID order only when the employee's ORDER BY
// names plain columns, and orders each employee's rows itself; where the
// engines' own rules decide (texts, nulls) or the terms are more than
// names, the engine orders. Either way each employee gets the rows in the
// order its own statement gives.
TEST_P(RunPrefetchTest, BatchRowsComeInTheOrderOfTheEmployeesStatement) {
  const tMitarbeiter anna = Employee(D(1, 1, 2020), tObDate{}, {{"Nachname", "Anna"}});
  const tMitarbeiter bernd = Employee(D(1, 1, 2020), tObDate{}, {{"Nachname", "Bernd"}});
  // Later days first, ties on Von, mixed cases and nulls, so that neither
  // the row order on disk nor an index gives any of the orders below.
  const std::array<int, 6> days = {20, 12, 12, 5, 12, 1};
  const std::array<const char*, 6> comments = {"beta", "Alpha", "alpha", "", "Beta", "gamma"};
  for (const tMitarbeiter& m : {anna, bernd}) {
    for (std::size_t i = 0; i < days.size(); ++i) {
      Columns row = {{"MitID", m.RecNo}, {"Von", DateValue(days[i], 8, 2024)}, {"Bis", DateValue(days[i], 8, 2024)},
                     {"Kommentar", comments[i]}};
      if (i % 2 == 0) row.push_back({"Changed_On", Value::DateTime(45500.0 + static_cast<double>(i))});
      Insert("tbl_abwesenheit", row);
    }
  }
  ASSERT_TRUE(OpenMitSelTable());
  db::Query select(Data());
  select.SetSQL("INSERT INTO ##mitsel (RecNo, iSortOrder) VALUES (:a, 1); INSERT INTO ##mitsel (RecNo, iSortOrder) "
                "VALUES (:b, 2)");
  select.SetParam("a", anna.RecNo).SetParam("b", bernd.RecNo);
  select.ExecSQL();

  const auto recNos = [&](const std::string& order, const tMitarbeiter& m, bool batched) {
    db::Query q(Data());
    q.SetSQL("SELECT * FROM tbl_abwesenheit WHERE MitID = :MitID AND Von >= :From ORDER BY " + order);
    q.SetParam("MitID", m.RecNo).SetParam("From", DateValue(1, 8, 2024));
    if (batched) {
      OpenForEmployee(q, m.RecNo);
    } else {
      q.Open();
    }
    std::vector<std::int32_t> seen;
    for (; !q.Eof(); q.Next()) seen.push_back(q.AsInt("RecNo"));
    return seen;
  };
  for (const char* order : {"Von, RecNo", "Von ASC,Bis,RecNo", "Kommentar, RecNo", "Changed_On, RecNo",
                            "Von DESC, RecNo", "Tage * 2, RecNo"}) {
    SCOPED_TRACE(order);
    const std::vector<std::int32_t> annaAlone = recNos(order, anna, false);
    const std::vector<std::int32_t> berndAlone = recNos(order, bernd, false);
    OpenCalcCaches();
    const std::vector<std::int32_t> annaBatched = recNos(order, anna, true);
    db::ResetThreadStatementClock();
    const std::vector<std::int32_t> berndBatched = recNos(order, bernd, true);
    EXPECT_EQ(db::ThreadStatementClock().statements, 0);  // Bernd's rows came with Anna's
    CloseCalcCaches();
    ASSERT_EQ(annaAlone.size(), days.size());
    EXPECT_EQ(annaBatched, annaAlone);
    EXPECT_EQ(berndBatched, berndAlone);
  }
}

// A master table read by one key column while the prefetch is open: every
// key answers the rows the statement gives on the database, in its order,
// from one statement for the whole table; texts of another form and errors
// take the database's road.
TEST_P(RunPrefetchTest, MasterRowsByKeyAnswerWhatTheDatabaseAnswers) {
  // Entries of two profiles with Typ values that the statements' order sorts
  // against the RecNos, one without a profile.
  for (const auto& [profID, typ] : std::vector<std::pair<std::int32_t, int>>{
           {7, 1}, {7, 3}, {8, 2}, {7, 2}, {8, 1}, {9, 5}, {7, 3}}) {
    Insert("tbl_zeitprof_entry", {{"ProfID", profID}, {"Typ", typ}, {"Bezeichnung", "E"}});
  }
  Insert("tbl_zeitprof_entry", {{"Typ", 4}, {"Bezeichnung", "ohne Profil"}});
  const auto read = [&](const std::string& sql, const std::map<std::string, Value>& params, const char* key) {
    db::Query q(Data());
    q.SetSQL(sql);
    for (const auto& [name, value] : params) q.SetParam(name, value);
    OpenMasterRowsByKey(q, key);
    std::vector<std::int32_t> recNos;
    for (; !q.Eof(); q.Next()) recNos.push_back(q.AsInt("RecNo"));
    return recNos;
  };
  struct Case {
    const char* what;
    std::string sql;
    std::map<std::string, Value> params;
    const char* key;
    bool sends;  // whether the ask sends statements with the prefetch open (in the order of the cases)
  };
  const std::string byProfile = "SELECT RecNo,Typ FROM tbl_zeitprof_entry WHERE ProfID = :ProfID";
  const std::vector<Case> cases = {
      {"ordered", byProfile + " ORDER BY Typ DESC,RecNo", {{"ProfID", Value(7)}}, "ProfID", true},
      {"another key of the same text", byProfile + " ORDER BY Typ DESC,RecNo", {{"ProfID", Value(8)}}, "ProfID",
       false},
      {"no row", byProfile + " ORDER BY Typ DESC,RecNo", {{"ProfID", Value(42)}}, "ProfID", false},
      {"no order", byProfile, {{"ProfID", Value(9)}}, "ProfID", true},
      {"a text key", byProfile, {{"ProfID", Value("7")}}, "ProfID", true},
      {"another condition", byProfile + " AND Typ = :Typ", {{"ProfID", Value(7)}, {"Typ", Value(3)}}, "ProfID", true},
      {"another condition again", byProfile + " AND Typ = :Typ", {{"ProfID", Value(7)}, {"Typ", Value(1)}}, "ProfID",
       true},
      {"by RecNo", "SELECT * FROM tbl_zeitprof_entry WHERE RecNo = :RecNo", {{"RecNo", Value(3)}}, "RecNo", true},
      {"by RecNo again", "SELECT * FROM tbl_zeitprof_entry WHERE RecNo = :RecNo", {{"RecNo", Value(1)}}, "RecNo",
       false},
  };
  std::vector<std::vector<std::int32_t>> alone;
  for (const Case& c : cases) alone.push_back(read(c.sql, c.params, c.key));
  EXPECT_EQ(alone[0].size(), 4U);
  EXPECT_TRUE(alone[2].empty());

  OpenRunPrefetch();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    db::ResetThreadStatementClock();
    EXPECT_EQ(read(cases[i].sql, cases[i].params, cases[i].key), alone[i]);
    EXPECT_EQ(db::ThreadStatementClock().statements > 0, cases[i].sends);
  }
  // The rows are those of the first read until the prefetch is opened again,
  // as with the other master look-ups (another program's change).
  testing::Insert(OtherProgram(), "tbl_zeitprof_entry", {{"ProfID", 9}, {"Typ", 6}, {"Bezeichnung", "neu"}});
  EXPECT_EQ(read(byProfile, {{"ProfID", Value(9)}}, "ProfID"), alone[3]);
  CloseRunPrefetch();
  OpenRunPrefetch();
  EXPECT_EQ(read(byProfile, {{"ProfID", Value(9)}}, "ProfID").size(), 2U);

  // A table the statement cannot read fails each ask as on the database.
  const std::string missing = "SELECT * FROM tbl_no_such_table WHERE RecNo = :RecNo";
  EXPECT_THROW(read(missing, {{"RecNo", Value(1)}}, "RecNo"), db::DbError);
  EXPECT_THROW(read(missing, {{"RecNo", Value(2)}}, "RecNo"), db::DbError);
  CloseRunPrefetch();
}

KALVEX_INSTANTIATE_DB_TEST(RunPrefetchTest);

}  // namespace
}  // namespace kalvex::testing
