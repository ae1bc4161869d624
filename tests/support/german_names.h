// Names as users type them, and the one German order in which every list
// that users read shows them, on both engines: "" first (NULL before it
// where a column allows it), then dictionary order ("Ä" with "A", "ß" as
// "ss", accents and then case only breaking ties), texts that ICU finds
// equal by their bytes.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace kalvex::testing {

// "Müller" twice: once with "ü" as one code point, once as "u" and a
// combining diaeresis. Equal to a reader, different bytes.
inline const std::string kMuellerComposed = "M\xC3\xBCller";
inline const std::string kMuellerDecomposed = "Mu\xCC\x88ller";

// In German order, without NULL.
inline const std::vector<std::string> kNamesInGermanOrder = {
    "",        "abel",    "Abel",    "\xC3\x84" "bel",  // Äbel
    "Mueller", "Muller",  kMuellerDecomposed, kMuellerComposed,
    "Oz",      "\xC3\x96" "zt\xC3\xBCrk",  // Öztürk
    "Sch\xC3\xA4" "fer",                   // Schäfer
    "Schulz",  "Strauss", "Strau\xC3\x9F",  // Strauß
    "van Beek", "Zander",
};

// The same names in an order that is none of the ones a list could fall
// into by accident (neither the German, the byte nor the insertion order
// of the expected list).
inline std::vector<std::string> NamesToInsert() {
  std::vector<std::string> names = kNamesInGermanOrder;
  std::reverse(names.begin(), names.end());
  std::rotate(names.begin(), names.begin() + 5, names.end());
  return names;
}

}  // namespace kalvex::testing
