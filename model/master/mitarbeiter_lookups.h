// The self-service server's look-ups of employees, vacation accounts, jobs,
// time-account names and devices. Not found is no error: 0, an empty text,
// the null GUID or false. Database errors reach the caller. A database left
// empty means the thread's main database (the server's request database).
#pragma once

#include <cstdint>
#include <string>

#include "common/base/basefunc.h"
#include "model/master/mitarbeiter.h"

namespace kalvex {

namespace db {
class Database;
}

// The employee of a personnel number, compared exactly (case and trailing
// blanks count) on both engines; 0 for an empty number (no query) or none.
std::int32_t GetMitarbeiterRecNoByPersNr(const std::string& persNr, db::Database* db = nullptr);
// The employee of a badge (alternative: the second badge); of several the
// one with the highest RecNo; 0 for a number not above 0 (no query) or none.
std::int32_t GetMitarbeiterRecNoByAusweisNr(bool alternative, db::Database* db, std::int64_t ausweisNr);
// "Nachname, Vorname" (the separator also when a part is empty); empty for
// RecNo 0 or none.
std::string GetMitarbeiterNameByRecNo(std::int32_t recNo, db::Database* db = nullptr);
std::string GetMitarbeiterPersNrByRecNo(std::int32_t recNo, db::Database* db = nullptr);
// How many employees name this one as supervisor; 0 for RecNo 0.
std::int32_t CountMitarbeiterOfVorgesetzter(std::int32_t recNo, db::Database* db = nullptr);

// The employee's vacation account 1 to 4; 0 for mitID or number 0 or none.
std::int32_t GetMitUrlKontoRecNoByNummer(std::int32_t mitID, std::uint8_t nummer, db::Database* db = nullptr);
// Copies the account row (the record's RecNo is not set); false for RecNo 0 or none.
bool ReadMitUrlKonto(tMitUrlKonto& konto, std::int32_t recNo, db::Database* db = nullptr);
// The name of vacation account nummer (tbl_stamm_ukto); empty for a number
// not above 0 (no query) or none.
std::string GetUrlKontoBezeichnung(std::int32_t nummer, db::Database* db = nullptr);

// The job's short name, from the job cache while it is valid; empty for
// RecNo 0 or none.
std::string GetJobDescrKurz(std::int32_t recNo, db::Database* db = nullptr);
// The time account's short name; "ZK " and the number without a master row;
// empty for a number not above 0.
std::string GetZeitkontoKurz(std::int32_t nummer, db::Database* db = nullptr);

// The device's GUID; the null GUID for a number not above 0 or none.
Guid GetDeviceGUIDByNummer(std::int32_t nummer, db::Database* db = nullptr);
// The software-terminal switches of a device; false, outputs untouched, for
// a number not above 0 or none.
bool ReadDeviceSWTSettings(std::int32_t nummer, db::Database* db, bool& stayOpen, bool& select, bool& pin,
                           std::int32_t& tagReader, std::int32_t& bcReader);

}  // namespace kalvex
