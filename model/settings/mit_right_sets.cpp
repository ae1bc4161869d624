/*
 * Loads the facts for DecideMitRight into hash containers in the constructor; afterwards the four
 * overrides answer from memory without a query. Later changes in the database therefore show only
 * in a newly built object.
 */
#include "model/settings/mit_right_sets.h"

#include "model/settings/benutzer.h"
#include "model/settings/right_rows.h"
#include "platform/db/database.h"
#include "platform/db/query.h"

namespace kalvex {

MitRightFactSets::MitRightFactSets(const tBenutzer& user, const std::vector<MitAbteilung>& employees,
                                   db::Database& dataDb, db::Database& rightsDb) {
  abteilung_.reserve(employees.size());
  // emplace keeps the first entry if a mitID occurs twice.
  for (const MitAbteilung& e : employees) abteilung_.emplace(e.mitID, e.abteilung);

  db::Query q(dataDb);
  q.Add("SELECT MitID,GrpID FROM tbl_mit_grp");
  q.Open();
  for (; !q.Eof(); q.Next()) gruppen_[q.AsInt("MitID")].push_back(q.AsInt("GrpID"));

  // With AlleAbt the set stays empty and AbteilungGranted would answer false, so the flag must be
  // tested before asking, as DecideMitRight does. The same holds for AlleMitGrp below.
  if (!user.AlleAbt) abteilungGranted_ = ValidRightKeys(rightsDb, "tbl_sys_user_abt", "AbtID", user.RecNo);
  if (!user.AlleMitGrp) gruppeGranted_ = ValidRightKeys(rightsDb, "tbl_sys_user_mgrp", "GrpID", user.RecNo);
}

std::int32_t MitRightFactSets::Abteilung(std::int32_t mitID) {
  const auto it = abteilung_.find(mitID);
  return it == abteilung_.end() ? 0 : it->second;
}

bool MitRightFactSets::AbteilungGranted(std::int32_t abtID) { return abteilungGranted_.count(abtID) > 0; }

std::vector<std::int32_t> MitRightFactSets::Gruppen(std::int32_t mitID) {
  const auto it = gruppen_.find(mitID);
  return it == gruppen_.end() ? std::vector<std::int32_t>{} : it->second;
}

bool MitRightFactSets::GruppeGranted(std::int32_t grpID) { return gruppeGranted_.count(grpID) > 0; }

}  // namespace kalvex
