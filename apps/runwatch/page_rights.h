// Which employees and resources the logged-in user may see, asked once per
// page instead of once per row: everybody for a user with all data; with the
// rights loaded into "##mitright" / "##ressright", the user's rows of that
// table in one query; otherwise the single check of each key (HasMitRight,
// HasRessRight), which reads the rights row by row.
#pragma once

#include <cstdint>
#include <unordered_set>

namespace kalvex::runwatch {

class VisibleKeys {
 public:
  static VisibleKeys Employees();
  static VisibleKeys Resources();

  // HasMitRight / HasRessRight of the current user for the key.
  bool operator()(std::int32_t key) const;

 private:
  enum class Source { All, Listed, EachKey };
  VisibleKeys(bool resources, Source source) : resources_(resources), source_(source) {}

  bool resources_;
  Source source_;
  std::unordered_set<std::int32_t> listed_;
};

}  // namespace kalvex::runwatch
