/*
 * Fills the service host's setup with the settings files, their folder and two callbacks around
 * writing the key. PrepareSettings saves the old content of Selfdesk.INI before ProvideSecureKey
 * may change it, and UndoSettings puts that content back. Both hold the path by value and share
 * one saved copy, so they outlive this function. Each answers nothing on success, else the error
 * text.
 */
#include "apps/selfdesk/service_install.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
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
  setup.SettingsFolder = settingsFolder;
  // The file as it was before the key was written: a failed installation
  // puts it back (or removes the file it made).
  auto before = std::make_shared<std::optional<std::string>>();
  setup.PrepareSettings = [selfdeskIni, before](Terminal& console) -> std::optional<std::string> {
    std::error_code ignored;
    // Without a file the saved copy stays unset, which tells the undo to remove rather than
    // restore; an existing empty file is saved as an empty string.
    if (fs::exists(selfdeskIni, ignored)) {
      std::ifstream in(selfdeskIni, std::ios::binary);
      *before = std::string(std::istreambuf_iterator<char>(in), {});
    }
    try {
      if (ProvideSecureKey(selfdeskIni)) console.Show(MessageKind::Information, KeyWrittenMessage(selfdeskIni));
    } catch (const std::exception& e) {
      return selfdeskIni + ": " + e.what();
    }
    return std::nullopt;
  };
  setup.UndoSettings = [selfdeskIni, before]() -> std::optional<std::string> {
    std::error_code error;
    if (!*before) {
      // Removing a file that is not there sets no error, so this also succeeds when no key was
      // written.
      fs::remove(selfdeskIni, error);
      return error ? std::optional<std::string>(error.message()) : std::nullopt;
    }
    // Rewrites the existing file in place, so its owner and mode stay.
    std::ofstream out(selfdeskIni, std::ios::binary | std::ios::trunc);
    out << **before;
    return out ? std::nullopt : std::optional<std::string>(selfdeskIni + ": nicht schreibbar");
  };
}

}  // namespace kalvex::selfdesk
