/*
 * Turns three open queries into rows of one JSON array. Each loop fills a RowValues with what is
 * peculiar to its table, and AppendRow adds the columns that the three queries share and pushes
 * the finished object. The list argument decides which person and decision fields a row carries.
 * Rows that are already in the array stay in front of the new ones.
 */
#include "apps/selfdesk/server/request_list_rows.h"

#include <cstdint>
#include <string>

#include "common/base/server_texts.h"
#include "common/rules/reasons.h"
#include "model/bookings/ausnahme.h"
#include "model/bookings/fehlgrund_io.h"
#include "platform/db/query.h"

namespace kalvex::selfdesk {

namespace {

// The answer's request kinds.
constexpr std::int32_t kRowBooking = 1;
constexpr std::int32_t kRowAbsence = 2;
constexpr std::int32_t kRowChange = 3;
constexpr std::int32_t kRowException = 4;

// What differs between the three request tables.
struct RowValues {
  // Values a loop leaves alone keep these zeros and are written all the same, so a row has the
  // fields Date1 to alt_Pause whatever its kind.
  std::int32_t kind = 0;
  TDateTime date1 = 0, date2 = 0, time = 0;
  double days = 0, altPause = 0;
  std::string artText;
};

std::string DateTimeText(TDateTime value) { return http::FormatDateTimeText(value); }

std::string FullName(const db::Query& q) { return q.AsString("Vorname") + " " + q.AsString("Nachname"); }

// The order of the assignments is the order of the fields in the answer, so a field put in between
// moves those behind it. The query must stand on a row.
void AppendRow(RequestList list, const db::Query& q, const RowValues& v, http::OrderedJson& rows) {
  http::OrderedJson row = http::OrderedJson::object();
  if (list != RequestList::Own) {
    row["MitID"] = q.AsInt("mRecNo");
    row["PersNr"] = q.AsString("PersNr");
    row["MitName"] = FullName(q);
  }
  row["RecNo"] = q.AsInt("RecNo");
  row["Kind"] = v.kind;
  row["Date1"] = DateTimeText(v.date1);
  row["Date2"] = DateTimeText(v.date2);
  row["Time"] = DateTimeText(v.time);
  row["Days"] = v.days;
  row["alt_Pause"] = v.altPause;
  row["ArtText"] = v.artText;
  row["Issued"] = DateTimeText(q.AsDateTime("Issued"));
  row["Comment"] = q.AsString("Emp_Comment");
  row["Auth_State"] = q.AsInt("Auth_State");
  // In the caller's own list the joined names are the decider's.
  if (list == RequestList::Own) row["Auth_Name"] = FullName(q);
  row["Auth_Comment"] = q.AsString("Auth_Comment");
  if (list != RequestList::ToApprove) row["Auth_Time"] = DateTimeText(q.AsDateTime("Auth_Time"));
  rows.push_back(std::move(row));
}

}  // namespace

void AppendRequestRows(RequestList list, db::Query& bookings, db::Query& absences, db::Query& exceptions,
                       db::Database& db, http::OrderedJson& rows) {
  for (bookings.First(); !bookings.Eof(); bookings.Next()) {
    RowValues v;
    // ESSKind 1 comes out as Kind 3; another value, such as 0, comes out as Kind 1.
    v.kind = bookings.AsInt("ESSKind") == 1 ? kRowChange : kRowBooking;
    v.date1 = bookings.AsDateTime("Datum");
    v.time = bookings.AsDateTime("Zeit");
    v.artText = GetBuchungsArtText(static_cast<std::uint8_t>(bookings.AsInt("Art")));
    AppendRow(list, bookings, v, rows);
  }
  for (absences.First(); !absences.Eof(); absences.Next()) {
    RowValues v;
    v.kind = kRowAbsence;
    v.date1 = absences.AsDateTime("Von");
    v.date2 = absences.AsDateTime("Bis");
    v.days = absences.AsDouble("Tage");
    tFehlgrund reason;
    // When the lookup answers false the text stays empty and the request is still listed. There is
    // one lookup call per absence row.
    if (ReadFehlgrund(reason, absences.AsInt("Art"), &db)) v.artText = reason.Bezeichnung;
    AppendRow(list, absences, v, rows);
  }
  for (exceptions.First(); !exceptions.Eof(); exceptions.Next()) {
    RowValues v;
    v.kind = kRowException;
    v.date1 = exceptions.AsDateTime("Von");
    v.date2 = exceptions.AsDateTime("Bis");
    v.altPause = exceptions.AsDouble("alt_Pause");
    v.artText = GetAusnahmeArtText(static_cast<std::uint32_t>(exceptions.AsInt("Art")));
    AppendRow(list, exceptions, v, rows);
  }
}

}  // namespace kalvex::selfdesk
