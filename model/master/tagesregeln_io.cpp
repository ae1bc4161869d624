/*
 * Builds day rules in memory, either from a stored day profile or from one weekday of a time
 * model. The stored path reads the profile row, then its three sub-profiles, then their entries,
 * which FillSlots passes one by one to a copy and a fill function. The model path reads one day
 * and writes sections, breaks and value slots directly. A missing profile row or model day is
 * noticed before the rule is cleared, so the caller's rule then stays as it was. References held
 * as RecNo are turned into numbers on the way.
 */
#include "model/master/tagesregeln_io.h"

#include <string>
#include <vector>

#include "common/base/basefunc.h"

#include "model/settings/global_options.h"
#include "common/core/obdate.h"
#include "model/lookups/lohnart_io.h"
#include "model/access/model_database.h"
#include "model/access/run_prefetch.h"
#include "model/master/profile.h"
#include "model/access/reader_helpers.h"
#include "model/master/stamm_tables.h"
#include "model/master/zeitmodell.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/trace.h"

namespace kalvex {

std::int32_t GetTagesregelnRecNoByNummer(std::int32_t nummer) {
  if (nummer <= 0) return 0;
  db::Query q(ModelDatabase(nullptr));
  q.Add("SELECT RecNo,Nummer FROM tbl_tagprofil");
  q.Add(" WHERE Nummer = :Nummer");
  q.Add(kOrderByRecNo);
  q.ParamByName("Nummer") = nummer;
  OpenMasterRowsByKey(q, "Nummer");
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

std::int32_t GetTagesregelnNummerByRecNo(std::int32_t recNo) {
  if (recNo == 0) return 0;
  db::Query q(ModelDatabase(nullptr));
  q.Add("SELECT RecNo,Nummer FROM tbl_tagprofil");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  OpenMasterRowsByKey(q, "RecNo");
  return q.IsEmpty() ? 0 : q.AsInt("Nummer");
}

namespace {

void SetKind(tKindOfTime& kind, int zTyp, bool normal, bool feier, bool exklusiv) {
  kind.From_zTyp(zTyp).SetNormal(normal).SetFeier(feier).SetExclusive(exklusiv);
}

void SetRange(tObTimeRange& range, const tObTime& from, const tObTime& to) {
  range.Start = from;
  range.End = to;
}

// Stores amounts of minutes in the same two fields that clock ranges use, so 90 becomes 01:30; the
// Kind tells a reader how to take them.
void SetMinutesRange(tObTimeRange& range, std::int32_t from, std::int32_t to) {
  range.Start.SetMinutesOfDay(from);
  range.End.SetMinutesOfDay(to);
}

// Type 1 carries clock times, Von to Bis. Type 2 carries amounts, Dauer as the start and Maximal
// as the end. Other types leave the range cleared, while length, wage type and flags are taken for
// all types.
void FillAbschnitt(tTagesregeln_Abschnitt& a, const tZeitprofilEintrag& e) {
  SetKind(a.Kind, e.Typ, e.Normal, e.Feiertags, e.Exklusiv);
  switch (a.Kind.To_zTyp()) {
    case 1: SetRange(a.Range, e.Von, e.Bis); break;
    case 2: SetMinutesRange(a.Range, e.Dauer, e.Maximal); break;
    default: a.Range.Clear(); break;
  }
  a.Laenge.SetMinutesOfDay(e.Laenge);
  a.Lohnart = GetLohnartNummerByRecNo(e.Lohnart, nullptr);
  a.Rahmen = e.Rahmen;
  a.Kern = e.Kern;
  a.KeinRahmen = e.KeinRahmen;
  a.KeinKern = e.KeinKern;
}

void FillPause(tTagesregeln_Pause& p, const tPausenprofilEintrag& e) {
  p.Kind.From_pTyp(e.pTyp).SetAbSchwelle(e.AbSchwelle);
  tTagesregeln_Abschnitt& a = p.Abschnitt;
  SetKind(a.Kind, e.zTyp, e.Normal, e.Feiertags, e.Exklusiv);
  switch (a.Kind.To_zTyp()) {
    case 1:
      SetRange(a.Range, e.Von, e.Bis);
      // For a break with clock times the length comes from Dauer; with amounts, Ab and Maximal
      // fill the range and the length stays cleared.
      a.Laenge.SetMinutesOfDay(e.Dauer);
      break;
    case 2:
      SetMinutesRange(a.Range, e.Ab, e.Maximal);
      a.Laenge.Clear();
      break;
    default:
      a.Range.Clear();
      a.Laenge.Clear();
      break;
  }
  a.Lohnart = GetLohnartNummerByRecNo(e.Lohnart, nullptr);
  p.Schwelle.SetMinutesOfDay(e.Schwelle);
  p.MinLaenge.SetMinutesOfDay(e.MinLaenge);
  p.Folgetag = e.Folgetag;
}

void FillWerte(tTagesregeln_Werte& w, const tBewertprofilEintrag& e) {
  SetKind(w.Kind, e.Typ, e.Normal, e.Feiertags, e.Exklusiv);
  switch (w.Kind.To_zTyp()) {
    case 1: SetRange(w.Range, e.Von, e.Bis); break;
    case 2: SetMinutesRange(w.Range, e.Ab, e.Maximal); break;
    default: w.Range.Clear(); break;
  }
  w.Laenge.SetMinutesOfDay(e.Laenge);
  w.Lohnart = GetLohnartNummerByRecNo(e.Lohnart, nullptr);
  w.Schwelle.SetMinutesOfDay(e.Schwelle);
  w.AbSchwelle = e.AbSchwelle;
  w.BisSchwelle = e.BisSchwelle;
  w.Gen = e.Gen;
  // Holiday level and account arrive as RecNo and are kept as Nummer; either becomes 0 when the
  // reference is 0 or has no row.
  w.FStufe = GetFeiertagsstufeNummerByRecNo(e.FStufe);
  w.Folgetag = e.Folgetag;
  w.Konto = GetZeitkontoNummerByRecNo(e.Konto, nullptr);
  w.UseWennVoll = e.UseWennVoll;
  w.UseWeek = e.UseWeek;
  w.Week[0] = e.WeekSo;
  w.Week[1] = e.WeekMo;
  w.Week[2] = e.WeekDi;
  w.Week[3] = e.WeekMi;
  w.Week[4] = e.WeekDo;
  w.Week[5] = e.WeekFr;
  w.Week[6] = e.WeekSa;
  w.SetFaktor(e.Faktor);
}

// Opens the entries of a profile in the order the rule numbers its slots,
// whole rows in one statement. NULL times sort first on both engines;
// RecNo settles equal times.
void OpenEntries(db::Query& q, const char* table, std::int32_t profID, bool byFolgetag) {
  const db::Dialect d = q.GetDatabase()->GetDialect();
  q.Add(std::string("SELECT * FROM ") + table);
  q.Add(" WHERE ProfID = :ProfID");
  // With byFolgetag the mark outranks the times, so 01:00 with Folgetag set sorts after 22:00
  // without it. Slot numbers depend on this order.
  q.Add(" ORDER BY " + (byFolgetag ? d.SortKey("Folgetag") + "," : std::string()) + d.SortKey("Von") + "," +
        d.SortKey("Bis") + ",RecNo");
  q.ParamByName("ProfID") = profID;
  OpenMasterRowsByKey(q, "ProfID");
}

// Fills slots 1..High of the array from the entries of a profile; answers
// how many entries found no slot. An entry with no valid RecNo takes its
// slot and leaves it cleared, as reading it by that RecNo would.
template <class Entry, class Slots, class CopyFn, class FillFn>
int FillSlots(const char* table, std::int32_t profID, bool byFolgetag, bool recNoAboveZero, Slots& slots,
              CopyFn copy, FillFn fill) {
  db::Query q(ModelDatabase(nullptr));
  OpenEntries(q, table, profID, byFolgetag);
  int slot = 0;
  int dropped = 0;
  for (; !q.Eof(); q.Next()) {
    ++slot;
    // Counting goes on past the last slot so the caller can report the total: 12 entries for 10
    // slots give 2.
    if (slot > Slots::High) {
      ++dropped;
      continue;
    }
    const std::int32_t recNo = q.AsInt("RecNo");
    // The slot is already counted, so later entries keep their positions: if the second entry is
    // skipped, the third still lands in slot 3. With recNoAboveZero, negative values are skipped
    // as well as 0.
    if (recNoAboveZero ? recNo <= 0 : recNo == 0) continue;
    Entry e;
    copy(q, e);
    fill(slots[slot], e);
  }
  return dropped;
}

}  // namespace

bool ReadTagesregeln(tTagesregeln& r, std::int32_t recNo) {
  if (recNo == 0) return false;
  db::Query q(ModelDatabase(nullptr));
  q.Add("SELECT * FROM tbl_tagprofil");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  OpenMasterRowsByKey(q, "RecNo");
  if (q.IsEmpty()) return false;
  // Cleared only now that the row exists; from here on a failure leaves the rule empty instead of
  // unchanged.
  r.Clear();
  const std::int32_t zProfID = q.AsInt("ZProfID");
  const std::int32_t pProfID = q.AsInt("PProfID");
  const std::int32_t bProfID = q.AsInt("BProfID");
  tZeitprofil zp;
  tPausenprofil pp;
  tBewertprofil bp;
  const bool zOk = ReadZeitprofil(zp, zProfID);
  const bool pOk = ReadPausenprofil(pp, pProfID);
  const bool bOk = ReadBewertprofil(bp, bProfID);
  if (!zOk || !pOk || !bOk) return false;

  r.Nummer = q.AsInt("Nummer");
  r.Bezeichnung = ReadText(q, "Bezeichnung");
  r.Kommentar = ReadText(q, "Kommentar");

  const int droppedA = FillSlots<tZeitprofilEintrag>("tbl_zeitprof_entry", zProfID, false, false, r.Abschnitte,
                                                     CopyZeitprofilEintrag, FillAbschnitt);
  const int droppedP = FillSlots<tPausenprofilEintrag>("tbl_pausprof_entry", pProfID, true, false, r.Pausen,
                                                       CopyPausenprofilEintrag, FillPause);
  // Only valuation entries need a RecNo above zero; time and break entries need one other than 0.
  const int droppedW = FillSlots<tBewertprofilEintrag>("tbl_bewprof_entry", bProfID, true, true, r.Werte,
                                                       CopyBewertprofilEintrag, FillWerte);
  if (droppedA + droppedP + droppedW > 0) {
    Trace("Tagesregel " + std::to_string(r.Nummer) + " (" + r.Bezeichnung + "): " + std::to_string(droppedA) +
          " Abschnitte, " + std::to_string(droppedP) + " Pausen und " + std::to_string(droppedW) +
          " Werte über der Höchstzahl (10, 10, 50) nicht übernommen");
  }

  // The flexible spans are the gaps between frame and core: frame 06:00 to 20:00 and core 09:00 to
  // 15:00 give 06:00 to 09:00 for the start and 15:00 to 20:00 for the end.
  r.GleitBeginn.Start = zp.Rahmen.Start;
  r.GleitBeginn.End = zp.Kern.Start;
  r.GleitEnde.Start = zp.Kern.End;
  r.GleitEnde.End = zp.Rahmen.End;
  r.KeinKern = zp.KeinKern;
  r.KeinRahmen = zp.KeinRahmen;
  r.Nacht = zp.Nacht;
  r.Rundungen[1] = zp.RundKommen;
  r.Rundungen[2] = zp.RundGehen;
  r.Rundungen[3] = zp.RundUntbr;
  r.Rundungen[4] = zp.RundUeber;
  r.RundMehr = zp.RundMehr;
  r.RundFehl = zp.RundFehl;

  r.UseAutoKto = bp.UseAutoKto;
  r.AutoKto = static_cast<std::uint8_t>(GetZeitkontoNummerByRecNo(bp.AutoKto, nullptr));
  r.AutoKtoStd = bp.AutoKtoStd;
  r.AutoKtoLA = GetLohnartNummerByRecNo(bp.AutoKtoLA, nullptr);

  r.KappBeginn = zp.KappBegin;
  r.KappEnde = zp.KappEnde;
  r.ShiftEqualizer = zp.ShiftEqualizer;

  for (const std::int32_t counter : {bp.CntToInc1, bp.CntToInc2, bp.CntToInc3, bp.CntToInc4, bp.CntToInc5}) {
    const int n = GetDaycounterNummerByRecNo(counter);
    // A missing counter resolves to 0 and fails the lower bound. Number 4 sets CntToInc[4],
    // whichever of the five columns named it, and naming it twice changes nothing.
    if (n >= 1 && n <= 5) r.CntToInc[n] = true;
  }

  r.MehrFilter = bp.MehrFilter;
  r.MehrFilterAb = bp.MehrFilterAb;
  r.LfzUrlLA = GetLohnartNummerByRecNo(bp.LfzUrlLA, nullptr);
  r.LfzKrLA = GetLohnartNummerByRecNo(bp.LfzKrLA, nullptr);
  r.LfzFeLA = GetLohnartNummerByRecNo(bp.LfzFeLA, nullptr);
  r.LfzUrlStd = bp.LfzUrlStd;
  r.LfzKrStd = bp.LfzKrStd;
  r.LfzFeStd = bp.LfzFeStd;
  r.AutoAusKto = static_cast<std::uint8_t>(GetZeitkontoNummerByRecNo(bp.AutoAusKto, nullptr));

  r.AllowBefore = zp.AllowBefore;
  r.AllowAfter = zp.AllowAfter;
  r.AnwSwitchMode = zp.AnwSwitchMode;
  r.AnwSwitchValue = zp.AnwSwitchValue;
  return true;
}

bool ReadTagesregelnByNummer(tTagesregeln& r, std::int32_t nummer) {
  if (nummer <= 0) return false;
  const std::int32_t recNo = GetTagesregelnRecNoByNummer(nummer);
  return recNo != 0 && ReadTagesregeln(r, recNo);
}

namespace {

const tObRound kMinuteRounding{tObTime(0, 1, 0), tObTime(0, 0, 30)};

// The next free value slot of a rule being built.
class WerteCursor {
 public:
  explicit WerteCursor(tTagesregeln& rule) : rule_(rule) {}
  // Increments before indexing, so the first slot handed out is 1. The builder below asks for at
  // most seven (two night, one target, three overtime, one holiday), which fits the 50 slots.
  tTagesregeln_Werte& Next() { return rule_.Werte[++used_]; }

 private:
  tTagesregeln& rule_;
  int used_ = 0;
};

}  // namespace

bool MakeTagesregelnFromZeitmodell(tTagesregeln& r, std::int32_t modelRecNo, std::uint8_t weekday) {
  if (modelRecNo == 0 || weekday > 6) return false;
  tZeitModellTag t;
  if (ReadZeitmodellTag(t, weekday, modelRecNo, nullptr) == 0) return false;

  r.Clear();
  r.SetDefaults();
  r.Nummer = weekday;
  r.Bezeichnung = CutShortStr("Zeitmodell " + std::to_string(GetZeitmodellNummerByRecNo(modelRecNo, nullptr)) +
                              ", Tag " + std::string(WeekdayTable[weekday].Short));

  r.GleitBeginn.Start = t.Rahmen.Start;
  r.GleitBeginn.End = t.Kern.Start;
  r.GleitEnde.Start = t.Kern.End;
  r.GleitEnde.End = t.Rahmen.End;
  r.KeinRahmen = t.KeinRahmen;
  r.KeinKern = t.KeinKern;

  const std::int32_t step = t.Rund.Step.GetMinutes();
  // Without a positive step the roundings stay as SetDefaults left them.
  if (step > 0) {
    const std::int32_t threshold = t.Rund.Threshold.GetMinutes();
    r.Rundungen[1] = t.Rund;
    r.Rundungen[2].Step = t.Rund.Step;
    // Position 2 mirrors the threshold of position 1: step 15 with threshold 5 gives 15 - 5 = 10.
    // At or above the step the difference would not be positive, so the threshold is copied as it
    // is.
    if (threshold < step) {
      r.Rundungen[2].Threshold.SetMinutesOfDay(step - threshold);
    } else {
      r.Rundungen[2].Threshold = t.Rund.Threshold;
    }
    r.Rundungen[3] = kMinuteRounding;
    // Opt_31 puts whole-minute rounding in place of the model's own for position 4, and the two
    // fields below take over the same value.
    r.Rundungen[4] = GlobalOptions.Opt_31 ? kMinuteRounding : t.Rund;
    r.RundMehr = r.Rundungen[4];
    r.RundFehl = r.Rundungen[4];
  }

  r.Nacht = t.Nacht;
  WerteCursor werte(r);

  // Night: the band, and its part after midnight when that counts here too.
  if (!t.NachtLA.empty() || t.NachtKto > 0) {
    tTagesregeln_Werte& w = werte.Next();
    w.Kind.SetAll(true, true, false, false);
    SetRange(w.Range, t.Nacht.Start, t.Nacht.End);
    w.Lohnart = t.NachtLA;
    w.Konto = t.NachtKto;
    // An end before the start means the band crosses midnight. For 22:00 to 06:00 the second slot
    // covers 00:00 to 06:00; a band from 00:00 to 05:00 gets none.
    if (t.NachtMorgens && t.Nacht.End.GetMinutes() < t.Nacht.Start.GetMinutes()) {
      tTagesregeln_Werte& m = werte.Next();
      m.Kind.SetAll(true, true, false, false);
      SetRange(m.Range, tObTime(), t.Nacht.End);
      m.Lohnart = t.NachtLA;
      m.Konto = t.NachtKto;
    }
  }

  // Breaks: the minutes of the breaks that apply at the target are added
  // to the target section, since the attendance must cover them.
  std::int32_t breakMinutes = 0;
  int pausen = 0;
  for (int i = 1; i <= 3; ++i) {
    const tSimplePause& b = t.Pause[i];
    // A break with neither window nor length takes no slot, so the used breaks move up without
    // gaps.
    if (b.IsEmpty() && b.Len <= 0) continue;
    tTagesregeln_Pause& p = r.Pausen[++pausen];
    p.Kind.From_pTyp(b.Immer ? 1 : 2).SetAbSchwelle(b.GrSchwelle);
    tTagesregeln_Abschnitt& a = p.Abschnitt;
    // A break counts when the target reaches its threshold: with a target of 480, threshold 360
    // counts and 540 does not. Breaks that do not count are still written to the rule.
    const bool counts = t.Soll >= b.Schwelle;
    if (b.Len <= 0) {
      a.Kind.SetAll(true, true, true, false);
      SetRange(a.Range, b.Start, b.End);
      a.Range.CalcDurationMin();
      // With Opt_73 only minutes inside the frame count: a break from 12:00 to 12:30 with a frame
      // starting at 12:15 adds 15 instead of 30. CalcDurationMin has to run before DurationMin is
      // read.
      if (counts) breakMinutes += GlobalOptions.Opt_73 ? a.Range.GetOverlapMinutes(t.Rahmen) : a.Range.DurationMin;
      if (b.ML) p.MinLaenge.SetMinutesOfDay(a.Range.DurationMin);
    } else {
      // A length without a window is stored as an amount in Range.Start; a length with a window
      // keeps the window and goes into Laenge. Either way the length is what counts, not the
      // window.
      if (b.IsEmpty()) {
        a.Kind.SetAll(false, true, true, false);
        a.Range.Start.SetMinutesOfDay(b.Len);
      } else {
        a.Kind.SetAll(true, true, true, false);
        SetRange(a.Range, b.Start, b.End);
        a.Laenge.SetMinutesOfDay(b.Len);
      }
      if (counts) breakMinutes += b.Len;
      if (b.ML) p.MinLaenge.SetMinutesOfDay(b.Len);
    }
    p.Schwelle.SetMinutesOfDay(b.Schwelle);
  }

  // Target: the section that carries the day's target, and its wage type.
  if (t.Soll > 0) {
    tTagesregeln_Abschnitt& a = r.Abschnitte[1];
    a.Kind.SetAll(false, true, false, false);
    // A target of 480 with 30 counted break minutes gives 510. The wage type slot below works with
    // the bare target of 480.
    a.Range.Start.SetMinutesOfDay(t.Soll + breakMinutes);
    if (!t.GrundLA.empty()) {
      tTagesregeln_Werte& w = werte.Next();
      w.Kind.SetAll(false, true, false, false);
      w.Lohnart = t.GrundLA;
      // Mode 0 limits the wage type to the target, mode 1 sets only a start of 0, and other modes
      // leave the range untouched.
      if (t.GrundLimMode == 0) {
        SetMinutesRange(w.Range, 0, t.Soll);
      } else if (t.GrundLimMode == 1) {
        w.Range.Start.SetMinutesOfDay(0);
      }
    }
  }

  // Overtime bands, stacked one above the other from the target on.
  std::int32_t from = t.Soll;
  for (int i = 1; i <= 3; ++i) {
    const tSimpleMehr& m = t.Mehr[i];
    if (m.Limit <= 0) continue;
    tTagesregeln_Werte& w = werte.Next();
    w.Kind.SetAll(false, true, false, false);
    // The second value is the band's own size, not its upper edge. With target 480 and limits 120
    // and 60 the slots hold 480/120 and 600/60; a band without a limit takes no slot and does not
    // shift the next.
    SetMinutesRange(w.Range, from, m.Limit);
    w.Lohnart = m.LA;
    w.Konto = m.Kto;
    from += m.Limit;
  }

  // Holidays: the whole day (1440 minutes of the day give 00:00:00).
  if (!t.FeierLA.empty() || t.FeierKto > 0) {
    tTagesregeln_Werte& w = werte.Next();
    w.Kind.SetAll(false, false, true, false);
    SetMinutesRange(w.Range, 0, 1440);
    w.Lohnart = t.FeierLA;
    w.Konto = t.FeierKto;
  }
  return true;
}

}  // namespace kalvex
