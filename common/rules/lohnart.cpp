#include "common/rules/lohnart.h"

#include "common/base/basefunc.h"
#include "platform/utf8.h"

namespace kalvex {

void tLohnart::Clear() {
  const std::int32_t recNo = RecNo;
  *this = tLohnart{};
  RecNo = recNo;
  SetFaktor(1.0);
}

void tLohnart::AssignTo(tLohnart& target) const {
  if (&target == this) return;
  const std::int32_t recNo = target.RecNo;
  target = *this;
  target.RecNo = recNo;
}

bool tLohnart::MatchesMerkmale(std::string_view merkmale) const {
  // Neither excluded nor required marks: every employee's marks match (most
  // wage types, asked once per evaluation line).
  if (AusMkm.empty() && EinMkm.empty()) return true;
  // Marks are characters, not bytes: "Ä" and "Ö" share their first UTF-8 byte.
  const CharSet marks = StrToCharSet(merkmale);
  bool excluded = false;
  if (!marks.Empty()) {
    for (char32_t c : utf8::Decode(AusMkm)) {
      if (marks.Contains(c)) {
        excluded = true;
        break;
      }
    }
  }
  if (excluded) return false;
  for (char32_t c : utf8::Decode(EinMkm)) {
    if (!marks.Contains(c)) return false;
  }
  return true;
}

}  // namespace kalvex
