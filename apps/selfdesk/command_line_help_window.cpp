/*
 * Builds the help dialog around a given text and runs it modally; the widgets are children of the
 * dialog, which deletes them with itself.
 */
#include "apps/selfdesk/command_line_help_window.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "apps/service/help_text.h"
#include "platform/held_locks.h"

namespace kalvex::selfdesk {

Tfrm_CommandlineHelp::Tfrm_CommandlineHelp(const std::string& helpText, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(kHelpWindowCaption));
  setMinimumSize(kHelpWindowMinWidth, kHelpWindowMinHeight);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString::fromUtf8(kHelpWindowLabel), this));
  // Memo1() dereferences this pointer, which has no initial value in the class, so the constructor
  // must set it.
  memo_ = new QPlainTextEdit(this);
  memo_->setReadOnly(true);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The help's lines end in CR LF; the field shows one break per line.
  memo_->setPlainText(QString::fromStdString(helpText).remove(QLatin1Char('\r')));
  layout->addWidget(memo_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}

void ShowCommandLineHelp(const std::string& helpText) {
  Tfrm_CommandlineHelp window(helpText);
  // Tested before exec(), which returns only when the user closes the window: a lock held here
  // would stay held that long.
  CheckNoLockHeld("command-line help");
  window.exec();
}

}  // namespace kalvex::selfdesk
