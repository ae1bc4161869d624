#include "apps/selfdesk/command_line_help_window.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kalvex::selfdesk {

Tfrm_CommandlineHelp::Tfrm_CommandlineHelp(const std::string& helpText, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Kommandozeilen-Optionen"));
  setMinimumSize(500, 400);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(
      new QLabel(QStringLiteral("Die folgenden Kommandozeilenoptionen werden von dieser Anwendung akzeptiert:"), this));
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
  window.exec();
}

}  // namespace kalvex::selfdesk
