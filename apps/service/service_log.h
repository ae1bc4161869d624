// The service host's own log: the file named by the switch LOGFILE. Its lines
// tell an administrator how far an installation or a service start came
// when there is no terminal to look at.
#pragma once

#include <string>

namespace kalvex {

class ServiceLog {
 public:
  // An empty file name switches the log off.
  explicit ServiceLog(std::string fileName = {});

  bool LoggingOn() const { return !fileName_.empty(); }
  const std::string& FileName() const { return fileName_; }

  // The host's lines: to the trace output and appended to the file.
  void WriteServiceLog(const std::string& text) const;
  // The running service's lines: appended to the file only.
  void Log(const std::string& text) const;

 private:
  std::string fileName_;
};

}  // namespace kalvex
