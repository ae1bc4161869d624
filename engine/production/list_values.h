// How the production lists (employees, resources, orders) read a row's
// values into their entries.
#pragma once

#include <cstddef>
#include <string>

#include "common/base/basefunc.h"
#include "platform/utf8.h"
#include "platform/value.h"

namespace kalvex {

// A text column as the list readers read it (NULL empty, at most 255
// bytes), cut to the entry's length.
inline std::string ListText(const Value& v, std::size_t length) {
  return v.IsNull() ? std::string() : utf8::Left(CutShortStr(v.AsString()), length);
}

// A number column; NULL reads as 0.
inline double ListNumber(const Value& v) { return v.IsNull() ? 0.0 : v.AsDouble(); }

}  // namespace kalvex
