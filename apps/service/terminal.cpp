/*
 * Console input and output for the service host, and the yes/no question built on any Terminal.
 */
#include "apps/service/terminal.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace kalvex {

void ConsoleTerminal::Show(MessageKind kind, const std::string& text) {
  std::FILE* stream = kind == MessageKind::Error ? stderr : stdout;
  std::fprintf(stream, "%s\n", text.c_str());
  std::fflush(stream);
}

bool ConsoleTerminal::CanAsk() const { return ::isatty(STDIN_FILENO) == 1; }

std::optional<std::string> ConsoleTerminal::Ask(const std::string& prompt) {
  std::fputs(prompt.c_str(), stdout);
  // The prompt has no line break, so without the flush it could stay in the buffer while the read
  // waits.
  std::fflush(stdout);
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  return line;
}

bool Confirm(Terminal& terminal, const std::string& question) {
  if (!terminal.CanAsk()) return false;
  while (const auto answer = terminal.Ask(question + " (j/n) ")) {
    // Only the first character that is not blank decides: "  Ja" is Yes, and an empty line asks
    // again.
    const auto first = answer->find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    const char c = (*answer)[first];
    if (c == 'j' || c == 'J') return true;
    if (c == 'n' || c == 'N') return false;
  }
  return false;
}

}  // namespace kalvex
