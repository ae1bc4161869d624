/*
 * Cuts a base slice into pieces and counts on each how many slices share it. The base piece must
 * be inserted first, as Distribute does nothing on an empty list. Each call lays one interval over
 * the pieces left by earlier calls, with Touched marking those already handled until the call
 * ends.
 */
#include "engine/production/mm_liste.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace kalvex {

namespace {

void CountOneMore(tMM_Eintrag& piece, double weight, double sollStunden) {
  // A piece still at 0 stands for its base slice, so the first addition gives 2.
  if (piece.Anzahl == 0) piece.Anzahl = 1;
  piece.Anzahl += 1;
  piece.Gewicht += weight;
  piece.SollStunden += sollStunden;
  piece.Touched = true;
}

void SetSpan(tMM_Eintrag& piece, std::int64_t from, std::int64_t to) {
  piece.Von = FromSeconds(from);
  piece.Bis = FromSeconds(to);
  piece.Touched = true;
  piece.MakeSortKey();
}

}  // namespace

void tMM_Liste::Distribute(std::int32_t id, double weight, TDateTime from, TDateTime to, TDateTime minimum,
                           double sollStunden) {
  if (Count() == 0) return;
  const std::int64_t f = ToSeconds(from);
  std::int64_t n = ToSeconds(to);
  if (n < f) n += kSecondsPerDay;
  const std::int64_t minSec = ToSeconds(minimum);

  std::int32_t i = 0;
  while (i < Count()) {
    tMM_Eintrag* piece = At(i);
    if (piece->ID != id || piece->Touched) {
      ++i;
      continue;
    }
    const std::int64_t a = ToSeconds(piece->Von);
    std::int64_t b = ToSeconds(piece->Bis);
    if (b < a) b += kSecondsPerDay;
    const std::int64_t s = std::max(f, a);
    const std::int64_t t = std::min(n, b);
    // The test s < t also rejects an empty overlap when minimum is 0.
    if (!(s < t && t - s >= minSec)) {
      ++i;
      continue;
    }
    if (s == a && t == b) {
      CountOneMore(*piece, weight, sollStunden);
      ++i;
      continue;
    }
    // Von and Bis are part of the key, so the piece leaves the sorted list before they change.
    // With a minimum of 5 minutes, 09:00 to 10:00 laid over a piece 08:00 to 12:00 counting 1
    // leaves 08:00 to 09:00 and 10:00 to 12:00 at 1 and puts 09:00 to 10:00 at 2.
    std::unique_ptr<tMM_Eintrag> taken = AtDelete(i);
    auto overlap = std::make_unique<tMM_Eintrag>(*taken);
    bool remainderKept = false;
    std::unique_ptr<tMM_Eintrag> after;
    if (b > t && b - t >= minSec) after = std::make_unique<tMM_Eintrag>(*taken);
    if (a < s && s - a >= minSec) {
      SetSpan(*taken, a, s);
      Insert(std::move(taken));
      remainderKept = true;
    }
    if (after) {
      SetSpan(*after, t, b);
      Insert(std::move(after));
      remainderKept = true;
    }
    // Without a remainder worth its own piece the overlap keeps the whole
    // span: a remainder below the minimum is not cut off.
    if (remainderKept) {
      SetSpan(*overlap, s, t);
    } else {
      SetSpan(*overlap, a, b);
    }
    CountOneMore(*overlap, weight, sollStunden);
    Insert(std::move(overlap));
    // The inserts shift indices, so the walk restarts; it ends because the new pieces are Touched.
    i = 0;
  }
  ClearTouched();
}

void tMM_Liste::ClearTouched() {
  for (tMM_Eintrag* piece : *this) piece->Touched = false;
}

}  // namespace kalvex
