/*
 * Builds the default rows of the two device tables and inserts them. SeedSysDevices walks the list
 * of type and maker pairs, lets SetSysDeviceDefaults fill one reused tSysDevice from the name and
 * hint of the type, and hands it to InsertSysDevice. The hint travels as text, is split into lines
 * for the object and is joined again with CR LF when it is stored. Database errors in the two
 * insert functions are logged and answered with false, so missing seed rows do not end the
 * connect.
 */
#include "connection/devices.h"

#include <exception>

#include "common/data/database_defaults.h"
#include "connection/seeding_lock.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

namespace {

constexpr const char* kCrLf = "\r\n";

const std::string kTested = "Diesen Gerätetyp haben wir zuletzt getestet mit Firmware Version ";
// Every hint that recommends the tested firmware ends with this paragraph.
const std::string kAdvice = std::string("\r\n\r\n") +
                            "Daher sollten Sie die gleiche oder eine neuere Firmware einsetzen, da nicht "
                            "sichergestellt ist, daß bei älteren Firmware-Versionsständen die gleiche "
                            "Funktionalität gegeben ist." +
                            kCrLf;
const std::string kLegacy = std::string(
                                "Die Verwendbarkeit von Geräten dieses Typs in Kombination mit Kalvex-Produkten ist "
                                "nur möglich, wenn Hard- und Firmware sich im ursprünglichen Auslieferungszustand "
                                "befinden, also daran keine Veränderungen nach dem Jahr 2005 vorgenommen wurden.") +
                            "\r\n\r\n" +
                            "Nach dem Jahr 2005 hergestellte, mit Updates versehene oder sonstwie veränderte Geräte "
                            "dieses Typs werden ausdrücklich von Kalvex nicht unterstützt." +
                            kCrLf;
// Built from kTested, so it must stay below it: constants of one source file are initialised in
// the order they are written, and an earlier place would read a string not yet constructed.
const std::string kNotReleased = std::string("ACHTUNG: Zur Zeit noch NICHT von Kalvex freigegeben!") + "\r\n\r\n" + kTested;

const std::string kFw1 = "4.01.09.19";
const std::string kFw2 = "4.02.05.53";
const std::string kFw3 = "4.03.09.05";

// For "PZE" the text names 4.01.09.19.PZE and 4.02.05.53.PZE as the tested versions, then adds the
// advice paragraph.
std::string MasterHint(const char* kind) {
  return kTested + kFw1 + "." + kind + " bzw. Version " + kFw2 + "." + kind + "." + kAdvice;
}

std::string LastFirmware(const char* firmware) {
  return std::string("Die letzte mit Kalvex-Produkten verwendbare Firmware ist \"") + firmware + "\"." + "\r\n\r\n" +
         kLegacy;
}

// TStrings-like split: a line break ends a line; a last line without one counts too.
std::vector<std::string> SplitLines(const std::string& text) {
  // "a\r\n\r\nb" gives "a", "" and "b": empty lines between paragraphs are kept. An empty text
  // gives no lines at all.
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // Steps over the LF of a CR LF pair; otherwise each pair would end two lines and add an
      // empty one.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
    }
  }
  // Text that ends with a line break, as the advice paragraph does, leaves nothing here and so
  // gets no extra empty line.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

void tSysDevice::Clear() {
  DevType = 0;
  Bez.clear();
  DevManuf = 0;
  Notizen.clear();
}

// The counterpart of SplitLines. The last line gets a line break too, so a one-line hint without
// one is stored with CR LF at its end; no lines give an empty text.
std::string tSysDevice::NotizenText() const {
  std::string text;
  for (const std::string& line : Notizen) text += line + kCrLf;
  return text;
}

// The numbers are stored in the DevType column, so a number must keep its meaning for rows that
// already exist. They have gaps: 10, for example, falls to the default and gives an empty name.
std::string GetDevTypeName(std::int32_t devType) {
  switch (devType) {
    case 1: return "PZE-Master IV";
    case 2: return "Timeboy III";
    case 3: return "BDE-Master IV";
    case 4: return "AE-Master IV";
    case 5: return "PZE-Master IV basic";
    case 6: return "Timeboy IV";
    case 7: return "TS-RW3x";
    case 8: return "EVO 2.8 / 3.5 Pure";
    case 9: return "ZK-Master IV";
    case 11: return "ecoREAL";
    case 12: return "MFT2003";
    case 21: return "Importdatei";
    case 22: return "Softwareterminal";
    case 30: return "EVO 4.3 PZE";
    case 31: return "EVO 4.3 BDE";
    case 32: return "KYO Inloc (ZK-Box V4)";
    case 41: return "TS-HRW38";
    case 100: return "Interner Leser";
    case 101: return "TMR33-L";
    case 102: return "TMR33-TM";
    case 103: return "TMR33-LTM";
    case 104: return "EVO Intera (ZK-Leser)";
    case 105: return "KYO Oneloc (ZK-Knoten)";
    default: return {};
  }
}

