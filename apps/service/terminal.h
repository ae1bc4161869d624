// Where the service host shows its messages and asks its questions. The
// program gives it the console; tests give it scripted answers.
#pragma once

#include <optional>
#include <string>

namespace kalvex {

enum class MessageKind { Information, Error };

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Shows one message (a line break follows it).
  virtual void Show(MessageKind kind, const std::string& text) = 0;
  // True when someone can answer: the input is a terminal.
  virtual bool CanAsk() const = 0;
  // Writes the prompt without a line break and reads one line; nothing at
  // the end of the input.
  virtual std::optional<std::string> Ask(const std::string& prompt) = 0;
};

// stdout for information, stderr for errors, questions on stdin when it is a terminal.
class ConsoleTerminal : public Terminal {
 public:
  void Show(MessageKind kind, const std::string& text) override;
  bool CanAsk() const override;
  std::optional<std::string> Ask(const std::string& prompt) override;
};

// A yes/no question: "j" answers Yes and "n" No, in either case; any other
// answer asks again. Without a terminal, or at the end of the input, the
// answer is No.
bool Confirm(Terminal& terminal, const std::string& question);

}  // namespace kalvex
