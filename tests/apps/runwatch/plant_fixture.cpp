/*
 * Fills a data database with a small fixed plant and returns the RecNos of the rows the tests look
 * up. The helpers insert one or two rows each, and FillPlant calls them in turn for levels,
 * orders, absence reasons, employees, machines, bookings and result rows. The order tree must grow
 * from the top, because a child row needs the RecNo that Insert returned for its parent. Dates
 * hang on the day passed in, except for one result row that hangs on the clock. AddViewerUser
 * stands apart and writes to the system database.
 */
#include "tests/apps/runwatch/plant_fixture.h"

#include <string>

#include "platform/datetime.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"

namespace kalvex::testing::plant {

namespace {

std::int32_t Level(db::Database& db, int nummer, const char* name, const char* kurz) {
  return Insert(db, "tbl_stamm_ebene", {{"Nummer", nummer}, {"Bezeichnung", name}, {"Kurz", kurz}});
}

// Filled by position, so the order of the fields is part of the braced lists in FillPlant: planned
// and actual hours come first, each followed by its set-up part, then the two rates, then the two
// quantities. An empty list leaves them all 0, as for Z.
struct Values {
  double sollMit = 0, sollRuest = 0, istMit = 0, istRuest = 0, sollSatz = 0, istSatz = 0, sollQty = 0, istQty = 0;
};

// The returned RecNo becomes the owner of the orders one level down. ForeignKey just repeats the
// number.
std::int32_t Order(db::Database& db, const std::string& nummer, const std::string& name, std::int32_t level,
                   std::int32_t owner, int opos, const Values& v, int status = 0) {
  return Insert(db, "tbl_proj_level",
                {{"Nummer", nummer},
                 {"ForeignKey", nummer},
                 {"Bezeichnung", name},
                 {"EbeneID", level},
                 {"OwnerID", owner},
                 {"OPos", opos},
                 {"Status", status},
                 {"h_Soll_Mit", v.sollMit},
                 {"h_Soll_Mit_Ruest", v.sollRuest},
                 {"h_Ist_Mit", v.istMit},
                 {"h_Ist_Mit_Ruest", v.istRuest},
                 {"c_Soll_Satz_Mit", v.sollSatz},
                 {"c_Ist_Satz_Mit", v.istSatz},
                 {"a_Soll_Qty", v.sollQty},
                 {"a_Ist_Qty_Good", v.istQty}});
}

// The person needs both rows: the second opens an employment 400 days ago, and its null Austritt
// leaves it without an end. PersNr is 1000 plus recNo, so employee 3 gets 1003.
void Employee(db::Database& db, std::int32_t recNo, const std::string& nachname, const std::string& vorname,
              const tObDate& today, bool bde = true, std::int32_t abteilung = 1) {
  Insert(db, "tbl_mit",
         {{"RecNo", recNo},
          {"PersNr", std::to_string(1000 + recNo)},
          {"Nachname", nachname},
          {"Vorname", vorname},
          {"Abteilung", abteilung},
          {"BDEPermitGlobal", bde}});
  Insert(db, "tbl_mit_bzeiten", {{"MitID", recNo}, {"Eintritt", DateOf(AddDays(today, -400))}, {"Austritt", Value::Null()}});
}

// art is an int because it takes either a letter, 'K' for coming and 'G' for going, or the plain
// number of a leave reason, such as the 3 of Gehtgrund.
void Clock(db::Database& db, std::int32_t mitID, const tObDate& day, int hour, int minute, int art) {
  Insert(db, "tbl_zeit_pze", {{"MitID", mitID}, {"Datum", DateOf(day)}, {"Zeit", TimeValue(hour, minute)}, {"Art", art}});
}

// reason is the RecNo of a row in tbl_stamm_fehlgr, here 11 or 12, not its Nummer or its category.
void Absence(db::Database& db, std::int32_t mitID, const tObDate& von, const tObDate& bis, std::int32_t reason) {
  Insert(db, "tbl_abwesenheit", {{"MitID", mitID}, {"Von", DateOf(von)}, {"Bis", DateOf(bis)}, {"Art", reason}});
}

void BookingBDE(db::Database& db, std::int32_t mitID, std::int32_t projID, const tObDate& day) {
  Insert(db, "tbl_zeit_bde",
         {{"MitID", mitID}, {"Datum", DateOf(day)}, {"Zeit", TimeValue(7, 30)}, {"Art", 'A'}, {"ProjID", projID}});
}

void BookingRess(db::Database& db, std::int32_t ressID, std::int32_t projID, const tObDate& day, int hour, char art) {
  Insert(db, "tbl_zeit_ress",
         {{"RessID", ressID}, {"Datum", DateOf(day)}, {"Zeit", TimeValue(hour, 0)}, {"Art", art}, {"ProjID", projID}});
}

// A row belongs to an employee or to a machine, and the other ID is 0. TDateTime counts in days,
// so the difference times 24 gives hours: 7:00 to 7:30 is 0.5 / 24 of a day, and Dauer becomes
// 0.5.
std::int32_t Result(db::Database& db, std::int32_t projID, std::int32_t mitID, std::int32_t ressID, TDateTime von,
                    TDateTime bis, int modus, bool provisory, double good = 0) {
  return Insert(db, "tbl_erg_bde",
                {{"ProjID", projID},
                 {"MitID", mitID},
                 {"RessID", ressID},
                 {"Von", Value::DateTime(von)},
                 {"Bis", Value::DateTime(bis)},
                 {"Modus", modus},
                 {"Dauer", (bis - von) * 24.0},
                 {"Provisory", provisory},
                 {"Satz_Mit", 42.5},
                 {"Qty_Good", good}});
}

}  // namespace

// Only the loop that fits the sign runs: -2 skips the first and calls PrevDay twice in the second,
// and 0 returns the date unchanged. The date is a copy, so the caller's own stays as it was.
tObDate AddDays(tObDate date, int days) {
  for (; days > 0; --days) date.NextDay();
  for (; days < 0; ++days) date.PrevDay();
  return date;
}

Value DateOf(const tObDate& date) { return Value::Date(date.GetDateTime()); }

// Employees, machines and absence reasons get fixed RecNos, so a database should be filled only
// once.
Plant FillPlant(db::Database& db, const tObDate& today, int extraEmployees) {
  Plant p;
  p.level[1] = Level(db, 1, "Auftrag", "AU");
  p.level[2] = Level(db, 2, "Arbeitsgang", "AG");
  p.level[3] = Level(db, 3, "Schritt", "SC");
  p.root = Insert(db, "tbl_proj_level",
                  {{"Nummer", "0"}, {"Bezeichnung", "<Alle Projekte>"}, {"EbeneID", 0}, {"Set_LFT", 1}, {"Set_RGT", 2}});
  // A: 12 h planned, 6 h done (50 %), 150 of 100 pieces (150 %), costs 480 planned, 300 actual.
  p.a = Order(db, "A-100", "Getriebegehäuse", p.level[1], p.root, 1, {10, 2, 5, 1, 40, 50, 100, 150});
  // A1: no plan, 3 hours done: 0 %.
  p.a1 = Order(db, "A-100-10", "Fräsen", p.level[2], p.a, 1, {0, 0, 3, 0, 0, 45, 0, 0});
  // 2 of 4 hours done (50 %), 20 of 50 pieces (40 %), costs 160 planned, 80 actual.
  p.a11 = Order(db, "A-100-10-1", "Vorfräsen", p.level[3], p.a1, 1, {4, 0, 2, 0, 40, 40, 50, 20});
  // Done exactly as planned, with costs of 240 on both sides; B1 repeats these figures one level
  // down.
  p.b = Order(db, "B-200", "Welle", p.level[1], p.root, 2, {8, 0, 8, 0, 30, 30, 10, 10});
  p.b1 = Order(db, "B-200-10", "Drehen", p.level[2], p.b, 1, {8, 0, 8, 0, 30, 30, 10, 10});
  p.z = Order(db, "Z-900", "Ohne Werte", p.level[1], p.root, 3, {});
  p.n = Order(db, "N-300", "Lange her", p.level[1], p.root, 4, {5, 0, 5, 0, 10, 10, 1, 1});

  // Absence reasons by category: 0 vacation, 1 sickness.
  Insert(db, "tbl_stamm_fehlgr", {{"RecNo", 11}, {"Nummer", 1}, {"Bezeichnung", "Urlaub"}, {"Art", 0}});
  Insert(db, "tbl_stamm_fehlgr", {{"RecNo", 12}, {"Nummer", 2}, {"Bezeichnung", "Krank"}, {"Art", 1}});

  Employee(db, AmAuftrag, "Becker", "Anna", today);
  Employee(db, Anwesend, "Schneider", "Lukas", today);
  Employee(db, Arbeitsende, "Fischer", "Marie", today);
  Employee(db, Gehtgrund, "Weber", "Jonas", today);
  Employee(db, Urlaub, "Meyer", "Sophie", today);
  Employee(db, Krank, "Wagner", "Paul", today);
  Employee(db, KeineInfo, "Koch", "Felix", today);
  Employee(db, Versteckt, "Richter", "Emma", today, true, 2);
  Employee(db, OhneBDE, "Wolf", "Mia", today, false);
  // AmAuftrag and Anwesend clock in alike; the result row around now, added at the end, sets them
  // apart.
  Clock(db, AmAuftrag, today, 7, 0, 'K');
  Clock(db, Anwesend, today, 7, 0, 'K');
  Clock(db, Versteckt, today, 7, 0, 'K');
  Clock(db, Arbeitsende, today, 6, 0, 'K');
  Clock(db, Arbeitsende, today, 6, 30, 'G');
  Clock(db, Gehtgrund, today, 6, 0, 'K');
  Clock(db, Gehtgrund, today, 6, 30, 3);
  // Both spans contain today, the second one nothing else.
  Absence(db, Urlaub, AddDays(today, -2), AddDays(today, 5), 11);
  Absence(db, Krank, today, today, 12);

  const char* nachnamen[] = {"Schulz", "Hoffmann", "Schäfer", "Bauer", "Klein", "Wolff", "Neumann", "Schwarz",
                             "Zimmermann", "Braun", "Krüger", "Hofmann", "Hartmann", "Lange", "Schmitt"};
  const char* vornamen[] = {"Ben", "Lea", "Noah", "Emilia", "Elias", "Hanna", "Finn", "Mila", "Leon", "Lina",
                            "Paul", "Ella", "Jonas", "Clara", "Luis"};
  for (int i = 0; i < extraEmployees; ++i) {
    // Starts at 100 to stay clear of the fixed employees 1 to 9.
    const std::int32_t id = 100 + i;
    // The step of 7 shares no factor with 15, so the first 15 extras use each first name once: i =
    // 1 gives Hoffmann, Mila. From i = 15 on the same pairs return, and only the numbers differ.
    Employee(db, id, nachnamen[i % 15], vornamen[(i * 7) % 15], today);
    switch (i % 5) {
      case 0: Clock(db, id, today, 7, 15, 'K'); break;
      case 1: Clock(db, id, today, 6, 0, 'K'); Clock(db, id, today, 6, 45, 'G'); break;
      // The end varies from 3 to 6 days ahead: i = 2 gives 5 days, i = 7 gives 6.
      case 2: Absence(db, id, AddDays(today, -1), AddDays(today, 3 + i % 4), 11); break;
      case 3: Absence(db, id, today, AddDays(today, 1), 12); break;
      // Every fifth extra gets neither clock booking nor absence, like KeineInfo.
      default: break;
    }
  }

  Insert(db, "tbl_stamm_ress", {{"RecNo", Drehbank}, {"Nummer", "M-01"}, {"Bezeichnung", "Drehbank"}});
  Insert(db, "tbl_stamm_ress", {{"RecNo", Fraese}, {"Nummer", "M-02"}, {"Bezeichnung", "Fräse"}});
  Insert(db, "tbl_stamm_ress", {{"RecNo", Presse}, {"Nummer", "M-03"}, {"Bezeichnung", "Presse"}});
  // Available only in a window long past: never listed.
  Insert(db, "tbl_stamm_ress", {{"RecNo", Saege},
                                {"Nummer", "M-04"},
                                {"Bezeichnung", "Säge"},
                                {"AvailRestrDate", true},
                                {"AvailFrom", DateOf(AddDays(today, -400))},
                                {"AvailTo", DateOf(AddDays(today, -300))}});

  BookingBDE(db, AmAuftrag, p.a11, today);
  BookingBDE(db, Arbeitsende, p.b1, AddDays(today, -1));
  BookingBDE(db, Anwesend, p.z, today);
  BookingBDE(db, Anwesend, p.n, AddDays(today, -20));
  BookingRess(db, Drehbank, p.a11, today, 6, 'A');
  BookingRess(db, Fraese, p.b1, today, 6, 'E');

  // ergNow is built on the real clock and the other result rows on the passed day, so today has to
  // be the current day for them to fit together.
  const TDateTime now = Now();
  const TDateTime day = today.GetDateTime();
  const TDateTime yesterday = AddDays(today, -1).GetDateTime();
  p.ergNow = Result(db, p.a11, AmAuftrag, 0, now - 1.0 / 24, now + 1.0 / 24, 0, true);
  p.ergRess = Result(db, p.a11, 0, Drehbank, day + 6.0 / 24, day + 8.0 / 24, 1, false, 5);
  p.ergYesterday = Result(db, p.b1, Arbeitsende, 0, yesterday + 8.0 / 24, yesterday + 12.0 / 24, 2, false, 10);
  p.ergHidden = Result(db, p.b1, Versteckt, 0, day + 7.0 / 24, day + 7.5 / 24, 0, false);
  // Runs from 8:00 to 9:00 ten days back, outside a range of the last few days.
  p.ergOld = Result(db, p.a11, AmAuftrag, 0, day - 10 + 8.0 / 24, day - 10 + 9.0 / 24, 0, false);
  return p;
}

// UserID is fixed at 2, so one system database takes one such viewer. The single department row
// for 1 is what leaves out Versteckt, who is in department 2.
std::int32_t AddViewerUser(db::Database& sys, const std::string& name, std::int32_t appRechte) {
  const std::int32_t user = Insert(sys, "tbl_sys_user", {{"UserID", 2}, {"UserName", name}, {"Passwort", "geheim"}});
  Insert(sys, "tbl_sys_user_abt", {{"UserID", user}, {"AbtID", 1}});
  // The rights are stored as passed in: bits 1 and 32 together are 33.
  Insert(sys, "tbl_sys_user_rechte", {{"UserID", user}, {"ProdNr", 10}, {"AppRechte", appRechte}});
  return user;
}

}  // namespace kalvex::testing::plant
