// The one rule by which a user may see an employee, asked of the facts of
// that employee: the department the employee works in today and the right
// on it, then the employee's groups and the rights on them. The single check
// (HasMitRight) reads the facts row by row as the rule asks for them; the
// load of all employees (LoadMitRights) reads them for everybody at once.
// Both decide here, so the two cannot drift apart.
#pragma once

#include <cstdint>
#include <vector>

namespace kalvex {

struct tBenutzer;

class MitRightFacts {
 public:
  virtual ~MitRightFacts() = default;
  // The employee's department today; 0 for none.
  virtual std::int32_t Abteilung(std::int32_t mitID) = 0;
  // Whether the user holds a valid right on the department.
  virtual bool AbteilungGranted(std::int32_t abtID) = 0;
  // The GrpID of each of the employee's group rows; empty for none.
  virtual std::vector<std::int32_t> Gruppen(std::int32_t mitID) = 0;
  // Whether the user holds a valid right on the group.
  virtual bool GruppeGranted(std::int32_t grpID) = 0;
};

// The department of today counts with AlleAbt or a right on it; failing
// that, an employee in at least one group counts with AlleMitGrp or a right
// on any one group (GrpID 0 is no group). Employee 0, AlleDaten and the
// loaded rights tables are the callers' business.
bool DecideMitRight(const tBenutzer& user, std::int32_t mitID, MitRightFacts& facts);

}  // namespace kalvex
