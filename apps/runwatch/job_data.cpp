#include "apps/runwatch/job_data.h"

#include <algorithm>

#include "platform/db/dialect.h"

namespace kalvex::runwatch {

void JobMonData::Empty() {
  for (auto& level : Proj) level.clear();
  Mit.clear();
  Ress.clear();
  Erg.clear();
}

void JobMonData::SortMit() {
  std::stable_sort(Mit.begin(), Mit.end(), [](const JMMitRow& a, const JMMitRow& b) {
    return db::FoldGerman(a.Nachname) < db::FoldGerman(b.Nachname);
  });
}

void JobMonData::SortRess() {
  std::stable_sort(Ress.begin(), Ress.end(), [](const JMRessRow& a, const JMRessRow& b) {
    return db::FoldGerman(a.Bezeichnung) < db::FoldGerman(b.Bezeichnung);
  });
}

void JobMonData::SortErg(ErgKey key) {
  // Stable: within one key the rows keep the order by Von and Bis.
  std::stable_sort(Erg.begin(), Erg.end(),
                   [key](const JMErgRow& a, const JMErgRow& b) { return ErgKeyOf(a, key) < ErgKeyOf(b, key); });
}

std::string ModusText(std::int32_t modus) {
  switch (modus) {
    case 0:
      return "Bearbeiten";
    case 1:
      return "Rüsten";
    case 2:
      return "Fertig";
    default:
      return "???";
  }
}

std::int32_t ErgKeyOf(const JMErgRow& row, ErgKey key) {
  switch (key) {
    case ErgKey::ProjID:
      return row.ProjID;
    case ErgKey::MitID:
      return row.MitID;
    case ErgKey::RessID:
      return row.RessID;
  }
  return 0;
}

}  // namespace kalvex::runwatch
