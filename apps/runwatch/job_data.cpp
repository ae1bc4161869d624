#include "apps/runwatch/job_data.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/german_order.h"

namespace kalvex::runwatch {

void JobMonData::Empty() {
  for (auto& level : Proj) level.clear();
  Mit.clear();
  Ress.clear();
  Erg.clear();
}

// Names in the German order the lists of the database use too (case only
// breaks ties there); stable, so equal names keep the query's RecNo order.
// Names in the German order the lists of the database use too (case only
// breaks ties there); stable, so equal names keep the query's RecNo order.
// The rows come from a query in that order as a rule, and a stable sort
// leaves rows in order as they are: they are checked (one comparison a
// row) and sorted only when they are not.
void JobMonData::SortMit() {
  const auto less = [](const JMMitRow& a, const JMMitRow& b) { return LessGerman(a.Nachname, b.Nachname); };
  if (!std::is_sorted(Mit.begin(), Mit.end(), less)) std::stable_sort(Mit.begin(), Mit.end(), less);
}

void JobMonData::SortRess() {
  const auto less = [](const JMRessRow& a, const JMRessRow& b) { return LessGerman(a.Bezeichnung, b.Bezeichnung); };
  if (!std::is_sorted(Ress.begin(), Ress.end(), less)) std::stable_sort(Ress.begin(), Ress.end(), less);
}

void JobMonData::SortErg(ErgKey key) {
  // Stable: within one key the rows keep the order by Von and Bis. The rows
  // are large: their keys with their places are sorted, then each row is
  // moved once.
  std::vector<std::pair<std::int32_t, std::size_t>> order;
  order.reserve(Erg.size());
  for (std::size_t i = 0; i < Erg.size(); ++i) order.emplace_back(ErgKeyOf(Erg[i], key), i);
  if (std::is_sorted(order.begin(), order.end())) return;
  std::sort(order.begin(), order.end());
  std::vector<JMErgRow> sorted;
  sorted.reserve(Erg.size());
  for (const auto& [k, i] : order) sorted.push_back(std::move(Erg[i]));
  Erg = std::move(sorted);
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
