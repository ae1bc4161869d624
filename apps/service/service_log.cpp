#include "apps/service/service_log.h"

#include <fstream>

#include "platform/trace.h"

namespace kalvex {

ServiceLog::ServiceLog(std::string fileName) : fileName_(std::move(fileName)) {}

void ServiceLog::WriteServiceLog(const std::string& text) const {
  if (!LoggingOn()) return;
  Trace(text);
  Log(text);
}

void ServiceLog::Log(const std::string& text) const {
  if (!LoggingOn()) return;
  // Opened per line, so the lines stand in the file even when the process is
  // killed, and a file removed meanwhile is made again. A file that cannot be
  // written loses the line: the log must never stop the service.
  std::ofstream file(fileName_, std::ios::app | std::ios::binary);
  file << text << '\n';
}

}  // namespace kalvex
