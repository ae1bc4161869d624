// The request's Host field as HTTP/1.1 defines it: a host (a bracketed IP
// literal, or a name of the characters a URI's host may hold, which takes
// in IPv4 addresses) and an optional ":" with a port's digits, or empty.
// A request with an invalid Host or two of them is refused: a proxy in front
// may read such a request as meant for another host than the road sees.
#pragma once

#include <string_view>

namespace kalvex::http {

bool ValidHostField(std::string_view value);

}  // namespace kalvex::http
