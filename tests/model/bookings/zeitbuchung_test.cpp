// Clock and production bookings: the readers, their order, the closed-order
// filter and the field binding, on both engines.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/base/global_state.h"
#include "model/access/run_prefetch.h"
#include "model/bookings/zeitbuchung.h"
#include "model/bookings/zeitbuchung_io.h"
#include "model/tree/mit_selection.h"
#include "platform/datetime.h"
#include "platform/db/query.h"
#include "tests/model/bookings/bookings_test_db.h"

namespace kalvex::testing {
namespace {

// Checks the booking readers against literal expectations on rows that are in the database before
// a test body starts. The two plain tests touch only in-memory helpers; the parameterised ones ask
// for one employee's bookings and turn rows into records by column name, through bound fields or
// by RecNo. The field binding and the run prefetch live outside the query and record objects, so
// the order of calls matters: bind before reading from fields, and fill the selection before
// opening the prefetch. The last test adds rows of its own and compares prefetched reads with
// plain ones.
TEST(ZeitbuchungRecords, LinesOfTheMemoSplitAtEveryKindOfLineBreak) {
  // "\r\n" counts as one break, so no empty line appears between a and b; a lone "\r" splits as
  // well.
  EXPECT_EQ(TextToLines("a\r\nb\nc\rd"), (TextLines{"a", "b", "c", "d"}));
  // A break at the end closes the last line instead of opening an empty one, whereas each leading
  // break in the next case yields an empty line.
  EXPECT_EQ(TextToLines("eins\n"), (TextLines{"eins"}));
  EXPECT_EQ(TextToLines("\n\nx"), (TextLines{"", "", "x"}));
  EXPECT_TRUE(TextToLines("").empty());
  EXPECT_EQ(LinesToText({"Zeile 1", "Zeile 2"}), "Zeile 1\nZeile 2");
}

TEST(ZeitbuchungRecords, DateTimeJoinsDateAndTimeOfDay) {
  tZeitbuchung_BDE b;
  b.Datum = D(12, 8, 2024);
  b.Zeit = T(18, 0);
  // 18:00 is 18/24 = 0.75 of a day. D takes day, month, year, while EncodeDate takes year, month,
  // day.
  EXPECT_DOUBLE_EQ(b.GetDateTime(), EncodeDate(2024, 8, 12) + 0.75);
  b.Clear();
  EXPECT_TRUE(b.Datum.IsNull());
  EXPECT_TRUE(b.Beschreibung.empty());
}

class ZeitbuchungTest : public BookingsDbTest {};

TEST_P(ZeitbuchungTest, FirstKommenOfTheDay) {
  // 01:02:03 is a marker: a hit must overwrite it with 07:58, and a miss must leave it standing.
  tObTime zeit = T(1, 2, 3);
  EXPECT_TRUE(GetFirstKommenByDate(emp::KommenGehen, D(12, 8, 2024), zeit));
  EXPECT_EQ(zeit, T(7, 58));
  // 13.08.: only a go and a go with leave reason 5.
  zeit = T(1, 2, 3);
  EXPECT_FALSE(GetFirstKommenByDate(emp::KommenGehen, D(13, 8, 2024), zeit));
  EXPECT_EQ(zeit, T(1, 2, 3));
  EXPECT_FALSE(GetFirstKommenByDate(0, D(12, 8, 2024), zeit));
}

TEST_P(ZeitbuchungTest, ClockBookingIsReadWholeWithItsAccountNumber) {
  std::unique_ptr<db::Query> q;
  // Both ends of the range are inclusive, so the same day twice still finds that day's two
  // bookings.
  tObDateRange day{D(12, 8, 2024), D(12, 8, 2024)};
  ASSERT_TRUE(OpenZeitbuchungenPZE(emp::KommenGehen, day, q));
  ASSERT_EQ(q->RecordCount(), 2u);
  tZeitbuchung_PZE b;
  ASSERT_TRUE(ReadZeitbuchungPZEFromDataSet(*q, b));  // the earlier booking first
  EXPECT_EQ(b.MitID, emp::KommenGehen);
  EXPECT_EQ(b.AusweisNr, kGrosseAusweisNr + emp::KommenGehen);  // beyond 32 bits
  EXPECT_EQ(b.Datum, D(12, 8, 2024));
  EXPECT_EQ(b.Zeit, T(7, 58));
  EXPECT_EQ(b.Art, kBuchungKommen);
  EXPECT_EQ(b.Herkunft, 14);
  EXPECT_EQ(b.Org_Zeit, T(7, 58));
  EXPECT_EQ(b.Sonder_Kto, 3);  // the account's number, not its RecNo
  EXPECT_TRUE(b.Gen_Uhrzeit.IsZero());

  tZeitbuchung_PZE byRecNo;
  // Reading from the data set does not move the cursor, so q still stands on the row behind b and
  // its RecNo must lead to an equal record.
  EXPECT_TRUE(ReadZeitbuchungPZE(byRecNo, q->AsInt("RecNo")));
  EXPECT_EQ(byRecNo, b);
  EXPECT_FALSE(ReadZeitbuchungPZE(byRecNo, 0));
  EXPECT_FALSE(ReadZeitbuchungPZE(byRecNo, 999999));

  // q still holds the query opened above; a refused open has to reset it, so the caller cannot go
  // on reading the earlier employee's rows.
  EXPECT_FALSE(OpenZeitbuchungenPZE(0, day, q));
  EXPECT_EQ(q, nullptr);
}

TEST_P(ZeitbuchungTest, NeighboursOfAMoment) {
  // datum and zeit count only where found is true; the cases without a neighbour leave them
  // default.
  struct Case {
    const char* what;
    bool previous;
    TDateTime moment;
    bool found;
    tObDate datum;
    tObTime zeit;
  };
  // A TDateTime counts in days, so mo + 0.5 is noon on 12.08. and mo + 1 is midnight at the start
  // of 13.08.
  const TDateTime mo = EncodeDate(2024, 8, 12);
  // The moment itself is excluded on both sides: before 12:00 gives 08:00 although a booking lies
  // at 12:00, and before 08:00 gives nothing. The search also crosses midnight, from 12:00 on
  // 12.08. to 07:30 on 13.08.
  const Case cases[] = {
      {"before 12:00", true, mo + 0.5, true, D(12, 8, 2024), T(8, 0)},
      {"before 08:00", true, mo + EncodeTime(8, 0, 0, 0), false, {}, {}},
      {"after 08:00", false, mo + EncodeTime(8, 0, 0, 0), true, D(12, 8, 2024), T(12, 0)},
      {"after 12:00: a later day", false, mo + 0.5, true, D(13, 8, 2024), T(7, 30)},
      {"before the next day", true, mo + 1, true, D(12, 8, 2024), T(12, 0)},
      {"after the last", false, mo + 2 + EncodeTime(10, 0, 0, 0), false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tZeitbuchung_BDE b;
    const bool found = c.previous ? GetPrevZeitbuchungBDE(emp::Produktion, b, c.moment)
                                  : GetNextZeitbuchungBDE(emp::Produktion, b, c.moment);
    ASSERT_EQ(found, c.found);
    if (!found) continue;
    EXPECT_EQ(b.Datum, c.datum);
    EXPECT_EQ(b.Zeit, c.zeit);
  }
  tZeitbuchung_BDE b;
  EXPECT_FALSE(GetNextZeitbuchungBDE(0, b, mo));
}

std::vector<std::int32_t> ProjIDs(db::Query& q) {
  std::vector<std::int32_t> ids;
  // Rewinds first, so the cursor may stand anywhere, and leaves it at the end; a caller that wants
  // the rows afterwards has to call First again.
  for (q.First(); !q.Eof(); q.Next()) ids.push_back(q.AsInt("ProjID"));
  return ids;
}

TEST_P(ZeitbuchungTest, ClosedAndMissingOrdersAreLeftOut) {
  const tObDateRange woche{D(12, 8, 2024), D(14, 8, 2024)};
  struct Case {
    const char* what;
    tObDateRange range;
    bool includeClosed;
    std::vector<std::int32_t> projIDs;  // in booking order
  };
  // The flag lifts the whole filter, not just the status check: with it, 999 and 0 come back too,
  // although no order node stands behind them. The single day shows the split by date: 102 and 999
  // belong to 13.08.
  const Case cases[] = {
      {"open orders only: status 8, a missing node and ProjID 0 drop", woche, false, {100, 102}},
      {"closed orders included", woche, true, {100, 101, 102, 999, 0}},
      {"one day", {D(13, 8, 2024), D(13, 8, 2024)}, true, {102, 999}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<db::Query> q;
    ASSERT_TRUE(OpenZeitbuchungenBDE(emp::Produktion, c.range, c.includeClosed, q));
    EXPECT_EQ(ProjIDs(*q), c.projIDs);
  }
  std::shared_ptr<db::Query> q;
  EXPECT_FALSE(OpenZeitbuchungenBDE(0, woche, true, q));
  EXPECT_EQ(q, nullptr);
}

TEST_P(ZeitbuchungTest, BoundFieldsReadWhatTheNamesRead) {
  std::shared_ptr<db::Query> q;
  ASSERT_TRUE(OpenZeitbuchungenBDE(emp::Produktion, {D(12, 8, 2024), D(14, 8, 2024)}, true, q));
  // Bound once, before the loop: the fields follow the cursor, so each Next changes what the bound
  // reader returns.
  ASSERT_TRUE(BindZeitbuchungBDEFields(q));
  int rows = 0;
  for (; !q->Eof(); q->Next(), ++rows) {
    tZeitbuchung_BDE byName;
    tZeitbuchung_BDE bound;
    ASSERT_TRUE(ReadZeitbuchungBDEFromDataSet(*q, byName));
    ASSERT_TRUE(ReadZeitbuchungBDEFromFields(bound));
    EXPECT_EQ(bound, byName);
  }
  // Guards against a loop that compares nothing; 5 is the number of bookings in these three days
  // with closed orders included.
  EXPECT_EQ(rows, 5);

  // The loop ended behind the last row, so the cursor must return to the first before the fields
  // are read again.
  q->First();
  tZeitbuchung_BDE b;
  ASSERT_TRUE(ReadZeitbuchungBDEFromFields(b));
  EXPECT_EQ(b.MitID, emp::Produktion);
  EXPECT_EQ(b.AusweisNr, kGrosseAusweisNr);
  EXPECT_EQ(b.Art, 'B');
  EXPECT_EQ(b.ProjID, 100);
  EXPECT_EQ(b.EbeneID, 4);
  EXPECT_EQ(b.Beschreibung, (TextLines{"Zeile 1", "Zeile 2"}));
  EXPECT_DOUBLE_EQ(b.QtyGood, 12.5);
  EXPECT_DOUBLE_EQ(b.QtyRedo, 0.25);
  EXPECT_TRUE(b.Changed);
  EXPECT_DOUBLE_EQ(b.Changed_On, EncodeDate(2024, 8, 20) + 0.5);
  EXPECT_EQ(b.Device_ID, 7);
  EXPECT_EQ(b.Status, 2);
  EXPECT_TRUE(b.Checked);

  tZeitbuchung_BDE byRecNo;
  // The RecNo has to be taken while the query is open, before the Close below.
  ASSERT_TRUE(ReadZeitbuchungBDE(byRecNo, q->AsInt("RecNo")));
  EXPECT_EQ(byRecNo, b);

  // Once its query is closed or gone, the binding answers false.
  q->Close();
  EXPECT_FALSE(ReadZeitbuchungBDEFromFields(b));
  // Reopened so that it is an open query that disappears with the reset, not the closed one
  // already checked.
  q->Open();
  q.reset();
  EXPECT_FALSE(ReadZeitbuchungBDEFromFields(b));
  // Clearing must also work when the bound query no longer exists, and the reader keeps answering
  // false afterwards.
  ClearZeitbuchungBDEFields();
  EXPECT_FALSE(ReadZeitbuchungBDEFromFields(b));
}

TEST_P(ZeitbuchungTest, CostCentresBothWaysOnlyWhileConnected) {
  EXPECT_EQ(GetKostenstelleRecNoByNummer("KST-4711"), 4711);
  EXPECT_EQ(GetKostenstelleRecNoByNummer("KST-0"), 0);
  EXPECT_EQ(GetKostenstelleRecNoByNummer(""), 0);
  // The old text shows that the out parameter is overwritten; it carries the same number as the
  // return value.
  std::string nummer = "alt";
  EXPECT_EQ(GetKostenstelleNummerByRecNo(4711, nummer), "KST-4711");
  EXPECT_EQ(nummer, "KST-4711");
  EXPECT_EQ(GetKostenstelleNummerByRecNo(4712), "");
  EXPECT_EQ(GetKostenstelleNummerByRecNo(0), "");
  // The rows are still there and only the global flag changes, so the two look-ups that succeeded
  // above now have to answer as if nothing were found.
  DBConnected = false;
  EXPECT_EQ(GetKostenstelleRecNoByNummer("KST-4711"), 0);
  EXPECT_EQ(GetKostenstelleNummerByRecNo(4711), "");
}

// Under a run's prefetch every selected employee reads the clock bookings
// it reads alone, in the readers' order, whatever order the rows lie in,
// however the selection is cut into chunks, read in place or ahead on the
// reader thread, and again in a second run of the thread (which reuses the
// record storage of the first).
TEST_P(ZeitbuchungTest, UnderARunsPrefetchEachEmployeeReadsTheBookingsItReadsAlone) {
  constexpr std::int32_t kVerteilt = 60;  // bookings on three days, written in no order
  InsertRow(Data(), "tbl_mit", {{"RecNo", kVerteilt}, {"Nachname", "Verteilt"}});
  // In booking order these are 14.08. 07:30 and 12:00, 15.08. 06:45, 09:00 G and 09:00 K, 16.08.
  // 08:00 and 16:00, which gives the indexes checked below.
  const struct {
    int day, hour, minute, art;
  } written[] = {{16, 16, 0, 'G'}, {14, 12, 0, 'G'}, {16, 8, 0, 'K'}, {14, 7, 30, 'K'}, {15, 9, 0, 'G'},
                 {15, 9, 0, 'K'},  {15, 6, 45, 'K'}};
  for (const auto& b : written) {
    const Value datum = DateValue(b.day, 8, 2024), zeit = TimeValue(b.hour, b.minute);
    InsertRow(Data(), "tbl_zeit_pze",
              {{"MitID", kVerteilt}, {"AusweisNr", 77}, {"MandNr", 1}, {"Datum", datum}, {"Zeit", zeit},
               {"Art", b.art}, {"Herkunft", 14}, {"Org_Datum", datum}, {"Org_Zeit", zeit}, {"Org_Art", b.art},
               {"Changed", false}, {"Sonder_Kto", 0}, {"Status", 0}});
  }
  // Bookings with an account, two at the same second, none at all.
  const std::vector<std::int32_t> selected = {emp::GleicheSekundeK, kVerteilt, emp::Urlaub, emp::KommenGehen,
                                              emp::GleicheSekundeG};
  const tObDateRange range{D(12, 8, 2024), D(18, 8, 2024)};
  const auto readAll = [&] {
    std::vector<std::vector<tZeitbuchung_PZE>> all;
    for (const std::int32_t mit : selected) {
      std::vector<tZeitbuchung_PZE> bookings;
      // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
      // lambda returns one. An employee without bookings still has to answer true, with an empty
      // list.
      EXPECT_TRUE(ReadZeitbuchungenPZE(mit, range, bookings));
      all.push_back(std::move(bookings));
    }
    return all;
  };
  // Read before a prefetch is opened, so this is the yardstick for the runs below. Its indexes are
  // the positions in selected: 1 is kVerteilt, 2 Urlaub, 3 KommenGehen.
  const std::vector<std::vector<tZeitbuchung_PZE>> alone = readAll();
  ASSERT_EQ(alone[1].size(), std::size(written));
  EXPECT_EQ(alone[1][0].Zeit, T(7, 30));  // 14.08. first
  EXPECT_EQ(alone[1][3].Art, 'G');        // of the two at 09:00 on 15.08. the one written first
  EXPECT_EQ(alone[3][0].Sonder_Kto, 3);
  EXPECT_TRUE(alone[2].empty());

  ASSERT_TRUE(OpenMitSelTable());
  for (std::size_t i = 0; i < selected.size(); ++i) {
    db::Query select(Data());
    // iSortOrder repeats the position in selected, so the selection has the same order in which
    // readAll asks for the employees.
    select.SetSQL("INSERT INTO ##mitsel (RecNo, iSortOrder) VALUES (:r, :s)");
    select.SetParam("r", selected[i]).SetParam("s", static_cast<std::int32_t>(i));
    select.ExecSQL();
  }
  // With five employees, size 1 gives five chunks and size 2 gives chunks of 2, 2 and 1, so the
  // last one is not full.
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{0}}) {
    for (const RunReadAhead readAhead : {RunReadAhead::Never, RunReadAhead::Always}) {
      SetRunPrefetchChunkSize(chunk);
      SetRunPrefetchReadAhead(readAhead);
      for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("chunk " + std::to_string(chunk) + (readAhead == RunReadAhead::Always ? ", read ahead" : "") +
                     ", run " + std::to_string(run));
        OpenRunPrefetch();
        EXPECT_EQ(readAll(), alone);
        CloseRunPrefetch();
      }
    }
  }
  // Both settings outlive the test body, so they are set again for whatever runs next in this
  // process.
  SetRunPrefetchChunkSize(kRunPrefetchChunk);
  SetRunPrefetchReadAhead(RunReadAhead::ByEngine);
}

KALVEX_INSTANTIATE_DB_TEST(ZeitbuchungTest);

}  // namespace
}  // namespace kalvex::testing
