/*
 * Reads the connection settings from an INI file into a plain struct, keeps one copy for the whole
 * program and judges whether that copy names a usable mode. The folder in StartValues must be set
 * before ReadBaseIni, and the plausibility check means something only after it.
 */
#include "common/base/base_ini.h"

#include "common/base/basefunc.h"
#include "common/base/global_state.h"
#include "common/base/program_profile.h"
#include "common/base/startvalues.h"
#include "platform/ini_file.h"
#include "platform/trace.h"

namespace kalvex {

BaseIniSettings BaseIni;

std::string BaseIniPath() { return JoinPath(StartValues.IniDir, BaseIniFileName); }

// Leaves BaseIni untouched, so settings of another place can be read beside the program's own.
BaseIniSettings ReadBaseIniFile(const std::string& fileName) {
  const IniFile ini(fileName);
  BaseIniSettings s;
  s.ConnectStr = CutShortStr(ini.ReadString("Database", "ConnectStr", ""));
  // Ports keep the low 16 bits of what is written: 70000 becomes 4464.
  s.ServerPort = static_cast<std::uint16_t>(ini.ReadInteger("Database", "ServerPort", 16000));
  s.SecurePort = static_cast<std::uint16_t>(ini.ReadInteger("Database", "SecurePort", 17000));
  s.Local = ini.ReadBool("Database", "Local", false);
  s.Embedded = ini.ReadBool("Database", "Embedded", false);
  s.AliasPrefix = CutShortStr(ini.ReadString("Database", "AliasPrefix", ""));
  s.UseAliasPrefix = ini.ReadBool("Database", "UseAliasPrefix", false);
  s.UseLogging = ini.ReadBool("Database", "UseLogging", false);
  s.UseCache = ini.ReadBool("Database", "UseCache", false);
  s.CustomTimeout = ini.ReadInteger("Database", "CustomTimeout", 30000);
  s.SkipVersionCheck = ini.ReadBool("Database", "SkipVersionCheck", false);
  s.UseNoSkins = ini.ReadBool("Settings", "UseNoSkins", false);
  s.UseAlternateBitmaps = ini.ReadBool("Settings", "UseAlternateBitmaps", false);
  s.GlobalTestmode = ini.ReadBool("Settings", "GlobalTestmode", false);
  return s;
}

void ReadBaseIni() {
  const std::string fileName = BaseIniPath();
  Trace(Profile.ApplicationTitle + " liest Voreinstellungen aus " + fileName);
  // The read goes into a local first: if it throws, BaseIni and SchemaUpdateRequested both keep
  // their earlier values.
  BaseIniSettings s = ReadBaseIniFile(fileName);
  SchemaUpdateRequested = false;
  BaseIni = s;
}

// Looks at BaseIni in memory, not at the file. The defaults fail here (both flags false,
// ConnectStr empty), so a missing INI file surfaces as implausible settings.
bool IsBaseIniPlausible() {
  if (BaseIni.Local && BaseIni.Embedded) return false;
  return BaseIni.Local || BaseIni.Embedded || !BaseIni.ConnectStr.empty();
}

std::string ImplausibleIniMessage() {
  return std::string("Die Einstellungen in der INI-Datei ") + BaseIniFileName + " sind unplausibel!\r\n" +
         "Bitte korrigieren und danach neu starten.";
}

}  // namespace kalvex
