/*
 * Carries a booking from the booked order up through its parents. Each pass reads one node,
 * decides its new status from the booking kind, the node's level and the completion settings,
 * widens the actual period, writes the node and then calls itself for the owner. The node is
 * changed in memory and written once near the end, while export events and the parent's withdrawal
 * mark are written at once. The parents' checks query the database, so a child has to be stored
 * before the climb goes on.
 */
#include "model/tree/proj_followup.h"

#include "model/settings/settings_bde.h"
#include "model/tree/ebene.h"
#include "model/lookups/ebene_io.h"
#include "model/tree/proj_lookups.h"
#include "model/tree/proj_status_io.h"
#include "platform/datetime.h"

namespace kalvex {

namespace {

// The root search in ReadTopProjNummernByWalk compares with the same text, so the two have to
// change together.
constexpr const char* kRootName = "<Alle Projekte>";

bool IsKind(std::uint8_t art, char a, char b) { return art == static_cast<std::uint8_t>(a) || art == static_cast<std::uint8_t>(b); }

// Completion is booked only with "F" (Fertigbuchung and mode 1) or only with
// "E" (mode 0): the other kind completes nothing.
bool WrongCompletionKind(std::uint8_t art) {
  // Where neither condition fixes the kind, as in mode 2, both "E" and "F" pass here and the
  // quantity rule decides later.
  const tGlobalSettings_BDE& s = GlobalSettings_BDE;
  return (s.Fertigbuchung && s.FertigMode == 1 && art != 'F') || (s.FertigMode == 0 && art != 'E');
}

// An actual period's date that counts as not yet set.
bool UnsetDate(const tObDate& d) { return !d.IsValid() || d.IsDate(31, 12, 2099) || d.IsDate(1, 1, 1990); }

TDateTime At(const tObDate& d, const tObTime& t) { return ComposeDateTime(d.GetDateTime(), t.GetDateTime()); }

// Only ever sets the flag, so one failure survives later successes; the caller has to start it at
// false.
void Note(bool ok, bool* writeFailed) {
  if (!ok && writeFailed) *writeFailed = true;
}

}  // namespace

// Changes the node in memory only. A status outside the table stays put and gives false: an "A" on
// status 4 does not reopen the order, and a second "F" on 4 reports no change.
bool ApplyBuchungsArt(tProject_BDE& node, std::uint8_t art) {
  const tGlobalSettings_BDE& s = GlobalSettings_BDE;
  const std::int32_t before = node.Status;
  if (IsKind(art, 'A', 'R')) {
    if (before == 0 || before == 1 || before == 3) node.Status = 2;
  } else if ((art == 'F' && s.Fertigbuchung) || (art == 'E' && !(s.Fertigbuchung && s.FertigMode == 1))) {
    if (before >= 0 && before <= 3) node.Status = 4;
    else if (before == 5) node.Status = 6;
  }
  return node.Status != before;
}

bool CheckFertigQtyMode(const tProject_BDE& node, std::int32_t projID, std::uint8_t art, db::Database* db) {
  const tGlobalSettings_BDE& s = GlobalSettings_BDE;
  // -1 stands for a kind the mode does not complete with, such as "F" in mode 0; it ends in the
  // default branch as false.
  std::int32_t rule = -1;
  switch (s.FertigMode) {
    case 0: if (art == 'E') rule = s.FertigQtyModeEnde; break;
    case 1: if (art == 'F') rule = s.FertigQtyModeFertig; break;
    case 2:
      if (art == 'E') rule = s.FertigQtyModeEnde;
      else if (art == 'F') rule = s.FertigQtyModeFertig;
      break;
    default: break;
  }
  switch (rule) {
    case 0: return true;
    case 1: return SumProjQuantities(projID, false, true, db) > 0;
    case 2: return SumProjQuantities(projID, false, true, db) >= node.Soll.Menge;
    case 3: return SumProjQuantities(projID, false, false, db) >= node.Soll.Menge;
    default: return false;
  }
}

bool UpdateProjStatusByBuchung(std::int32_t projID, std::uint8_t art, bool recursive, const tObDate& datum,
                               const tObTime& zeit, double qtyGood, double qtyBad, double qtyRedo,
                               db::Database* db, bool* writeFailed) {
  if (projID == 0) return false;
  tProject_BDE node;
  if (!ReadProjectBDE(node, projID, db) || node.EbeneID == 0 || node.Bezeichnung == kRootName) return false;

  const tGlobalSettings_BDE& s = GlobalSettings_BDE;
  const TDateTime when = At(datum, zeit);
  const bool hasOwner = node.OwnerID != 0;
  bool changed = false;
  bool up = false;
  std::uint8_t propArt = kBuchungsArtNone;
  if (!recursive) {
    // Only the directly booked order reports the booking. Setting changed also means that order is
    // written even when its status stays the same.
    Note(StoreExportEvent(projID, kExportBooked, db, 0, 0), writeFailed);
    changed = true;
  }

  const std::int32_t level = GetEbeneNummerByRecNo(node.EbeneID, db);
  const bool isTop = level == GetMinEbeneNummer(db);
  const bool isLowest = level == GetMaxEbeneNummer(db);

  if (IsKind(art, 'A', 'R')) {
    if (isLowest) {
      if (ApplyBuchungsArt(node, art)) {
        changed = true;
        up = up || hasOwner;
      }
      // For a direct booking changed is already true, so the parent's withdrawal mark is made up
      // even if this order was started before. The owner's own mark keeps this to the first time.
      if (changed && hasOwner && node.Status < kProjStatusClosed) {
        tProject_BDE owner;
        if (ReadProjectBDE(owner, node.OwnerID, db) && !owner.LagerEntValid && owner.EbeneID != 0 &&
            owner.Bezeichnung != kRootName) {
          up = true;
          // The parent's mark is written at once; its own follow-up below
          // reads it back.
          Note(SetProjLagerEntnahme(node.OwnerID, db, when), writeFailed);
          node.LagerEntValid = true;
          node.LagerEntDatum = when;
          if (s.ExportAtBegin) Note(StoreExportEvent(projID, kExportStock, db, node.Soll.Menge, 0), writeFailed);
        }
      }
    } else if (!isTop) {
      if (ApplyBuchungsArt(node, art)) {
        changed = true;
        up = up || hasOwner;
      } else {
        // A later end date can still send the climb on; without a kind it then widens the parent's
        // period but moves no status.
        art = kBuchungsArtNone;
      }
    } else if (ApplyBuchungsArt(node, art)) {
      changed = true;
    }
  } else if (IsKind(art, 'E', 'F')) {
    if (isLowest) {
      const std::int32_t saved = node.Status;
      if (WrongCompletionKind(art)) {
        node.Status = saved;
        art = kBuchungsArtNone;
      } else {
        // The first order among its siblings may be completed without ever being started, so its
        // withdrawal mark is set here.
        if (GetMinProjOPos(node.OwnerID, db) == node.OPos && !node.LagerEntValid) {
          node.LagerEntValid = true;
          node.LagerEntDatum = when;
          if (s.ExportAtBegin) Note(StoreExportEvent(projID, kExportStock, db, node.Soll.Menge, 0), writeFailed);
        }
        if (!ApplyBuchungsArt(node, art)) {
          node.Status = saved;
          art = kBuchungsArtNone;
        } else if (art == 'F' && saved == 1) {
          // Completed straight from status 1 with too little quantity, the order counts as started
          // only. With rule 2, plan 100 and 60 booked, the status goes 1, 4, then back to 2, and
          // the parent receives "A".
          if (!CheckFertigQtyMode(node, projID, art, db)) {
            node.Status = 2;
            art = 'A';
          }
          changed = true;
          if (hasOwner) {
            up = true;
            // With siblings at OPos 1, 2 and 3, finishing 2 only tells the parent that work has
            // started; finishing 3 passes the kind itself on.
            if (GetMaxProjOPos(node.OwnerID, db) != node.OPos) propArt = 'A';
          }
        } else if (CheckFertigQtyMode(node, projID, art, db)) {
          changed = true;
          if (hasOwner && GetMaxProjOPos(node.OwnerID, db) == node.OPos)
            up = true;
          else
            art = kBuchungsArtNone;
        } else {
          // The quantity rule is not met, so the status already moved by ApplyBuchungsArt is put
          // back.
          node.Status = saved;
          art = kBuchungsArtNone;
        }
      }
    } else if (!isTop) {
      if (WrongCompletionKind(art)) {
        art = kBuchungsArtNone;
      } else {
        changed = true;
        node.LagerZugValid = true;
        node.LagerZugDatum = when;
        if (s.ExportAtEnd) Note(StoreExportEvent(projID, kExportStock, db, qtyGood, 0), writeFailed);
        if (ApplyBuchungsArt(node, art) && hasOwner && ChildrenHaveStatus(node.OwnerID, node.Status, db))
          up = true;
        else
          art = kBuchungsArtNone;
      }
    } else {
      if (WrongCompletionKind(art)) {
        art = kBuchungsArtNone;
      } else {
        const std::int32_t saved = node.Status;
        if (ApplyBuchungsArt(node, art)) {
          // The top order is completed only when its children's statuses agree with the new one;
          // otherwise the old status returns.
          if (ChildrenMinMaxStatusIs(projID, node.Status, db)) {
            changed = true;
            if (!node.LagerZugValid) {
              node.LagerZugValid = true;
              node.LagerZugDatum = when;
              if (s.ExportAtEnd) Note(StoreExportEvent(projID, kExportStock, db, qtyGood, 0), writeFailed);
            }
          } else {
            node.Status = saved;
            art = kBuchungsArtNone;
          }
        }
      }
    }
  } else {
    art = kBuchungsArtNone;
  }

  tBDEZeitraum& period = node.IstZeitraum;
  // Runs for any kind, none included. With a period from 8:00 to 12:00, a booking at 14:00 moves
  // only the end and one at 7:00 only the beginning; an unset period takes the booking for both.
  // Only a moved end asks for a climb.
  if (UnsetDate(period.BeginnDatum) || when < At(period.BeginnDatum, period.BeginnZeit)) {
    period.BeginnDatum = datum;
    period.BeginnZeit = zeit;
    changed = true;
  }
  if (UnsetDate(period.FertigDatum) || when > At(period.FertigDatum, period.FertigZeit)) {
    period.FertigDatum = datum;
    period.FertigZeit = zeit;
    changed = true;
    up = up || hasOwner;
  }

  bool result = true;
  if (changed) {
    result = UpdateProjectBDE(node, projID, db);
    Note(result, writeFailed);
  }
  // A failed write stops the climb, so parents are not judged by a child that was not stored.
  if (result && up && !isTop && hasOwner) {
    if (propArt == kBuchungsArtNone) propArt = art;
    // The parent's result is dropped: a failure further up reaches the caller through writeFailed
    // alone. The climb ends at the top level, at a node without owner, or where nothing asks for
    // it.
    UpdateProjStatusByBuchung(node.OwnerID, propArt, true, datum, zeit, qtyGood, qtyBad, qtyRedo, db, writeFailed);
  }
  return result;
}

}  // namespace kalvex
