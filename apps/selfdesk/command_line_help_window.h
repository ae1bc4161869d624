// The window "Kommandozeilen-Optionen": the command-line help in a
// read-only text field, closed with OK.
#pragma once

#include <QDialog>
#include <string>

class QPlainTextEdit;

namespace kalvex::selfdesk {

class Tfrm_CommandlineHelp : public QDialog {
 public:
  explicit Tfrm_CommandlineHelp(const std::string& helpText, QWidget* parent = nullptr);

  QPlainTextEdit& Memo1() { return *memo_; }

 private:
  QPlainTextEdit* memo_;
};

// Shows the window modally with the text (the service host's help hook).
void ShowCommandLineHelp(const std::string& helpText);

}  // namespace kalvex::selfdesk
