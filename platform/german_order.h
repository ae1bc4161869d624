// The one German order of texts that users read, the same in SQL on both
// engines and in memory: ICU's standard German collation (dictionary order,
// DIN 5007-1: "Ä" sorts with "A" and "ß" as "ss"; accents, then case, only
// break ties), at the tertiary strength of PostgreSQL's "de-DE-x-icu".
// Texts that ICU finds equal but whose bytes differ are ordered by their
// bytes, as PostgreSQL's deterministic collations do, so the order is total
// and the same on every engine.
//
// Byte order would put "König" after "Krüger" and every lower-case name and
// umlaut after "Z"; a server's default collation depends on how it was set
// up. Neither is an order a German user can look things up in.
#pragma once

#include <string_view>

namespace kalvex {

// Negative, zero or positive as a sorts before, with or after b. Invalid
// UTF-8 is compared as ICU reads it (each bad byte as U+FFFD), then by bytes.
// Safe to call from any thread.
int CompareGerman(std::string_view a, std::string_view b);

inline bool LessGerman(std::string_view a, std::string_view b) { return CompareGerman(a, b) < 0; }

}  // namespace kalvex
