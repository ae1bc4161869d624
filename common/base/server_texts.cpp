#include "common/base/server_texts.h"

#include <cmath>
#include <cstdio>

#include "common/base/basefunc.h"
#include "common/base/global_state.h"
#include "platform/utf8.h"

namespace kalvex {

namespace {
const char* const kUnbekannt = "<unbekannt>";
}

std::string PadRightStr(std::string_view text, std::size_t width) {
  const std::size_t length = utf8::Length(text);
  if (length >= width) return utf8::Left(text, width);
  return std::string(text) + std::string(width - length, ' ');
}

std::string FloatToStrFixed2(double value) {
  char buf[64];
  // Fifteen significant digits: beyond them the value is written in
  // exponent form, as the German fixed format does.
  if (std::fabs(value) >= 1e15)
    std::snprintf(buf, sizeof buf, "%.14E", value);
  else
    std::snprintf(buf, sizeof buf, "%.2f", value);
  std::string text = buf;
  for (char& c : text)
    if (c == '.') c = ',';
  return text;
}

std::string CharsToShortStr(const char* chars, std::size_t count) { return std::string(chars, count); }

std::string HoursToHourMinText(double hours) {
  const double whole = std::trunc(hours);
  const int minutes = static_cast<int>(std::nearbyint(std::fabs(hours - whole) * 60.0));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%d:%.2d", (hours < 0 && hours > -1) ? "-" : "", static_cast<int>(whole), minutes);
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
