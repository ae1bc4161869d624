/*
 * Carries the fields that an exception day shares with its request between the record and a table
 * row, in both directions. AusnahmeColumns names the columns once; BindAusnahmeColumns pairs these
 * names by position with an array of values, while ReadAusnahmeColumns fetches each field by its
 * name. Minute counts and lengths become hours on the way out and minutes again on the way in. A
 * new column therefore needs an entry in the name list, one at the same place in the value array,
 * and a line in the reader.
 */
#include "model/bookings/ausnahme_columns.h"

#include "common/core/obtime.h"
#include "model/access/reader_helpers.h"
#include "platform/db/query.h"

namespace kalvex {

namespace {

// Turns a minute count of the record into the hours of the table: 90 becomes 1.5.
Value Hours(std::int32_t minutes) { return MinutesToHours(minutes); }
// A length is kept in a tObTime but stored as hours, not as a clock time: 0:45 goes out as 0.75.
Value LengthHours(const tObTime& t) { return MinutesToHours(t.GetMinutes()); }
Value TimeOfDay(const tObTime& t) { return Value::Time(t.GetDateTime()); }

// The way back from LengthHours: 0.75 hours are read as 45 minutes and set as 0:45.
void ReadLength(const db::Query& q, const char* name, tObTime& t) { t.SetMinutesOfDay(ReadHoursAsMinutes(q, name)); }

// The two modes differ only for an empty column. Null leaves the handling to ReadDate, which gives
// the null date; DayZero sets the date-time 0 explicitly, so the date becomes 30.12.1899 and
// counts as filled.
void ReadAusnahmeDate(const db::Query& q, const char* name, EmptyAusnahmeDate emptyDate, tObDate& date) {
  if (emptyDate == EmptyAusnahmeDate::Null) {
    ReadDate(q, name, date);
    return;
  }
  const Value& v = q.FieldByName(name);
  date.SetDateTime(v.IsNull() ? 0.0 : v.AsDateTime());
}

}  // namespace

const std::vector<std::string>& AusnahmeColumns() {
  // Built at the first call and kept until the program ends, so the returned reference stays
  // valid. The order is binding for BindAusnahmeColumns. It is not the order of the record's
  // members: here the weekdays run from Monday to Sunday, there Sunday comes first.
  static const std::vector<std::string> columns = {
      "MitID",         "Von",          "Bis",           "Art",          "Kommentar",    "man_Art",
      "man_Plan",      "man_ZProf",    "man_BProf",     "man_PProf",    "man_SWo",      "man_NoSAut",
      "alt_Pause",     "alt_PauseAb",  "alt_Kalender",  "alt_Abteilung", "alt_KostSt",  "add_NettoZeit",
      "add_BewZeit",   "add_BewLA",    "add_BewDecr",   "Gen_TBegin",   "Gen_TEnd",     "Gen_BewBegin",
      "Gen_BewEnd",    "AccChg_Amount", "AccChg_Source", "AccChg_Dest", "AccChg_LA",    "AccChg_Recalc",
      "Sim_Mo",        "Sim_Di",       "Sim_Mi",        "Sim_Do",       "Sim_Fr",       "Sim_Sa",
      "Sim_So",        "Sim_Time1",    "Sim_Time2",     "Sim_Time3",    "Sim_Time4",    "Sim_Kind1",
      "Sim_Kind2",     "Sim_Kind3",    "Sim_Kind4",     "Sim_Fe",       "Sim_HalbTage", "Sim_Anw1",
      "Sim_Anw2",      "PaidBreakKind", "PaidBreakLen", "Bonus_From",   "Bonus_To",     "Account1_Off",
      "Account2_Off",  "Account3_Off", "EventAttID"};
  return columns;
}

// The query's text must already contain a parameter for each of the columns. RecNo, Status and
// SortKey are not among them and remain the caller's business. Kommentar is bound at its full
// length, so a caller that wants the cut to 80 characters runs TrimKommentar first.
void BindAusnahmeColumns(db::Query& q, const tBasisAusnahme& a) {
  // Each value stands at the index of its column name: index 12, for example, is alt_Pause in both
  // lists. A value in the wrong place would be written to another column without any error here.
  const Value values[] = {a.MitID,
                          Value::Date(a.Zeitraum.From.GetDateTime()),
                          Value::Date(a.Zeitraum.To.GetDateTime()),
                          ByteParam(a.Art),
                          a.Kommentar,
                          ByteParam(a.man_Art),
                          a.man_Plan,
                          a.man_ZProf,
                          a.man_BProf,
                          a.man_PProf,
                          ByteParam(a.man_SWo),
                          a.man_NoSAut,
                          Hours(a.alt_Pause),
                          Hours(a.alt_PauseAb),
                          a.alt_Kalender,
                          a.alt_Abteilung,
                          a.alt_KostSt,
                          Hours(a.add_NettoZeit),
                          Hours(a.add_BewZeit),
                          a.add_BewLA,
                          a.add_BewDecr,
                          a.Gen_TBegin,
                          a.Gen_TEnd,
                          a.Gen_BewBegin,
                          a.Gen_BewEnd,
                          Hours(a.AccChg_Amount),
                          a.AccChg_Source,
                          a.AccChg_Dest,
                          a.AccChg_LA,
                          a.AccChg_Recalc,
                          a.Sim_Mo,
                          a.Sim_Di,
                          a.Sim_Mi,
                          a.Sim_Do,
                          a.Sim_Fr,
                          a.Sim_Sa,
                          a.Sim_So,
                          TimeOfDay(a.Sim_Time1),
                          TimeOfDay(a.Sim_Time2),
                          TimeOfDay(a.Sim_Time3),
                          TimeOfDay(a.Sim_Time4),
                          ByteParam(a.Sim_Kind1),
                          ByteParam(a.Sim_Kind2),
                          ByteParam(a.Sim_Kind3),
                          ByteParam(a.Sim_Kind4),
                          a.Sim_Fe,
                          a.Sim_HalbTage,
                          a.Sim_Anw1,
                          a.Sim_Anw2,
                          ByteParam(a.PaidBreakKind),
                          LengthHours(a.PaidBreakLen),
                          LengthHours(a.Bonus_From),
                          LengthHours(a.Bonus_To),
                          a.Account1_Off,
                          a.Account2_Off,
                          a.Account3_Off,
                          a.EventAttID};
  // Checks the number of values only, not their order. The loop below runs to the length of the
  // name list, so this number, the array and the list have to change together.
  static_assert(sizeof(values) / sizeof(values[0]) == 57);
  const auto& columns = AusnahmeColumns();
  for (std::size_t i = 0; i < columns.size(); ++i) q.ParamByName(columns[i]) = values[i];
}

// Fields are found by name, so the column order of the SELECT does not matter. RecNo, Status and
// SortKey keep their values; after reading, the caller sets the key with MakeSortKey if the record
// goes into a sorted list. When a field raises, the fields copied before it already hold the new
// row.
void ReadAusnahmeColumns(const db::Query& q, tBasisAusnahme& a, EmptyAusnahmeDate emptyDate) {
  a.MitID = q.AsInt("MitID");
  ReadAusnahmeDate(q, "Von", emptyDate, a.Zeitraum.From);
  ReadAusnahmeDate(q, "Bis", emptyDate, a.Zeitraum.To);
  a.Art = ReadByte(q, "Art");
  a.Kommentar = ReadText(q, "Kommentar", 255);
  a.man_Art = ReadByte(q, "man_Art");
  a.man_Plan = q.AsInt("man_Plan");
  a.man_ZProf = q.AsInt("man_ZProf");
  a.man_BProf = q.AsInt("man_BProf");
  a.man_PProf = q.AsInt("man_PProf");
  a.man_SWo = ReadByte(q, "man_SWo");
  a.man_NoSAut = q.AsBool("man_NoSAut");
  // Stored hours become whole minutes again, so 0.5 gives 30.
  a.alt_Pause = ReadHoursAsMinutes(q, "alt_Pause");
  a.alt_PauseAb = ReadHoursAsMinutes(q, "alt_PauseAb");
  a.alt_Kalender = q.AsInt("alt_Kalender");
  a.alt_Abteilung = q.AsInt("alt_Abteilung");
  a.alt_KostSt = q.AsInt("alt_KostSt");
  a.add_NettoZeit = ReadHoursAsMinutes(q, "add_NettoZeit");
  a.add_BewZeit = ReadHoursAsMinutes(q, "add_BewZeit");
  a.add_BewLA = q.AsInt("add_BewLA");
  a.add_BewDecr = q.AsBool("add_BewDecr");
  a.Gen_TBegin = q.AsBool("Gen_TBegin");
  a.Gen_TEnd = q.AsBool("Gen_TEnd");
  a.Gen_BewBegin = q.AsBool("Gen_BewBegin");
  a.Gen_BewEnd = q.AsBool("Gen_BewEnd");
  a.AccChg_Amount = ReadHoursAsMinutes(q, "AccChg_Amount");
  a.AccChg_Source = q.AsInt("AccChg_Source");
  a.AccChg_Dest = q.AsInt("AccChg_Dest");
  a.AccChg_LA = q.AsInt("AccChg_LA");
  a.AccChg_Recalc = q.AsBool("AccChg_Recalc");
  a.Sim_Mo = q.AsBool("Sim_Mo");
  a.Sim_Di = q.AsBool("Sim_Di");
  a.Sim_Mi = q.AsBool("Sim_Mi");
  a.Sim_Do = q.AsBool("Sim_Do");
  a.Sim_Fr = q.AsBool("Sim_Fr");
  a.Sim_Sa = q.AsBool("Sim_Sa");
  a.Sim_So = q.AsBool("Sim_So");
  // The simulated bookings are clock times and are read as such, unlike the lengths further down,
  // which arrive as hours.
  ReadTimeOfDay(q, "Sim_Time1", a.Sim_Time1);
  ReadTimeOfDay(q, "Sim_Time2", a.Sim_Time2);
  ReadTimeOfDay(q, "Sim_Time3", a.Sim_Time3);
  ReadTimeOfDay(q, "Sim_Time4", a.Sim_Time4);
  a.Sim_Kind1 = ReadByte(q, "Sim_Kind1");
  a.Sim_Kind2 = ReadByte(q, "Sim_Kind2");
  a.Sim_Kind3 = ReadByte(q, "Sim_Kind3");
  a.Sim_Kind4 = ReadByte(q, "Sim_Kind4");
  a.Sim_Fe = q.AsBool("Sim_Fe");
  a.Sim_HalbTage = q.AsBool("Sim_HalbTage");
  a.Sim_Anw1 = q.AsBool("Sim_Anw1");
  a.Sim_Anw2 = q.AsBool("Sim_Anw2");
  a.PaidBreakKind = ReadByte(q, "PaidBreakKind");
  ReadLength(q, "PaidBreakLen", a.PaidBreakLen);
  // Bonus_From and Bonus_To also travel as hours: 6.5 gives 390 minutes, that is 6:30.
  ReadLength(q, "Bonus_From", a.Bonus_From);
  ReadLength(q, "Bonus_To", a.Bonus_To);
  a.Account1_Off = q.AsInt("Account1_Off");
  a.Account2_Off = q.AsInt("Account2_Off");
  a.Account3_Off = q.AsInt("Account3_Off");
  a.EventAttID = q.AsInt("EventAttID");
}

}  // namespace kalvex
