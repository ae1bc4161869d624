// The numbered option switches of a client: one row of tbl_options in the
// main database. What a switch does is defined where it is read; the record
// only carries them. Opt_23 and Opt_24 are amounts of time, held in minutes
// (the table stores hours). The reserved columns Opt_90 to Opt_120 have no
// field: the insert writes constants into them and nothing reads them.
#pragma once

#include <cstdint>

namespace kalvex {

namespace db {
class Database;
}

struct tGlobalOptions {
  std::int32_t Mandant = 0;  // RecNo of the client
  bool Opt_01 = false;
  bool Opt_02 = false;
  bool Opt_03 = false;
  bool Opt_04 = false;
  bool Opt_05 = false;
  bool Opt_06 = false;
  bool Opt_07 = false;
  bool Opt_08 = false;
  bool Opt_09 = false;
  bool Opt_10 = false;
  bool Opt_11 = false;
  bool Opt_12 = false;
  bool Opt_13 = false;
  bool Opt_14 = false;
  bool Opt_15 = false;
  bool Opt_16 = false;
  bool Opt_17 = false;
  bool Opt_18 = false;
  bool Opt_19 = false;
  bool Opt_20 = false;
  bool Opt_21 = false;
  bool Opt_22 = false;
  std::int32_t Opt_23 = 0;  // minutes; the column holds hours
  std::int32_t Opt_24 = 0;  // minutes; the column holds hours
  bool Opt_25 = false;
  bool Opt_26 = false;
  bool Opt_27 = false;
  bool Opt_28 = false;
  bool Opt_29 = false;
  bool Opt_30 = false;
  bool Opt_31 = false;
  bool Opt_32 = false;
  bool Opt_33 = false;
  bool Opt_89 = false;
  bool Opt_34 = false;
  bool Opt_35 = false;
  bool Opt_36 = false;
  bool Opt_37 = false;
  bool Opt_38 = false;
  bool Opt_39 = false;
  bool Opt_40 = false;
  bool Opt_41 = false;
  bool Opt_42 = false;
  bool Opt_43 = false;
  bool Opt_44 = false;
  bool Opt_45 = false;
  bool Opt_46 = false;
  bool Opt_47 = false;
  bool Opt_48 = false;
  bool Opt_49 = false;
  bool Opt_50 = false;
  bool Opt_51 = false;
  std::uint8_t Opt_52 = 0;
  bool Opt_77 = false;
  bool Opt_87 = false;
  bool Opt_78 = false;
  bool Opt_79 = false;
  bool Opt_80 = false;
  bool Opt_81 = false;
  bool Opt_82 = false;
  bool Opt_83 = false;
  bool Opt_84 = false;
  bool Opt_85 = false;
  bool Opt_53 = false;
  bool Opt_54 = false;
  bool Opt_55 = false;
  bool Opt_56 = false;
  bool Opt_57 = false;
  bool Opt_58 = false;
  bool Opt_59 = false;
  bool Opt_60 = false;
  bool Opt_61 = false;
  bool Opt_62 = false;
  bool Opt_63 = false;
  bool Opt_64 = false;
  bool Opt_65 = false;
  bool Opt_66 = false;
  bool Opt_67 = false;
  bool Opt_68 = false;
  bool Opt_69 = false;
  bool Opt_70 = false;
  bool Opt_71 = false;
  bool Opt_72 = false;
  bool Opt_73 = false;
  bool Opt_74 = false;
  bool Opt_75 = false;
  bool Opt_76 = false;
  bool Opt_86 = false;
  bool Opt_88 = false;

  // Every switch off except Opt_08; Opt_52 is 80.
  void Clear();
  void AssignTo(tGlobalOptions& dest) const { dest = *this; }
};

extern tGlobalOptions GlobalOptions;

// All on the main database. Look-up and reader let database errors reach the
// caller; the insert answers false on any error.
std::int32_t GetGlobalOptionsRecNo(std::int32_t mandantRecNo);
// Overwrites every field from the row; false (record unchanged) without a row.
bool ReadGlobalOptions(tGlobalOptions& options, std::int32_t recNo);
bool ReadGlobalOptionsByMandant(tGlobalOptions& options, std::int32_t nummer);
// Writes the record for the client given (not the record's Mandant).
bool InsertGlobalOptions(const tGlobalOptions& options, std::int32_t mandantRecNo);

}  // namespace kalvex
