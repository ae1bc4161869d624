#include "engine/production/mit_zeit_liste.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace kalvex {

namespace {

void Raise(tAA_MitZeit_Eintrag& slice, double value) {
  if (slice.Faktor_Wert == 0) slice.Faktor_Wert = 100;
  slice.Faktor_Wert += value;
}

std::unique_ptr<tAA_MitZeit_Eintrag> Part(const tAA_MitZeit_Eintrag& of, std::int64_t from, std::int64_t to) {
  auto part = std::make_unique<tAA_MitZeit_Eintrag>(of);
  part->Von = FromSeconds(from);
  part->Bis = FromSeconds(to);
  part->Touched = true;
  part->MakeSortKey();
  return part;
}

}  // namespace

std::int32_t tAA_MitZeit_Liste::FirstIndexOf(std::int32_t mitID) const {
  std::int32_t index = 0;
  Search(IdKey(mitID), index);
  return index;
}

void tAA_MitZeit_Liste::AddLohnartFaktor(std::int32_t mitID, TDateTime lineFrom, TDateTime lineTo, double value) {
  const std::string prefix = IdKey(mitID);
  const std::int64_t from = ToSeconds(lineFrom);
  std::int64_t end = ToSeconds(lineTo);
  if (end < from) end += kSecondsPerDay;  // the line ends on the next day
  const std::int64_t lineDay = from / kSecondsPerDay;

  // Only this employee's slices are looked at, so the walk starts at the
  // first of them and ends after the last; after every cut it starts over,
  // as the cut pieces have moved.
  std::int32_t i = FirstIndexOf(mitID);
  while (i < Count() && KeyHasPrefix(At(i)->SortKey, prefix)) {
    tAA_MitZeit_Eintrag* slice = At(i);
    const std::int64_t von = ToSeconds(slice->Von);
    if (slice->Touched || slice->MitID != mitID || von / kSecondsPerDay != lineDay) {
      ++i;
      continue;
    }
    std::int64_t bis = ToSeconds(slice->Bis);
    if (bis < von) bis += kSecondsPerDay;
    const std::int64_t s = std::max(from, von);
    const std::int64_t t = std::min(end, bis);
    if (s >= t) {
      ++i;
      continue;
    }
    if (s == von && t == bis) {
      Raise(*slice, value);
      slice->Touched = true;
      ++i;
      continue;
    }
    std::unique_ptr<tAA_MitZeit_Eintrag> taken = AtDelete(i);
    auto inside = Part(*taken, s, t);
    Raise(*inside, value);
    std::unique_ptr<tAA_MitZeit_Eintrag> after;
    if (bis > t) after = Part(*taken, t, bis);
    if (von < s) {
      taken->Bis = FromSeconds(s);
      taken->Touched = true;
      taken->MakeSortKey();
      InsertOrFree(std::move(taken));
    }
    if (after) InsertOrFree(std::move(after));
    InsertOrFree(std::move(inside));
    i = FirstIndexOf(mitID);
  }
  // Only this employee's slices were marked; the list holds everyone's.
  for (i = FirstIndexOf(mitID); i < Count() && KeyHasPrefix(At(i)->SortKey, prefix); ++i) At(i)->Touched = false;
}

}  // namespace kalvex
