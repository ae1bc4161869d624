/*
 * Copies the current row of a time-account query into a tMitZeitkonto. The caller must have opened
 * the query, placed it on a row and selected the columns named here; the code neither moves the
 * query nor tests for its end. The six limit groups share one pattern of follow-up columns, which
 * ReadLimitTarget reads by prefix. Accounts and wage types are resolved on the database passed in,
 * which must be the one the row came from.
 */
#include "model/master/zeitkonto_columns.h"

#include <cstdint>
#include <string>

#include "model/access/reader_helpers.h"
#include "model/lookups/lohnart_io.h"
#include "model/master/mitarbeiter_table.h"
#include "platform/db/query.h"

namespace kalvex {

namespace {

// One limit group's account, wage type, factor and combined mark.
void ReadLimitTarget(const db::Query& q, const std::string& group, db::Database& database, std::int32_t& kto,
                     std::string& la, double& fak, bool& komb) {
  // The prefix PerLimO reads PerLimO_Kto, PerLimO_LA, PerLimO_Fak and PerLimO_Komb. Accounts go
  // through GetMitZeitkontoNummerByRecNo, not the master-table lookup that day and week rules use.
  kto = GetMitZeitkontoNummerByRecNo(q.AsInt(group + "_Kto"), &database);
  la = GetLohnartNummerByRecNo(q.AsInt(group + "_LA"), &database);
  fak = q.AsDouble(group + "_Fak");
  komb = q.AsBool(group + "_Komb");
}

}  // namespace

void CopyZeitkontoColumns(const db::Query& q, tMitZeitkonto& k, db::Database& database) {
  k.Nummer = q.AsInt("Nummer");
  k.InUse = q.AsBool("InUse");
  k.Saldo = ReadHoursAsMinutes(q, "Saldo");
  k.PerLimO_aktiv = q.AsBool("PerLimO_aktiv");
  k.PerLimO = ReadHoursAsMinutes(q, "PerLimO");
  ReadLimitTarget(q, "PerLimO", database, k.PerLimO_Kto, k.PerLimO_LA, k.PerLimO_Fak, k.PerLimO_Komb);
  k.PerLimU_aktiv = q.AsBool("PerLimU_aktiv");
  k.PerLimU = ReadHoursAsMinutes(q, "PerLimU");
  ReadLimitTarget(q, "PerLimU", database, k.PerLimU_Kto, k.PerLimU_LA, k.PerLimU_Fak, k.PerLimU_Komb);
  k.Vortrag = ReadHoursAsMinutes(q, "Vortrag");
  k.VorLimO_aktiv = q.AsBool("VorLimO_aktiv");
  k.VorLimO = ReadHoursAsMinutes(q, "VorLimO");
  ReadLimitTarget(q, "VorLimO", database, k.VorLimO_Kto, k.VorLimO_LA, k.VorLimO_Fak, k.VorLimO_Komb);
  k.VorLimU_aktiv = q.AsBool("VorLimU_aktiv");
  k.VorLimU = ReadHoursAsMinutes(q, "VorLimU");
  ReadLimitTarget(q, "VorLimU", database, k.VorLimU_Kto, k.VorLimU_LA, k.VorLimU_Fak, k.VorLimU_Komb);
  // The two GesLim groups have no _aktiv columns: UseGesLim is the one switch read for them, and
  // the amounts come from ZuLimit and EntLimit.
  k.UseGesLim = q.AsBool("UseGesLim");
  k.ZuLimit = ReadHoursAsMinutes(q, "ZuLimit");
  k.ZuSumme = ReadHoursAsMinutes(q, "ZuSumme");
  ReadLimitTarget(q, "GesLimO", database, k.GesLimO_Kto, k.GesLimO_LA, k.GesLimO_Fak, k.GesLimO_Komb);
  k.EntLimit = ReadHoursAsMinutes(q, "EntLimit");
  k.EntSumme = ReadHoursAsMinutes(q, "EntSumme");
  ReadLimitTarget(q, "GesLimU", database, k.GesLimU_Kto, k.GesLimU_LA, k.GesLimU_Fak, k.GesLimU_Komb);
  k.VorfilterArt = static_cast<std::uint8_t>(q.AsInt("VorfilterArt"));
  k.Vorfilter = ReadHoursAsMinutes(q, "Vorfilter");
  k.Umspeichern = q.AsBool("Umspeichern");
  // Narrowed to one byte, unlike the limit accounts above, so the number must stay within 0 to
  // 255.
  k.Umsp_Kto = static_cast<std::uint8_t>(GetMitZeitkontoNummerByRecNo(q.AsInt("Umsp_Kto"), &database));
  k.Umsp_Fak = q.AsDouble("Umsp_Fak");
  k.TagAnteil = ReadHoursAsMinutes(q, "TagAnteil");
  k.VorMind_Off = q.AsBool("VorMind_Off");
  k.LimOSollDiff = q.AsBool("LimOSollDiff");
}

}  // namespace kalvex
