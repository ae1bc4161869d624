// Basic settings of a client: one row of tbl_sys_settings in the system
// database. Most fields belong to other programs of the suite and are only
// carried; the programs use EncryptMode, EmpTwoStep and SuppressGridMT.
#pragma once

#include <cstdint>
#include <string>

#include "platform/datetime.h"

namespace kalvex {

struct tBasicSettings {
  std::int32_t MandID = 0;       // RecNo of the client
  std::int32_t EncryptMode = 0;  // 0 or 1; 1: the result tables are encrypted too
  bool RecordChanges = false;
  bool RecChgComments = false;
  bool RecChgAllowEmptyCmt = false;
  bool NumEmpNo = false;
  bool EmpTwoStep = false;  // provisional employees have no employed days
  bool UnkDataDontMove = false;
  bool SuppressGridMT = false;
  std::string CloneDBTgtServer;
  std::uint16_t CloneDBPort = 0;
  std::string CloneDBUsername;
  std::string CloneDBPassword;
  bool CloneDBEncrypt = false;
  bool CloneDBDataOnly = false;
  bool CloneDBOverwrite = false;
  bool ConvV3V4 = false;
  TDateTime LastChangeTime = 0;

  // MandID 1 is a placeholder that the start-up replaces before inserting.
  void Clear();
  void AssignTo(tBasicSettings& dest) const { dest = *this; }
};

extern tBasicSettings BasicSettings;

// All on the system database. Look-ups and readers let database errors reach
// the caller; the insert answers false on any error.
std::int32_t GetBasicSettingsRecNo(std::int32_t mandID);
bool ReadBasicSettings(tBasicSettings& settings, std::int32_t recNo);
// Client Nummer -> client RecNo (main database) -> settings RecNo -> read.
bool ReadBasicSettingsByMandant(tBasicSettings& settings, std::int32_t nummer);
bool InsertBasicSettings(const tBasicSettings& settings, std::int32_t mandID);

}  // namespace kalvex
