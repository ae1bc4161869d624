// The facts of the employee rule (mit_right_decision.h) for all employees at
// once, for the load of a user's visible employees: the groups of all
// employees in one query and the user's valid department and group rights
// in one query each, held in memory for the rule to ask.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/settings/mit_right_decision.h"
#include "model/lookups/employment.h"

namespace kalvex {

namespace db {
class Database;
}

class MitRightFactSets : public MitRightFacts {
 public:
  // `employees` are today's departments (GetAktuelleAbteilungen); the groups
  // come from dataDb, the rights of `user` from rightsDb. Rights of a kind
  // the user holds wholesale (AlleAbt, AlleMitGrp) are not read: the rule
  // never asks for them. An error of a rights query counts as no row, as in
  // the single check; an error of the group query reaches the caller.
  MitRightFactSets(const tBenutzer& user, const std::vector<MitAbteilung>& employees, db::Database& dataDb,
                   db::Database& rightsDb);

  std::int32_t Abteilung(std::int32_t mitID) override;
  bool AbteilungGranted(std::int32_t abtID) override;
  std::vector<std::int32_t> Gruppen(std::int32_t mitID) override;
  bool GruppeGranted(std::int32_t grpID) override;

 private:
  std::unordered_map<std::int32_t, std::int32_t> abteilung_;
  std::unordered_map<std::int32_t, std::vector<std::int32_t>> gruppen_;
  std::unordered_set<std::int32_t> abteilungGranted_;
  std::unordered_set<std::int32_t> gruppeGranted_;
};

}  // namespace kalvex
