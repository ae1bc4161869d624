#include "apps/selfdesk/service_install.h"

#include <exception>
#include <optional>

#include "apps/selfdesk/server/secure_key.h"
#include "apps/selfdesk/server/selfdesk_ini.h"
#include "apps/service/unit_file.h"
#include "common/base/base_ini.h"
#include "common/base/startvalues.h"

namespace kalvex::selfdesk {

namespace fs = std::filesystem;

std::string KeyWrittenMessage(const std::string& path) {
  return "Schlüssel (SecureKey) für die Clients geschrieben in " + path + " (lesbar nur für den Dienstbenutzer " +
         kServiceUser + ")";
}

void AddSelfdeskInstallSteps(ServiceHostSetup& setup, const std::string& settingsFolder) {
  const std::string selfdeskIni = SelfdeskIniPath(settingsFolder);
  setup.SettingsFiles = {
      {JoinPath(settingsFolder, BaseIniFileName),
       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write},
      {selfdeskIni, fs::perms::owner_read | fs::perms::owner_write},
  };
  setup.PrepareSettings = [selfdeskIni](Terminal& console) -> std::optional<std::string> {
    try {
      if (ProvideSecureKey(selfdeskIni)) console.Show(MessageKind::Information, KeyWrittenMessage(selfdeskIni));
    } catch (const std::exception& e) {
      return selfdeskIni + ": " + e.what();
    }
    return std::nullopt;
  };
}

}  // namespace kalvex::selfdesk
