// Trace output: the diagnostic lines the programs write while they run.
//
// Lines go to stderr by default. Tests install a sink to capture them.
// Writing is serialised, so worker threads may trace at any time.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kalvex {

// Writes one line (no trailing newline needed).
void Trace(std::string_view line);

// Replaces the destination of trace lines; an empty function restores stderr.
// Returns the previous sink.
using TraceSink = std::function<void(std::string_view)>;
TraceSink SetTraceSink(TraceSink sink);

}  // namespace kalvex
