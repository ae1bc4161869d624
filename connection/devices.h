// The terminal and reader types the suite knows, their makers, and the seed
// rows of the system database's device tables.
//
// The connection seeds both tables when they are empty (five makers, 17
// devices); a table that holds any row is never touched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalvex {

namespace db {
class Database;
}

// One row of tbl_sys_devices.
class tSysDevice {
 public:
  std::int32_t DevType = 0;
  std::string Bez;            // up to 255 characters
  std::int32_t DevManuf = 0;  // RecNo of the maker in tbl_sys_devmanuf
  std::vector<std::string> Notizen;

  void Assign(const tSysDevice& source) { *this = source; }
  void AssignTo(tSysDevice& target) const { target = *this; }
  void Clear();
  // The notes as stored: each line ended by CR LF.
  std::string NotizenText() const;
};

// Name and hint text of a device type; empty for an unknown type.
std::string GetDevTypeName(std::int32_t devType);
std::string GetDevTypeHint(std::int32_t devType);

// DevType, Bez, DevManuf and the hint split into lines.
void SetSysDeviceDefaults(std::int32_t devType, std::int32_t devManuf, tSysDevice& device);

// The inserts below go to the given database, else the default system
// database; they answer false on any error and never raise.
bool InsertSysDevice(const tSysDevice& device, db::Database* db = nullptr);
// The five makers in one script.
bool SeedDevManuf(db::Database* db = nullptr);
// The 17 default devices, each insert in a savepoint of its own (see
// RunInSavepoint); a failing insert is skipped.
void SeedSysDevices(db::Database* db = nullptr);

// (type, maker) of the seeded devices, in insert order.
struct DeviceSeed {
  std::int32_t devType;
  std::int32_t devManuf;
};
const std::vector<DeviceSeed>& DefaultDeviceSeeds();

}  // namespace kalvex
