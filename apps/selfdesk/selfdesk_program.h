// Selfdesk's program entry: the help, the service host's decision, then the
// service (QGuiApplication without a display, the controller, SIGTERM as
// the stop) or the desktop (QApplication, the controller with its window
// behind the tray icon; SIGTERM ends it as well).
#pragma once

namespace kalvex::selfdesk {

inline constexpr const char* kServiceName = "Selfdesk";
inline constexpr const char* kDisplayName = "Kalvex ESS Server";

int RunSelfdesk(int argc, char** argv);

}  // namespace kalvex::selfdesk
