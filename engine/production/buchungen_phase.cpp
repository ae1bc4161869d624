// "MA-BDE Zeiten suchen" and "RE-BDE Zeiten suchen": production bookings of
// the employees and bookings of the resources as order slices, each ended
// by the booking that follows it.
#include <exception>
#include <memory>
#include <vector>

#include "model/settings/settings_bde.h"
#include "engine/message_queue.h"
#include "engine/production/run_phases.h"
#include "model/bookings/zeitbuchung_io.h"
#include "model/tree/proj_lookups.h"
#include "platform/db/query.h"

namespace kalvex {

namespace {

// Longest run of an employee slice whose end is not known, in days as TDateTime counts them. It is
// only an outer bound: CutToAttendance later limits the slice to the attendance.
constexpr TDateTime kTwoDays = 2.0;

std::uint8_t ModusOf(char art) {
  switch (art) {
    case 'R':
      return kModusRuesten;
    case 'F':
      return kModusFertig;
    default:
      return kModusBearbeitung;
  }
}

// The bookings are read from seven days before the range, so that a slice
// begun before the range and reaching into it is found.
tObDateRange ReadRange(const tObDateRange& range) {
  tObDateRange r = range;
  r.From.SetDateTime(range.From.GetDateTime() - 7);
  return r;
}

// The position of the RecNo column, looked up once per query; -1 when the
// query has none.
int RecNoPosition(const db::Query& q) {
  for (int i = 0; i < q.FieldCount(); ++i) {
    const std::string& name = q.FieldName(i);
    // Setting bit 0x20 turns an ASCII capital into its small letter, so 'R' (0x52) becomes 'r'
    // (0x72) and the column is found in either spelling.
    if (name.size() == 5 && (name[0] | 0x20) == 'r' && (name[1] | 0x20) == 'e' && (name[2] | 0x20) == 'c' &&
        (name[3] | 0x20) == 'n' && (name[4] | 0x20) == 'o') {
      return i;
    }
  }
  return -1;
}

// A query without the column gives 0, and the slice then carries 0 as its BuchungID.
std::int32_t RecNoAt(const db::Query& q, int position) { return position < 0 ? 0 : VarAsIntDef(q.Field(position), 0); }

// One booking with its record number. The rows keep the order of the query, and the slice
// functions take a later index as a later booking.
template <class Booking>
struct Row {
  Booking booking;
  std::int32_t recNo = 0;
};

void TakeQuantities(tAA_MitRessProjZeit_Eintrag& slice, double good, double bad, double redo) {
  slice.Qty_Good = good;
  slice.Qty_Bad = bad;
  slice.Qty_Redo = redo;
}

// ---- employees ----

std::vector<Row<tZeitbuchung_BDE>> ReadMitBookings(std::int32_t mitID, const tObDateRange& range) {
  std::vector<Row<tZeitbuchung_BDE>> rows;
  std::shared_ptr<db::Query> q;
  if (!OpenZeitbuchungenBDE(mitID, ReadRange(range), true, q)) return rows;
  // ReadZeitbuchungBDEFromFields gets no query and works on the fields bound here, so binding
  // comes before the loop and the release only after the last row.
  if (!BindZeitbuchungBDEFields(q)) return rows;
  const int recNoPos = RecNoPosition(*q);
  rows.reserve(q->RecordCount());
  for (; !q->Eof(); q->Next()) {
    Row<tZeitbuchung_BDE> row;
    if (!ReadZeitbuchungBDEFromFields(row.booking)) continue;  // a row that does not read is passed over
    row.recNo = RecNoAt(*q, recNoPos);
    rows.push_back(std::move(row));
  }
  ClearZeitbuchungBDEFields();
  return rows;
}

// Builds the slice of booking k and looks ahead in rows for its end. The slice is still uncut and
// without rates; PhaseAuftragszeiten takes it from RohListe, fits it to the attendance and values
// it.
void MitSlice(tErgebnis_BDE& run, const std::vector<Row<tZeitbuchung_BDE>>& rows, std::size_t k) {
  const tGlobalSettings_BDE& s = GlobalSettings_BDE;
  const tZeitbuchung_BDE& b = rows[k].booking;
  const char art = static_cast<char>(b.Art);
  // Start and setup bookings from the seven extra days are kept, since their time may reach into
  // the range. A finish booking has no length, so one before the range is dropped.
  const bool take = art == 'A' || art == 'R' || (art == 'F' && s.Fertigbuchung && b.Datum.Compare(run.Zeitraum.From) != 1);
  if (!take || !AcceptBookingOrder(run, b)) return;
  // An order that carries on by itself gets no slice from its booking here; PhaseFortschreiben
  // creates its slices from the attendance instead.
  if (s.ChkAutoContinue && OrderAutoContinues(run, b.ProjID)) return;

  auto slice = std::make_unique<tAA_MitRessProjZeit_Eintrag>();
  slice->ID = b.MitID;
  slice->Von = b.GetDateTime();
  slice->Modus = ModusOf(art);
  slice->VonArt = art;
  slice->ProjID = b.ProjID;
  slice->BuchungID = rows[k].recNo;
  slice->Texte = b.Beschreibung;
  slice->Faktor_Zeit = 1.0;
  // Zero stands for not valued yet: CutToAttendance puts in the factor and rates of the attendance
  // slice each piece falls into.
  slice->Faktor_Wert = 0;
  if (run.ProjListe != nullptr) {
    slice->Soll_Qty = run.ProjListe->GetProjSollQty(b.ProjID);
    slice->h_Soll_Mit = run.ProjListe->GetProjSollMit(b.ProjID);
    slice->h_Soll_Ress = run.ProjListe->GetProjSollRess(b.ProjID);
  }
  slice->HasQty = true;
  TakeQuantities(*slice, b.QtyGood, b.QtyBad, b.QtyRedo);

  if (art == 'F') {
    slice->Bis = slice->Von;
    slice->BisArt = 'F';
  } else if (s.MehrMasch && run.ProjListe != nullptr && run.ProjListe->IsProjMehrMasch(b.ProjID)) {
    // Several machines at once: the slice runs to the next booking on the
    // same order, whatever the employee booked in between.
    std::size_t j = k + 1;
    while (j < rows.size() && rows[j].booking.ProjID != b.ProjID) ++j;
    if (j < rows.size()) {
      const tZeitbuchung_BDE& end = rows[j].booking;
      const char endArt = static_cast<char>(end.Art);
      // A booking that starts other work leaves one second free, so that the two slices do not
      // share a second: a start at 10:00:00 ends this one at 09:59:59. An 'E' or 'F' booking ends
      // it at exactly 10:00:00.
      slice->Bis = end.GetDateTime() - ((endArt == 'E' || endArt == 'F') ? 0 : kOneSecond);
      slice->CalcDauerSek();
      slice->BisArt = endArt;
      slice->EndByOther = true;
      // The quantities reported at the end replace those of the starting booking; they are not
      // added to them.
      if (endArt == 'E' && !IsFertigMode1()) TakeQuantities(*slice, end.QtyGood, end.QtyBad, end.QtyRedo);
    } else {
      slice->Bis = slice->Von + kTwoDays;
      // OpenEnd lets CutToAttendance pull the end back to the end of the day's attendance, so the
      // two days are not counted as work.
      slice->OpenEnd = true;
    }
  } else if (k + 1 >= rows.size()) {
    slice->Bis = slice->Von + kTwoDays;
    slice->OpenEnd = true;
  } else {
    const tZeitbuchung_BDE& next = rows[k + 1].booking;
    const char nextArt = static_cast<char>(next.Art);
    slice->Bis = next.GetDateTime() - kOneSecond;
    // A distant next booking says nothing about when the work ended. A start on Monday at 08:00
    // followed by a booking on Thursday runs to Wednesday 08:00 and stays open; followed by one on
    // Tuesday at 07:00, it ends on Tuesday at 06:59:59.
    if (next.Datum.Compare(b.Datum) != 0 && next.GetDateTime() > slice->Von + kTwoDays) {
      slice->Bis = slice->Von + kTwoDays;
      slice->OpenEnd = true;
    }
    if (next.ProjID == b.ProjID) {
      if (nextArt == 'E' || nextArt == 'F') {
        // The end kind matters later: for a slice ended by 'E' or 'F', CutToAttendance keeps the
        // slice's own provisional mark instead of taking that of the attendance.
        slice->BisArt = nextArt;
        if (nextArt == 'E' && !IsFertigMode1()) TakeQuantities(*slice, next.QtyGood, next.QtyBad, next.QtyRedo);
      }
    } else {
      // Work on another order ended this slice, which allows CutToAttendance to shorten it to the
      // end of the day's attendance if it reaches beyond that.
      slice->EndByOther = true;
    }
  }
  // The key is built last, once the start, end and kinds are final, because the list files the
  // slice under it.
  slice->MakeSortKey();
  run.RohListe.InsertOrFree(std::move(slice));
}

// ---- resources ----

std::vector<Row<tRessBuchung_BDE>> ReadRessBookings(std::int32_t ressID, const tObDateRange& range) {
  std::vector<Row<tRessBuchung_BDE>> rows;
  std::unique_ptr<db::Query> q;
  if (!OpenRessBuchungen(ressID, ReadRange(range), q)) return rows;
  const int recNoPos = RecNoPosition(*q);
  rows.reserve(q->RecordCount());
  for (; !q->Eof(); q->Next()) {
    Row<tRessBuchung_BDE> row;
    if (!ReadRessBuchungFromDataSet(*q, row.booking)) continue;
    row.recNo = RecNoAt(*q, recNoPos);
    rows.push_back(std::move(row));
  }
  return rows;
}

// The date gives whole days and the time a fraction of a day, so their sum is the moment of the
// booking.
TDateTime DateTimeOf(const tRessBuchung_BDE& b) { return b.Datum.GetDateTime() + b.Zeit.GetDateTime(); }

// A following booking that ends the work with its quantities.
bool EndsWithQuantities(char art) {
  return (art == 'E' && !IsFertigMode1()) || (art == 'F' && GlobalSettings_BDE.Fertigbuchung);
}

// A resource has no attendance to be cut to, so its slice goes straight into ErgListe. That is why
// the rates, the value factor, the duration and the plausibility limit are all settled here,
// unlike in MitSlice.
void RessSlice(tErgebnis_BDE& run, const tAA_Ress_Eintrag& ress, const std::vector<Row<tRessBuchung_BDE>>& rows,
               std::size_t k) {
  const tGlobalSettings_BDE& s = GlobalSettings_BDE;
  const tRessBuchung_BDE& b = rows[k].booking;
  const char art = static_cast<char>(b.Art);
  const bool take = art == 'A' || art == 'M' || art == 'R' || (art == 'F' && s.Fertigbuchung);
  if (!take || b.Datum.Compare(run.Zeitraum.From) == 1 || !AcceptRessBookingOrder(run, b)) return;

  auto slice = std::make_unique<tAA_MitRessProjZeit_Eintrag>();
  slice->ID = ress.RessID;
  slice->IsRess = true;
  slice->Von = DateTimeOf(b);
  slice->Modus = ModusOf(art);
  slice->VonArt = art;
  slice->ProjID = b.ProjID;
  slice->BuchungID = rows[k].recNo;
  slice->Faktor_Zeit = 1.0;
  slice->Satz_Mit = ress.Satz_Mit;
  slice->Satz_Gem = ress.Satz_Gem;
  slice->HasQty = true;
  TakeQuantities(*slice, b.QtyGood, b.QtyBad, b.QtyRedo);

  if (art == 'F') {
    slice->Bis = slice->Von;
    slice->BisArt = 'F';
  } else if (s.MultiJobRess && ress.MultiJob) {
    // Several orders at once: the slice runs to the next booking on its order.
    std::size_t j = k + 1;
    while (j < rows.size() && rows[j].booking.ProjID != b.ProjID) ++j;
    if (j < rows.size()) {
      const tRessBuchung_BDE& end = rows[j].booking;
      const char endArt = static_cast<char>(end.Art);
      if (EndsWithQuantities(endArt)) {
        slice->Bis = DateTimeOf(end);
        TakeQuantities(*slice, end.QtyGood, end.QtyBad, end.QtyRedo);
      } else {
        slice->Bis = DateTimeOf(end) - kOneSecond;
      }
      slice->CalcDauerSek();
      slice->LimitToPlausible(&ress);
      slice->BisArt = endArt;
    } else {
      // With no later booking on the order, the work counts as still going on at the run's
      // calculation time, and the slice is marked provisional.
      slice->Bis = run.CalcTime;
      slice->Provisory = true;
      slice->CalcDauerSek();
      slice->LimitToPlausible(&ress);
      slice->BisArt = 'H';
    }
  } else {
    // Without several orders at once, whatever is booked next on the resource ends the work, even
    // if it belongs to another order.
    const Row<tRessBuchung_BDE>* next = k + 1 < rows.size() ? &rows[k + 1] : nullptr;
    if (next == nullptr) {
      slice->Bis = run.CalcTime;
      slice->Provisory = true;
    } else {
      slice->Bis = DateTimeOf(next->booking) - kOneSecond;
      // A following booking on another day does not end this work: it
      // counts as going on until now, provisionally.
      if (next->booking.Datum.Compare(b.Datum) != 0) {
        slice->Bis = run.CalcTime;
        slice->Provisory = true;
      }
    }
    // The duration first, as in the branches above: the limit acts only on
    // a slice with a duration, and before it one would never be cut here.
    slice->CalcDauerSek();
    slice->LimitToPlausible(&ress);
    if (next != nullptr && next->booking.ProjID == b.ProjID && EndsWithQuantities(static_cast<char>(next->booking.Art))) {
      TakeQuantities(*slice, next->booking.QtyGood, next->booking.QtyBad, next->booking.QtyRedo);
      slice->BisArt = static_cast<char>(next->booking.Art);
    }
  }
  // The finish branch has set no duration so far; with equal start and end it is worked out here.
  slice->CalcDauerSek();
  // The factor is a percentage, so 100 values the time at the plain rate: SumErgebnisseOfProject
  // turns it into 1.
  slice->Faktor_Wert = 100;
  slice->Faktor_Zeit = 1.0;
  slice->MakeSortKey();
  run.ErgListe.InsertOrFree(std::move(slice));
}

}  // namespace

void PhaseMitBuchungen(tErgebnis_BDE& run) {
  if (run.MitListe == nullptr) return;
  for (const tAA_Mit_Eintrag* entry : *run.MitListe) {
    // All bookings of the employee are read before the first slice is built, because a slice's end
    // may lie any number of rows further on.
    const auto rows = ReadMitBookings(entry->MitID, run.Zeitraum);
    for (std::size_t k = 0; k < rows.size(); ++k) MitSlice(run, rows, k);
  }
}

void PhaseRessBuchungen(tErgebnis_BDE& run) {
  if (run.RessListe == nullptr) return;
  for (const tAA_Ress_Eintrag* entry : *run.RessListe) {
    RunMessageQueue();
    const auto rows = ReadRessBookings(entry->RessID, run.Zeitraum);
    // The list entry goes along with the rows, since it holds the resource's rates, its MultiJob
    // setting and the input for the plausibility limit.
    for (std::size_t k = 0; k < rows.size(); ++k) RessSlice(run, *entry, rows, k);
  }
}

}  // namespace kalvex
