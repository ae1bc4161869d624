/*
 * Rounds date-times to whole seconds and writes ids and date-times as fixed-length keys;
 * DateTimeKey goes through ToSeconds, so keys and interval arithmetic round alike.
 */
#include "engine/production/sort_keys.h"

namespace kalvex {

std::int64_t ToSeconds(TDateTime value) {
  const std::int64_t ms = DateTimeToMSecs(value);
  // Floor division, so that values before the epoch day round alike.
  const std::int64_t shifted = ms + 500;
  // Plain division would truncate toward zero: -1501 ms shifts to -1001 and must give -2, not -1.
  return shifted >= 0 ? shifted / 1000 : -((-shifted + 999) / 1000);
}

TDateTime FromSeconds(std::int64_t seconds) {
  return static_cast<double>(seconds) / static_cast<double>(kSecondsPerDay);
}

std::string IdKey(std::int32_t id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Unsigned, so the shifts bring in zeros; -1 becomes "FFFFFFFF" and sorts after every positive
  // id.
  const auto value = static_cast<std::uint32_t>(id);
  std::string key(8, '0');
  for (int i = 7, shift = 0; i >= 0; --i, shift += 4) key[static_cast<std::size_t>(i)] = kHex[(value >> shift) & 0xF];
  return key;
}

std::string DateTimeKey(TDateTime value) {
  // Rounding comes before decoding so that a carry reaches every part: 23:59:59.700 becomes
  // midnight of the next day.
  const TDateTime rounded = FromSeconds(ToSeconds(value));
  const CivilDate d = DecodeDate(rounded);
  const CivilTime t = DecodeTime(rounded);
  std::string key(7, '\0');
  // High byte first keeps years in order: 2024 gives 7 and 232.
  key[0] = static_cast<char>(static_cast<unsigned char>((d.year / 256) & 0xFF));
  key[1] = static_cast<char>(static_cast<unsigned char>(d.year % 256));
  key[2] = static_cast<char>(static_cast<unsigned char>(d.month));
  key[3] = static_cast<char>(static_cast<unsigned char>(d.day));
  key[4] = static_cast<char>(static_cast<unsigned char>(t.hour));
  key[5] = static_cast<char>(static_cast<unsigned char>(t.minute));
  key[6] = static_cast<char>(static_cast<unsigned char>(t.second));
  return key;
}

}  // namespace kalvex
