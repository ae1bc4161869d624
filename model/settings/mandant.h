// Clients (tbl_mandant in the main database) and the bit-mask test that the
// application rights use.
//
// A client's identity is the RecNo of its row; the settings tables refer to
// it by that RecNo, never by the Nummer the users see. Client 1 is the
// default client "Standard".
#pragma once

#include <cstdint>
#include <string>

namespace kalvex {

namespace db {
class Database;
}

struct tMandant {
  std::int32_t Nummer = 0;
  std::string Bezeichnung;

  // Sets Nummer to 0 and keeps the name: every caller names the client next.
  void Clear() { Nummer = 0; }
};

// The client of the running program; "<unknown>" until the start-up loads client 1.
extern tMandant CurrentMandant;

// RecNo of the first client with that Nummer; 0 for a Nummer <= 0, without a
// connection or when there is none. Database errors reach the caller.
std::int32_t GetMandantRecNoByNummer(std::int32_t nummer, db::Database* db = nullptr);
// False (record unchanged) for RecNo 0, without a connection or without a row.
bool ReadMandant(tMandant& mandant, std::int32_t recNo, db::Database* db = nullptr);
// Adds a row (Nummer is not unique: the start-up looks up before it inserts).
// Every error answers false.
bool InsertMandant(const tMandant& mandant, db::Database* db = nullptr);

// True when every bit of mask is set in value; an empty mask always passes.
constexpr bool AllBitsSet(std::int32_t value, std::int32_t mask) { return (value & mask) == mask; }

}  // namespace kalvex
