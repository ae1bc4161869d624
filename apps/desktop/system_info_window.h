// Selfdesk's "Systeminfo": a read-only window with the operating system,
// its kernel, the host name, the processors and the memory of the machine.
#pragma once

#include <QDialog>
#include <string>

namespace kalvex::desktop {

// The lines the window shows, "Name: value" each.
std::string SystemInfoText();

class SystemInfoWindow : public QDialog {
 public:
  explicit SystemInfoWindow(QWidget* parent = nullptr);
};

}  // namespace kalvex::desktop