// Types that differ only in name share a hint, as 1 and 5 or 30 and 31 do. A new type needs a case
// here as well as in GetDevTypeName, or its row is stored with empty notes.
std::string GetDevTypeHint(std::int32_t devType) {
  switch (devType) {
    case 1:
    case 5: return MasterHint("PZE");
    case 2: return "Diesen Gerätetyp haben wir zuletzt getestet mit Firmware Version 3.30i." + kAdvice;
    case 3: return MasterHint("BDE");
    case 4: return MasterHint("AE");
    case 6: return kTested + kFw2 + ".TIMEBOY" + "." + kAdvice;
    case 7: return "TS-RW36/38 125KHz Transponderleser für HITAG, Unique etc.";
    case 8: return kTested + kFw3 + ".Evo28" + "." + kAdvice;
    case 9: return kNotReleased + kFw2 + ".ZK" + "." + kAdvice;
    case 11: return LastFirmware("ecoREAL V3.30");
    case 12: return LastFirmware("MFT2003 V1.22.33");
    case 30:
    case 31: return kTested + kFw3 + ".Evo43" + "." + kAdvice;
    case 32: return kNotReleased + kFw3 + ".ZK" + "." + kAdvice;
    case 41: return "TS-HRW38 13,56 MHz Transponderleser für MIFARE etc.";
    case 105: return "EVO Oneloc (ZK-Knoten)";
    // These types have no hint of their own and show their name instead.
    case 21:
    case 22:
    case 100:
    case 101:
    case 102:
    case 103:
    case 104: return GetDevTypeName(devType);
    default: return {};
  }
}

// Sets all four fields, so a device object can be reused for the next type without keeping
// anything of the previous one. An unknown type still gets its numbers, but an empty name and no
// notes.
void SetSysDeviceDefaults(std::int32_t devType, std::int32_t devManuf, tSysDevice& device) {
  device.DevType = devType;
  device.Bez = GetDevTypeName(devType);
  device.DevManuf = devManuf;
  device.Notizen = SplitLines(GetDevTypeHint(devType));
}

bool InsertSysDevice(const tSysDevice& device, db::Database* db) {
  try {
    db::Query q(SysDatabaseOr(db));
    q.SetGuarded(true);
    q.Add("INSERT INTO tbl_sys_devices");
    q.Add("(");
    q.Add("DevType,");
    q.Add("Bez,");
    q.Add("DevManuf,");
    q.Add("Notizen");
    q.Add(")");
    q.Add("VALUES");
    q.Add("(");
    q.Add(":DevType,");
    q.Add(":Bez,");
    q.Add(":DevManuf,");
    q.Add(":Notizen");
    q.Add(")");
    // The names must match the placeholders in the statement above. Bound values also keep quotes
    // and line breaks in the notes out of the SQL text.
    q.ParamByName("DevType") = device.DevType;
    q.ParamByName("Bez") = device.Bez;
    q.ParamByName("DevManuf") = device.DevManuf;
    q.ParamByName("Notizen") = device.NotizenText();
    q.ExecSQL();
    return true;
  } catch (const std::exception& e) {
    // A device whose insert fails is skipped; the connect goes on.
    LogFailureByResult("InsertSysDevice", e);
    return false;
  }
}

// The record numbers are written out because the device seeds refer to them: the pair {7, 4} means
// type 7 from maker 4. Changing a number here means changing it in DefaultDeviceSeeds too.
bool SeedDevManuf(db::Database* db) {
  try {
    db::Query q(SysDatabaseOr(db));
    q.SetGuarded(true);
    q.Add("INSERT INTO tbl_sys_devmanuf(RecNo, Bezeichnung) VALUES (1, 'Terminalwerk GmbH Nordhausen');\r");
    q.Add("INSERT INTO tbl_sys_devmanuf(RecNo, Bezeichnung) VALUES (2, 'Zeitdaten Systeme GmbH Bergheim (bis 2005)');\r");
    q.Add("INSERT INTO tbl_sys_devmanuf(RecNo, Bezeichnung) VALUES (3, 'Zutrittstechnik GmbH Langen');\r");
    q.Add("INSERT INTO tbl_sys_devmanuf(RecNo, Bezeichnung) VALUES (4, 'Lesertechnik mbH Esslingen');\r");
    q.Add("INSERT INTO tbl_sys_devmanuf(RecNo, Bezeichnung) VALUES (255, 'Nicht zutreffend');\r");
    // The five inserts run as one script inside one try block, so an error in one of them makes
    // the whole call answer false.
    q.ExecSQL();
    return true;
  } catch (const std::exception& e) {
    // The makers are seed rows: false, and the connect goes on without them.
    LogFailureByResult("SeedDevManuf", e);
    return false;
  }
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. The reader types 100 to 105 have names and hints but are not seeded.
const std::vector<DeviceSeed>& DefaultDeviceSeeds() {
  static const std::vector<DeviceSeed> seeds = {
      {1, 1},  {2, 1},  {3, 1},  {4, 1},  {5, 1},   {9, 1},   {6, 1},  {30, 1}, {31, 1},
      {8, 1},  {32, 1}, {7, 4},  {41, 4}, {11, 2},  {12, 2},  {21, 255}, {22, 255},
  };
  return seeds;
}

// Does not look at what the table already holds: a second call would try to insert the same 17
// devices again, so the caller must check for an empty table first.
void SeedSysDevices(db::Database* db) {
  // Resolved once, so that the savepoint and the insert inside it work on the same database even
  // when db is null.
  db::Database& sys = SysDatabaseOr(db);
  tSysDevice device;
  device.Clear();
  for (const DeviceSeed& seed : DefaultDeviceSeeds()) {
    SetSysDeviceDefaults(seed.devType, seed.devManuf, device);
    // A failing row is skipped and the next one goes on: its savepoint keeps
    // the seeding lock's transaction usable for the rows after it.
    RunInSavepoint(sys, [&] { return InsertSysDevice(device, &sys); });
  }
}

}  // namespace kalvex
