/*
 * Turns each kind of message into a MessageRequest and sends it through Show(), which checks for
 * held locks, writes the trace line and then lets either the hook or a modal QMessageBox answer.
 * The check and the trace come first so that both paths share them.
 */
#include "apps/desktop/message_boxes.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <utility>

#include "connection/db_connect.h"
#include "platform/held_locks.h"
#include "platform/trace.h"

namespace kalvex::desktop {

namespace {

MessageBoxHook hook;

// The programs write CR breaks; a trace line and a label want LF.
std::string TraceText(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A CR LF pair counts as one break and a lone LF passes unchanged: "a\r\nb\rc" becomes
    // "a\nb\nc".
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

QString DialogText(const std::string& text) { return QString::fromStdString(TraceText(text)); }

MessageAnswer Show(const MessageRequest& request) {
  // Also with a hook: the tests answer the boxes, and the rule must hold
  // in them as it does on a screen.
  CheckNoLockHeld("message box");
  Trace("Meldung: " + TraceText(request.text));
  if (hook) return hook(request);

  QMessageBox box;
  box.setText(DialogText(request.text));
  if (request.kind == MessageKind::Confirmation) {
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(QStringLiteral("Bestätigen"));
    QPushButton* yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    // Enter answers Ja, while Escape or closing the window counts as Nein.
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes ? MessageAnswer::Yes : MessageAnswer::No;
  }
  box.setIcon(QMessageBox::Critical);
  box.setWindowTitle(QStringLiteral("Fehler"));
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  // The box is the timer's context object: when OK is clicked first, the box is destroyed and the
  // pending call goes with it. The timer takes milliseconds, so 5 seconds become 5000.
  if (request.timeoutSeconds > 0) QTimer::singleShot(request.timeoutSeconds * 1000, &box, &QMessageBox::accept);
  box.exec();
  return MessageAnswer::Ok;
}

}  // namespace

// The caller gets the old hook back and can restore it afterwards.
MessageBoxHook SetMessageBoxHook(MessageBoxHook newHook) { return std::exchange(hook, std::move(newHook)); }

void ShowErrorMessage(const std::string& text) { Show({MessageKind::Error, text, 0}); }

void ShowTimedErrorMessage(const std::string& text, int seconds) { Show({MessageKind::Error, text, seconds}); }

bool AskYesNo(const std::string& text) { return Show({MessageKind::Confirmation, text, 0}) == MessageAnswer::Yes; }

void InstallConnectMessageBoxes() {
  SetConnectMessageHandler([](const std::string& text) { ShowErrorMessage(text); });
}

}  // namespace kalvex::desktop
