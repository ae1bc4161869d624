// One small fixture for the booking, absence, employment and presence tests,
// on both engines: the tables these readers touch, created from the schema,
// and a handful of employees with bookings, absences and employment periods
// around the week of 12.08.2024. Each test case uses employees of its own.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/value.h"
#include "tests/support/db_fixture.h"
#include "tests/support/test_values.h"

namespace kalvex::testing {

// Employees of the fixture.
namespace emp {
inline constexpr std::int32_t KommenGehen = 1;       // K 07:58, G 12:03 on 12.08.; G and reason 5 on 13.08.
inline constexpr std::int32_t NurKommen = 2;         // K 07:58
inline constexpr std::int32_t Gehtgrund3 = 3;        // K 07:00, reason 3 at 10:00
inline constexpr std::int32_t Gehtgrund12 = 4;       // K 07:00, reason 12 at 10:00
inline constexpr std::int32_t Urlaub = 5;            // vacation 05.08.-14.08.2024
inline constexpr std::int32_t Krank = 6;             // sickness 12.08.-13.08.2024
inline constexpr std::int32_t KommenImUrlaub = 7;    // vacation 12.08.-16.08., K 08:00 on 12.08.
inline constexpr std::int32_t Elternzeit = 8;        // parental leave from 01.01.2024, no end
inline constexpr std::int32_t GleicheSekundeG = 9;   // K then G at 09:00:00 on 12.08.
inline constexpr std::int32_t GleicheSekundeK = 10;  // G then K at 09:00:00 on 12.08.
inline constexpr std::int32_t UrlaubUndKrank = 20;   // vacation 12.-16.08., sickness 14.08.
inline constexpr std::int32_t Doppelt = 21;          // the same vacation twice, 01.07.-05.07.
inline constexpr std::int32_t GrundWeg = 22;         // absence 02.09.-03.09. of a deleted reason
inline constexpr std::int32_t ZweiGruende = 23;      // vacation and business trip on 10.09.
inline constexpr std::int32_t Eintritt = 30;         // employed from 01.04.2024, no end
inline constexpr std::int32_t EintrittUngueltig = 31;
inline constexpr std::int32_t Vorlaeufig = 32;       // provisional, employed from 01.01.2024
inline constexpr std::int32_t ZweiPerioden = 33;     // two periods overlapping March-May alike
inline constexpr std::int32_t AbteilungGestern = 40; // department 10, exception to 77 until yesterday
inline constexpr std::int32_t AbteilungOffen = 41;   // department 10, exception to 78 without end
inline constexpr std::int32_t Produktion = 50;       // production bookings 12.-14.08.
}  // namespace emp

// Absence reasons: Nummer n has RecNo 10 + n.
namespace grund {
inline constexpr std::int32_t Urlaub = 1;       // category 0
inline constexpr std::int32_t Krankheit = 2;    // category 1
inline constexpr std::int32_t Dienstreise = 3;  // category 2
inline constexpr std::int32_t Elternzeit = 5;   // category 5
inline constexpr std::int32_t GeloeschteRecNo = 19;  // referenced, but not in the table
}  // namespace grund

inline constexpr std::int32_t kSonderKtoRecNo = 501;  // employee 1's time account number 3
inline constexpr std::int64_t kGrosseAusweisNr = 9000000000123LL;

// INSERT INTO table (columns) VALUES (values), bound by position.
void InsertRow(db::Database& db, const std::string& table,
               std::initializer_list<std::pair<const char*, Value>> columns);

class BookingsDbTest : public DbTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace kalvex::testing
