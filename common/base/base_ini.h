// The shared INI file "KALVEXBASE.INI" in the settings folder: the
// connection settings all three programs read.
#pragma once

#include <cstdint>
#include <string>

namespace kalvex {

inline constexpr const char* BaseIniFileName = "KALVEXBASE.INI";

struct BaseIniSettings {
  // [Database]
  std::string ConnectStr;           // host in the remote mode
  std::uint16_t ServerPort = 16000;
  std::uint16_t SecurePort = 17000;
  bool Local = false;
  bool Embedded = false;
  std::string AliasPrefix;
  bool UseAliasPrefix = false;
  bool UseLogging = false;
  bool UseCache = false;
  std::int32_t CustomTimeout = 30000;  // converted at connect time
  bool SkipVersionCheck = false;
  // [Settings]: read and kept, nothing depends on them.
  bool UseNoSkins = false;
  bool UseAlternateBitmaps = false;
  bool GlobalTestmode = false;
};

extern BaseIniSettings BaseIni;

// The path of the shared INI file: IniDir + BaseIniFileName.
std::string BaseIniPath();

// The settings of an INI file of this layout at another place (the target
// of a plant moved to PostgreSQL); a missing file or key gives the defaults.
// Throws IniFileError when the file exists but cannot be read.
BaseIniSettings ReadBaseIniFile(const std::string& fileName);

// Fills BaseIni from the file; a missing file or key gives the defaults.
// Throws IniFileError when the file exists but cannot be read.
void ReadBaseIni();

// Implausible: Local and Embedded both set, or neither set and no ConnectStr.
bool IsBaseIniPlausible();

// "Die Einstellungen in der INI-Datei KALVEXBASE.INI sind unplausibel!" CR LF
// "Bitte korrigieren und danach neu starten."
std::string ImplausibleIniMessage();

}  // namespace kalvex
