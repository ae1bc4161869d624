/*
 * Sends diagnostic lines to an installed sink or to stderr, one mutex guarding both the output and
 * the sink.
 */
#include "platform/trace.h"

#include <cstdio>
#include <mutex>

namespace kalvex {

namespace {
std::mutex g_traceMutex;
TraceSink g_sink;
}  // namespace

void Trace(std::string_view line) {
  std::lock_guard lock(g_traceMutex);
  if (g_sink) {
    // Runs under the lock, so a sink must not trace itself.
    g_sink(line);
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

TraceSink SetTraceSink(TraceSink sink) {
  std::lock_guard lock(g_traceMutex);
  TraceSink previous = std::move(g_sink);
  g_sink = std::move(sink);
  return previous;
}

}  // namespace kalvex
