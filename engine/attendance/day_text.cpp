/*
 * Turns the state of a day into German display text. DayText works through its candidates in a
 * fixed order: weekend, RollDay, absence, calendar entry and second reason can each replace what
 * was found before, while the violations and the marks after them are used only if the text is
 * still empty. DayErrorText works apart from it and maps an error number to a fixed text.
 */
#include "engine/attendance/day_text.h"

#include <array>
#include <string_view>

#include "model/settings/global_settings.h"
#include "engine/attendance/ergebnis_tag.h"
#include "model/bookings/fehlgrund_io.h"
#include "model/roster/kalender.h"
#include "model/roster/kalender_io.h"
#include "platform/utf8.h"

namespace kalvex {

std::string DayText(const tErgebnis_Tag& day) {
  std::string text;
  if (day.Weekend) text = "Wochenende";
  if (day.RollDay) text = "Rolltag";
  // On a weekend or RollDay the absence shows only if VacationPay or VacationPayExtra is not 0; on
  // other days the text is still empty here.
  if (day.ReasonNumber != -1 && (text.empty() || day.VacationPay != 0 || day.VacationPayExtra != 0)) {
    std::string name;
    GetFehlgrundBezeichnung(day.ReasonNumber, name);
    text = day.HalfDay ? "½ " + name : name;
  }
  // A day with its own target hours (kind 8) does not hide the absence.
  if (day.CalendarKind != -1 && (day.ReasonNumber == -1 || day.CalendarKind != 8)) {
    GetKalEntryBezeichnung(day.CalendarID, day.Date, day.CalendarKind, text);
    if (text.empty()) text = GetKalEntryArtText(day.CalendarKind);
  }
  // Comes after the calendar entry, so a second reason wins over a holiday name.
  if (day.ReasonNumber2 != -1) GetFehlgrundBezeichnung(day.ReasonNumber2, text);
  // Core is tested before frame, so a day with both violations shows only this one. Hours equal to
  // the filter already count.
  if (text.empty() && GlobalSettings.JourShowCoreVio && day.CoreViolation &&
      day.CoreViolationHours >= GlobalSettings.JourCoreVioFilter) {
    text = "Kernzeitverletzung";
  }
  if (text.empty() && GlobalSettings.JourShowFrameVio && day.FrameViolation &&
      day.FrameViolationHours >= GlobalSettings.JourFrameVioFilter) {
    text = "Rahmenzeitverletzung";
  }
  if (text.empty() && day.AutoCompensation) text = "Autom. Ausgleich";
  if (text.empty() && day.PlannedTimesMark) text = "Geplante Einsatzzeiten";
  // A text of at most 255 bytes has at most 255 characters: it stays whole.
  if (text.size() <= 255) return text;
  return utf8::Left(text, 255);
}

std::string DayErrorText(std::int32_t code) {
  static constexpr std::array<std::string_view, 24> kTexts = {
      "Kommen-Buchung fehlt",
      "Gehen-Buchung fehlt",
      "Profil nicht gefunden",
      "Keine Buchungen gefunden",
      "Tagesprofil nicht gefunden",
      "Wochenprofil nicht gefunden",
      "Schichtplan nicht gefunden",
      "Mitarbeiterprofil nicht gefunden",
      "Lohnart nicht gefunden",
      "kein Betriebskalender",
      "Urlaubsmenge unplausibel",
      "Schichtplan ist leer",
      "Schichtplan nicht verankert",
      "ungeplant anwesend",
      "Anwesenheit <> Einsatzplanung",
      "mehrere Abwesenheitsgründe",
      "Anwesend trotz Abwesenheitseintrag",
      "Anwesend trotz Krankheit",
      "Ergebnisse nicht plausibel",
      "Arbeitszeit nicht plausibel",
      "Pausenlänge nicht plausibel",
      "Zu viele Kommen-Buchungen",
      "Zu viele Gehen-Buchungen",
      "Gehtgrundlänge nicht plausibel",
  };
  if (code == 0) return "";
  if (code < 10 || code > 33) return "<unbekannt>";
  // The table starts at code 10: code 23 reads entry 13, "ungeplant anwesend", and code 33 the
  // last one, entry 23. The order of the texts must therefore follow the codes.
  return std::string(kTexts[static_cast<std::size_t>(code - 10)]);
}

}  // namespace kalvex
