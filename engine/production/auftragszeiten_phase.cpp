// "Auftragszeiten fortschreiben", "Auftragszeiten berechnen" and
// "MA-Stundennachweise": order slices carried on over attendance, cut to
// the attendance and valued, and the hour records added.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "model/settings/settings_bde.h"
#include "engine/message_queue.h"
#include "engine/production/run_phases.h"
#include "engine/production/stundennachweis.h"
#include "model/bookings/zeitbuchung_io.h"
#include "model/tree/proj_lookups.h"
#include "platform/db/query.h"

namespace kalvex {

namespace {

// onlyNew: not where a slice with the same key is held already.
void InsertContinued(tErgebnis_BDE& run, const tAA_MitZeit_Eintrag& attendance, std::int32_t projID, TDateTime von,
                     TDateTime bis, bool onlyNew) {
  auto slice = std::make_unique<tAA_MitRessProjZeit_Eintrag>();
  slice->ID = attendance.MitID;
  slice->ProjID = projID;
  slice->Von = von;
  slice->Bis = bis;
  slice->VonArt = 'A';
  slice->BisArt = 'H';
  slice->Modus = kModusBearbeitung;
  slice->Faktor_Wert = 0;
  slice->Faktor_Zeit = 1.0;
  slice->Provisory = attendance.Provisory;
  slice->MakeSortKey();
  if (onlyNew && run.RohListe.Find(slice->SortKey) != nullptr) return;
  run.RohListe.InsertOrFree(std::move(slice));
}

// The order slice's pieces within the employee's attendance slices. Only
// this employee's attendance is walked (its key range); one that starts
// after the order slice ends the walk.
void CutToAttendance(tErgebnis_BDE& run, tAA_MitRessProjZeit_Eintrag& order) {
  const std::string prefix = IdKey(order.ID);
  tAA_MitRessProjZeit_Eintrag* lastPiece = nullptr;
  for (std::int32_t i = run.MitZeitListe.FirstIndexOf(order.ID); i < run.MitZeitListe.Count(); ++i) {
    const tAA_MitZeit_Eintrag& a = *run.MitZeitListe.At(i);
    if (!KeyHasPrefix(a.SortKey, prefix)) break;
    if (ToSeconds(a.Von) > ToSeconds(order.Bis)) break;
    const TDateTime s = std::max(a.Von, order.Von);
    const TDateTime t = std::min(a.Bis, order.Bis);
    if (!(ToSeconds(s) < ToSeconds(t))) continue;
    order.Done = true;
    auto piece = std::make_unique<tAA_MitRessProjZeit_Eintrag>(order);
    // An order slice ended by other work, or not ended at all, ends with
    // the day's attendance at the latest; this counts for the attendance
    // slices after this one, the overlap in hand is taken.
    if (order.EndByOther && a.BisArt == 'G' && order.Bis > a.TagesEnde) {
      order.Bis = a.TagesEnde;
      order.EndByOther = false;
    }
    if (order.OpenEnd && a.BisArt == 'G') {
      order.Bis = a.TagesEnde;
      order.OpenEnd = false;
    }
    piece->Von = s;
    piece->Bis = t;
    piece->HasQty = true;
    piece->CalcDauerSek();
    piece->CalcDauerMin();
    if (!(order.BisArt == 'E' || order.BisArt == 'F')) piece->Provisory = a.Provisory;
    piece->Faktor_Wert = a.Faktor_Wert;
    piece->Satz_Mit = a.Satz_Mit;
    piece->Satz_Gem = a.Satz_Gem;
    piece->Faktor_Zeit = 1.0;
    piece->MakeSortKey();
    tAA_MitRessProjZeit_Eintrag* inserted = run.ErgListe.InsertOrFree(std::move(piece));
    if (inserted == nullptr) continue;
    // Only the last piece of an order slice carries its quantities.
    if (lastPiece != nullptr) lastPiece->HasQty = false;
    lastPiece = inserted;
  }
}

}  // namespace

void PhaseFortschreiben(tErgebnis_BDE& run) {
  std::int32_t count = 0;
  // The attendance list is only read here; the new slices go into RohListe.
  for (const tAA_MitZeit_Eintrag* attendance : run.MitZeitListe) {
    if (count++ % 100 == 0) RunMessageQueue();
    if (attendance->VonArt != 'K') continue;
    tZeitbuchung_BDE prev;
    if (!GetPrevZeitbuchungBDE(attendance->MitID, prev, attendance->Von)) continue;
    if (prev.Art != 'A' || !(prev.GetDateTime() < attendance->Von) || !OrderAutoContinues(run, prev.ProjID)) continue;
    tZeitbuchung_BDE next;
    const bool inside = GetNextZeitbuchungBDE(attendance->MitID, next, attendance->Von) &&
                        next.GetDateTime() <= attendance->Bis;
    InsertContinued(run, *attendance, prev.ProjID, attendance->Von + kOneSecond,
                    (inside ? next.GetDateTime() : attendance->Bis) - kOneSecond, false);
    // The next booking's own slice, when it has one, starts at the same
    // second on the same order: a second slice there, which a list with
    // duplicates would take, would count that time twice. Only a booking
    // that got no slice of its own (an order carried on itself) gets one.
    if (inside) InsertContinued(run, *attendance, next.ProjID, next.GetDateTime(), attendance->Bis - kOneSecond, true);
  }
}

void PhaseAuftragszeiten(tErgebnis_BDE& run) {
  // Without any attendance the order slices get no time, but their finish
  // bookings and booked quantities still count: so only an empty RohListe
  // ends the phase here.
  if (run.RohListe.Count() == 0) return;
  run.RohListe.ClearDone();
  for (tAA_MitRessProjZeit_Eintrag* order : run.RohListe) {
    if (order->IsRess) continue;
    if (GlobalSettings_BDE.Fertigbuchung && order->VonArt == 'F') {
      order->Done = true;
      auto copy = std::make_unique<tAA_MitRessProjZeit_Eintrag>(*order);
      copy->HasQty = true;
      copy->Provisory = false;
      run.ErgListe.InsertOrFree(std::move(copy));
      continue;
    }
    CutToAttendance(run, *order);
  }
  // Booked quantities without attendance still count: as a slice of no time.
  for (const tAA_MitRessProjZeit_Eintrag* order : run.RohListe) {
    if (order->Done || !order->HasQty || order->Qty_Good + order->Qty_Bad + order->Qty_Redo == 0) continue;
    auto copy = std::make_unique<tAA_MitRessProjZeit_Eintrag>(*order);
    copy->Bis = copy->Von;
    copy->DauerSek = 0;
    copy->DauerMin = 0;
    copy->MakeSortKey();
    run.ErgListe.InsertOrFree(std::move(copy));
  }
}

void PhaseStundennachweise(tErgebnis_BDE& run) {
  if (run.MitListe == nullptr) return;
  // Hour records of one day and order may repeat; each counts.
  run.ErgListe.SetDuplicates(true);
  const TDateTime endOfDay = (86'400.0 - 1.0) / 86'400.0;
  for (const tAA_Mit_Eintrag* entry : *run.MitListe) {
    std::unique_ptr<db::Query> q;
    if (!OpenStundennachweise(entry->MitID, run.Zeitraum, q)) continue;
    tStundennachweis_BDE record;
    for (; !q->Eof(); q->Next()) {
      record.Clear();
      if (!ReadStundennachweis(*q, record) || record.MitID != entry->MitID) continue;
      if (record.Datum.Compare(run.PZEZeitraum.To) == 2 || !AcceptHourRecordOrder(run, record.ProjID)) continue;
      auto slice = std::make_unique<tAA_MitRessProjZeit_Eintrag>();
      slice->ID = entry->MitID;
      slice->Von = record.Datum.GetDateTime() + endOfDay;
      slice->Bis = slice->Von;
      slice->ProjID = record.ProjID;
      slice->Texte = record.Beschreibung;
      slice->DauerMin = static_cast<std::int32_t>(std::lround(record.Stunden * 60));
      slice->DauerSek = static_cast<std::int32_t>(std::lround(record.Stunden * 3600));
      slice->Satz_Mit = entry->Satz_Mit;
      slice->Satz_Gem = entry->Satz_Gem;
      slice->Faktor_Zeit = 1.0;
      slice->Faktor_Wert = 100;
      slice->MakeSortKey();
      run.ErgListe.InsertOrFree(std::move(slice));
    }
  }
  run.ErgListe.SetDuplicates(false);
}

}  // namespace kalvex
