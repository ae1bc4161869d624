// What Selfdesk adds to the service host's installation: its two settings
// files go to the service user (KALVEXBASE.INI 0660, Selfdesk.INI 0600, which
// may hold the key), and a Selfdesk.INI without a SecureKey entry gets a new
// key first (secure_key.h); the console says where it is.
#pragma once

#include <string>

#include "apps/service/service_host_setup.h"

namespace kalvex::selfdesk {

void AddSelfdeskInstallSteps(ServiceHostSetup& setup, const std::string& settingsFolder);

// "Schlüssel (SecureKey) für die Clients geschrieben in <path> ..."
std::string KeyWrittenMessage(const std::string& path);

}  // namespace kalvex::selfdesk
