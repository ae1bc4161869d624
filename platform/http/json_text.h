// The text of an answer's JSON, as nlohmann's dump() writes it (no
// indent, UTF-8 kept, invalid UTF-8 refused with its type_error), only
// faster where the answers spend their time: strings of plain ASCII, which
// most names, keys and numbers in text form are, go out in one copy
// instead of byte by byte through the library's UTF-8 check. Any other
// string, and every floating-point number, is written by the library.
#pragma once

#include <string>

#include "platform/http/remote_values.h"

namespace kalvex::http {

// Appends the text of value to out; throws OrderedJson::type_error where
// dump() does (a string that is not valid UTF-8).
void AppendJsonText(std::string& out, const OrderedJson& value);

}  // namespace kalvex::http
