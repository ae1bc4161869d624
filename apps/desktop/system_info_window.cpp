/*
 * Collects facts about the machine from uname, sysinfo and two system files into one text and
 * shows it in a dialog. A source that fails leaves its value empty or its lines out, and the rest
 * still appears.
 */
#include "apps/desktop/system_info_window.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <fstream>
#include <thread>

namespace kalvex::desktop {

namespace {

// The first "model name" of /proc/cpuinfo, empty when there is none.
std::string ProcessorName() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    // The file repeats this entry for each logical processor, so the first match is enough.
    if (line.rfind("model name", 0) == 0) {
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos) return line.substr(line.find_first_not_of(' ', colon + 1));
    }
  }
  return {};
}

// "PRETTY_NAME" of /etc/os-release without its quotes.
std::string SystemName() {
  std::ifstream in("/etc/os-release");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("PRETTY_NAME=", 0) == 0) {
      std::string value = line.substr(12);
      // The length test protects size() - 2 from wrapping around. A value without a leading quote
      // is returned as it stands.
      if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
      return value;
    }
  }
  return {};
}

// Whole division drops the remainder: 1610612736 bytes give "1536 MB".
std::string MiB(unsigned long long bytes) { return std::to_string(bytes / (1024 * 1024)) + " MB"; }

}  // namespace

std::string SystemInfoText() {
  std::string text;
  struct utsname names {};
  const bool haveNames = ::uname(&names) == 0;
  text += "Betriebssystem: " + SystemName() + "\n";
  text += "Kernel: " + (haveNames ? std::string(names.sysname) + " " + names.release : std::string()) + "\n";
  text += "Rechnername: " + (haveNames ? std::string(names.nodename) : std::string()) + "\n";
  text += "Architektur: " + (haveNames ? std::string(names.machine) : std::string()) + "\n";
  text += "Prozessor: " + ProcessorName() + "\n";
  // The library may answer 0 when it cannot tell the number.
  text += "Prozessoren: " + std::to_string(std::thread::hardware_concurrency()) + "\n";
  struct sysinfo memory {};
  if (::sysinfo(&memory) == 0) {
    // sysinfo counts memory in blocks of mem_unit bytes. The wide type makes the products below 64
    // bits even where unsigned long has only 32.
    const unsigned long long unit = memory.mem_unit;
    text += "Arbeitsspeicher: " + MiB(memory.totalram * unit) + "\n";
    text += "Freier Arbeitsspeicher: " + MiB(memory.freeram * unit) + "\n";
  }
  return text;
}

SystemInfoWindow::SystemInfoWindow(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Systeminfo"));
  auto* layout = new QVBoxLayout(this);
  // The text is read once, when the window is built; open windows do not update.
  auto* text = new QPlainTextEdit(QString::fromStdString(SystemInfoText()), this);
  text->setReadOnly(true);
  layout->addWidget(text);
  auto* close = new QPushButton(QStringLiteral("Schließen"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  layout->addWidget(close, 0, Qt::AlignRight);
  resize(480, 260);
}

}  // namespace kalvex::desktop
