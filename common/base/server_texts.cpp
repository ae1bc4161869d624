/*
 * Turns values into the short German texts that reports and lists show. The functions keep no
 * state of their own; GetBuchungsArtText alone depends on shared data, the leave-reason names in
 * GehtgrundNamen. Codes without a name give one common text instead of an error.
 */
#include "common/base/server_texts.h"

#include <cmath>
#include <cstdio>

#include "common/base/basefunc.h"
#include "common/base/german_format.h"
#include "common/base/global_state.h"
#include "platform/utf8.h"

namespace kalvex {

namespace {
const char* const kUnbekannt = "<unbekannt>";
}

std::string PadRightStr(std::string_view text, std::size_t width) {
  const std::size_t length = utf8::Length(text);
  // Leaving here also keeps the unsigned subtraction below from wrapping round.
  if (length >= width) return utf8::Left(text, width);
  return std::string(text) + std::string(width - length, ' ');
}

std::string FloatToStrFixed2(double value) { return FormatFixed(value, 2, GermanFormatSettings, 15); }

// The explicit count means the array needs no terminating zero, but count bytes must be readable.
std::string CharsToShortStr(const char* chars, std::size_t count) { return std::string(chars, count); }

std::string HoursToHourMinText(double hours) {
  // The whole value is rounded to minutes before it is split: rounding only
  // the fraction's minutes gave "151:60" for 151.9999999 h (twenty days of
  // 7.6 h) and "-0:00" for a value that rounds to nothing.
  const double total = std::nearbyint(hours * 60.0);
  // Must come before the cast, which is undefined for NaN, infinity or values beyond long long.
  // Below 9e15 a double still holds each whole minute exactly.
  if (!std::isfinite(total) || std::fabs(total) > 9e15) return "0:00";
  const long long minutes = static_cast<long long>(std::fabs(total));
  char buf[64];
  // The sign is written apart because -15 / 60 is 0 and would lose it. A rounded -0.0 is not below
  // zero, so -0.001 h gives "0:00".
  std::snprintf(buf, sizeof buf, "%s%lld:%.2lld", total < 0 ? "-" : "", minutes / 60, minutes % 60);
  return buf;
}

std::string GetChgActionText(std::int32_t action) {
  switch (action) {
    case 1: return "Änderung";
    case 2: return "Löschung";
    default: return kUnbekannt;
  }
}

std::string GetChgCauseText(std::int32_t cause) {
  switch (cause) {
    case 0: return "<nicht ausgefüllt>";
    case 1: return "Ursprüngliche Daten fehlerhaft";
    case 2: return "Erfasste Daten zuviel/überflüssig";
    case 3: return "Erfassung lückenhaft/vergessen";
    default: return kUnbekannt;
  }
}

std::string GetBuchungsArtText(std::uint8_t kind) {
  // Codes 0 to 29 cannot collide with the letters, which start at 65 for 'A'.
  if (kind < GehtgrundNamen.size()) return GehtgrundNamen[kind];
  switch (kind) {
    case 'A': return "Bearbeitungsbeginn";
    case 'E': return "Bearbeitungsende";
    case 'F': return "Fertigmeldung";
    case 'G': return "Gehen";
    case 'H': return "Bearbeitungsunterbrechung";
    case 'K': return "Kommen";
    case 'M': return "Mannlos";
    case 'R': return "Rüsten";
    default: return kUnbekannt;
  }
}

}  // namespace kalvex
