#include "model/bookings/zeitbuchung_io.h"

#include <array>
#include <exception>
#include <string_view>
#include <vector>

#include "common/base/basefunc.h"
#include "common/base/global_state.h"
#include "model/bookings/booking_fields.h"
#include "model/master/mitarbeiter_table.h"
#include "model/access/model_database.h"
#include "model/access/reader_helpers.h"
#include "model/access/run_prefetch.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/sql_text.h"
#include "platform/log_throttle.h"

namespace kalvex {

namespace {

// The employee's clock bookings of a range; one text for both readers, so
// that a batch of a run serves either.
constexpr std::string_view kZeitbuchungenPZEText =
    "SELECT * FROM tbl_zeit_pze WHERE MitID = :MitID AND (Datum BETWEEN :FromDate AND :ToDate)"
    " ORDER BY Datum,Zeit,RecNo";

}  // namespace

// ---- Clock bookings ----

bool GetFirstKommenByDate(std::int32_t mitID, const tObDate& datum, tObTime& zeit) {
  using namespace booking_fields;
  if (mitID == 0) return false;
  db::Database& database = ModelDatabase(nullptr);
  db::Query q(database);
  q.Add("SELECT * FROM tbl_zeit_pze");
  q.Add(" WHERE MitID = :MitID");
  q.Add(" AND Datum = :Datum");
  q.Add(" ORDER BY Datum,Zeit,RecNo");
  q.ParamByName("MitID") = mitID;
  q.ParamByName("Datum") = DateParam(datum);
  q.Open();
  tZeitbuchung_PZE booking;
  for (; !q.Eof(); q.Next()) {
    booking.Clear();
    if (!ReadZeitbuchungPZE(booking, q.AsInt("RecNo"), &database)) continue;
    if (booking.Art == kBuchungKommen) {
      zeit = booking.Zeit;
      return true;
    }
  }
  return false;
}

bool OpenZeitbuchungenPZE(std::int32_t mitID, const tObDateRange& range, std::unique_ptr<db::Query>& query,
                          db::Database* db) {
  using namespace booking_fields;
  query.reset();
  if (mitID == 0) return false;
  try {
    auto q = std::make_unique<db::Query>(ModelDatabase(db));
    q->SetSQL(kZeitbuchungenPZEText);
    q->ParamByName("MitID") = mitID;
    q->ParamByName("FromDate") = DateParam(range.From);
    q->ParamByName("ToDate") = DateParam(range.To);
    OpenForEmployee(*q, mitID);
    query = std::move(q);
    return true;
  } catch (const std::exception& e) {
    // No query is a day without bookings to the presence state and to the evaluation.
    query.reset();
    LogFailureByResult("OpenZeitbuchungenPZE", e);
    return false;
  }
}

namespace {

// The columns a clock booking is read from, in the order of PzeColumns.
constexpr std::array<std::string_view, 19> kPzeColumns = {
    "MitID",    "AusweisNr", "MandNr",     "Datum",     "Zeit",        "Art",          "Herkunft",
    "Org_Datum", "Org_Zeit", "Org_Art",    "Changed",   "Changed_By",  "Changed_On",   "Device_ID",
    "Gen_Zeit", "Gen_Uhrzeit", "Gen_Zuschlag", "Sonder_Kto", "Status"};

// One copy for the reader by name and the decoder by position, so that they
// cannot drift apart: field(i) is the value of column kPzeColumns[i] in the
// current row. Sonder_Kto becomes the number of the employee's time account.
template <class FieldFn>
void FillZeitbuchungPZE(tZeitbuchung_PZE& b, db::Database* db, FieldFn&& field) {
  using namespace booking_fields;
  // The dates and times by column, each with its own last conversion: a
  // column's values repeat from row to row, the columns' among each other
  // need not.
  struct Conversions {
    LastConversion<tObDate> datum, orgDatum;
    LastConversion<tObTime> zeit, orgZeit, genUhrzeit;
  };
  thread_local Conversions last;
  b.MitID = FieldInt(field(0));
  b.AusweisNr = FieldInt64(field(1));
  b.MandNr = FieldInt(field(2));
  b.Datum = FieldDate(field(3), last.datum);
  b.Zeit = FieldTime(field(4), last.zeit);
  b.Art = FieldByte(field(5));
  b.Herkunft = FieldByte(field(6));
  b.Org_Datum = FieldDate(field(7), last.orgDatum);
  b.Org_Zeit = FieldTime(field(8), last.orgZeit);
  b.Org_Art = FieldByte(field(9));
  b.Changed = FieldBool(field(10));
  b.Changed_By = FieldInt(field(11));
  b.Changed_On = FieldDateTime(field(12));
  b.Device_ID = FieldInt(field(13));
  b.Gen_Zeit = FieldBool(field(14));
  b.Gen_Uhrzeit = FieldTime(field(15), last.genUhrzeit);
  b.Gen_Zuschlag = FieldBool(field(16));
  const std::int32_t kontoRecNo = FieldInt(field(17));
  b.Sonder_Kto = static_cast<std::uint8_t>(db != nullptr ? GetMitZeitkontoNummerByRecNo(kontoRecNo, db) : 0);
  b.Status = FieldByte(field(18));
}

// Decodes rows of a tbl_zeit_pze result by the column positions found once;
// a result without one of the columns reads no row, as the reader by name.
class PzeRowDecoder {
 public:
  PzeRowDecoder(const std::vector<std::string>& names, db::Database* db) : db_(db), positions_(kPzeColumns, names) {}

  bool operator()(const std::vector<Value>& row, tZeitbuchung_PZE& b) const {
    if (!positions_.Complete()) return false;
    try {
      FillZeitbuchungPZE(b, db_, [&](int i) -> const Value& { return row[positions_[static_cast<std::size_t>(i)]]; });
      return true;
    } catch (const std::exception& e) {
      // A row that cannot be decoded is left out, as the copy operation answers false for it.
      LogFailureByResult("PzeRowDecoder", e);
      return false;
    }
  }

 private:
  db::Database* db_;
  ColumnPositions<kPzeColumns.size()> positions_;
};

}  // namespace

bool ReadZeitbuchungenPZE(std::int32_t mitID, const tObDateRange& range, std::vector<tZeitbuchung_PZE>& bookings,
                          db::Database* db) {
  using namespace booking_fields;
  bookings.clear();
  if (mitID == 0) return false;
  try {
    db::Query q(ModelDatabase(db));
    q.SetSQL(kZeitbuchungenPZEText);
    q.ParamByName("MitID") = mitID;
    q.ParamByName("FromDate") = DateParam(range.From);
    q.ParamByName("ToDate") = DateParam(range.To);
    ReadRecordsForEmployee<tZeitbuchung_PZE, PzeRowDecoder>(q, mitID, bookings);
    return true;
  } catch (const std::exception& e) {
    // No bookings read: the evaluation goes on as for a range without bookings, as with no query.
    bookings.clear();
    LogFailureByResult("ReadZeitbuchungenPZE", e);
    return false;
  }
}

bool ReadZeitbuchungPZEFromDataSet(const db::Query& q, tZeitbuchung_PZE& b) {
  try {
    if (q.Eof()) return false;
    FillZeitbuchungPZE(b, q.GetDatabase(), [&q](int i) -> const Value& { return q.FieldByName(kPzeColumns[i]); });
    return true;
  } catch (const std::exception& e) {
    // A copy operation answers by its result: a booking that cannot be read decides nothing.
    LogFailureByResult("ReadZeitbuchungPZEFromDataSet", e);
    return false;
  }
}

bool ReadZeitbuchungPZE(tZeitbuchung_PZE& booking, std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return false;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT * FROM tbl_zeit_pze");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  if (q.IsEmpty()) return false;
  return ReadZeitbuchungPZEFromDataSet(q, booking);
}

// ---- Production bookings ----

namespace {

// The columns a production booking is read from, in the order of the binding.
constexpr std::array<std::string_view, 22> kBdeColumns = {
    "MitID",     "AusweisNr", "MandNr",  "Datum",   "Zeit",       "Art",       "Herkunft", "ProjID",
    "EbeneID",   "Org_Datum", "Org_Zeit", "Org_Art", "Changed",    "Changed_By", "Changed_On", "Device_ID",
    "Status",    "QtyGood",   "QtyBad",  "QtyRedo", "Beschreibung", "Checked"};

// One copy for both paths, so that they cannot drift apart: field(i) is the
// value of column kBdeColumns[i] in the current row.
template <class FieldFn>
void FillZeitbuchungBDE(tZeitbuchung_BDE& b, FieldFn&& field) {
  using namespace booking_fields;
  b.MitID = FieldInt(field(0));
  b.AusweisNr = FieldInt64(field(1));
  b.MandNr = FieldInt(field(2));
  b.Datum = FieldDate(field(3));
  b.Zeit = FieldTime(field(4));
  b.Art = FieldByte(field(5));
  b.Herkunft = FieldByte(field(6));
  b.ProjID = FieldInt(field(7));
  b.EbeneID = FieldInt(field(8));
  b.Org_Datum = FieldDate(field(9));
  b.Org_Zeit = FieldTime(field(10));
  b.Org_Art = FieldByte(field(11));
  b.Changed = FieldBool(field(12));
  b.Changed_By = FieldInt(field(13));
  b.Changed_On = FieldDateTime(field(14));
  b.Device_ID = FieldInt(field(15));
  b.Status = FieldByte(field(16));
  b.QtyGood = FieldDouble(field(17));
  b.QtyBad = FieldDouble(field(18));
  b.QtyRedo = FieldDouble(field(19));
  b.Beschreibung = TextToLines(FieldText(field(20)));
  b.Checked = FieldBool(field(21));
}

// The binding: the query it was made for and the column positions in it.
struct BdeFieldBinding {
  std::weak_ptr<db::Query> query;
  std::array<int, kBdeColumns.size()> positions{};
  bool bound = false;
};

thread_local BdeFieldBinding bdeBinding;

int FieldPosition(const db::Query& q, std::string_view name) {
  const std::string wanted = db::AsciiLower(name);
  for (int i = 0; i < q.FieldCount(); ++i) {
    if (db::AsciiLower(q.FieldName(i)) == wanted) return i;
  }
  return -1;
}

// "SELECT TOP 1 RecNo ..." of the neighbour queries, then the row read.
bool ReadNeighbourBDE(std::int32_t mitID, tZeitbuchung_BDE& booking, TDateTime moment, bool before) {
  if (mitID == 0) return false;
  db::Database& database = ModelDatabase(nullptr);
  const std::string op = before ? "<" : ">";
  db::Query q(database);
  q.Add("SELECT RecNo FROM tbl_zeit_bde");
  q.Add(" WHERE (MitID = :MitID)");
  q.Add(" AND ((Datum " + op + " :Datum)");
  q.Add("   OR (Datum = :Datum AND Zeit " + op + " :Zeit))");
  q.Add(before ? " ORDER BY Datum DESC,Zeit DESC,RecNo DESC" : " ORDER BY Datum,Zeit,RecNo");
  q.Add(database.GetDialect().FirstRowOnly());
  q.ParamByName("MitID") = mitID;
  q.ParamByName("Datum") = Value::Date(kalvex::DateOf(moment));
  q.ParamByName("Zeit") = Value::Time(kalvex::TimeOf(moment));
  q.Open();
  if (q.IsEmpty()) return false;
  const std::int32_t recNo = q.AsInt("RecNo");
  q.Close();
  return ReadZeitbuchungBDE(booking, recNo);
}

}  // namespace

bool ReadZeitbuchungBDEFromDataSet(const db::Query& q, tZeitbuchung_BDE& booking) {
  try {
    if (q.Eof()) return false;
    FillZeitbuchungBDE(booking, [&q](int i) -> const Value& { return q.FieldByName(kBdeColumns[i]); });
    return true;
  } catch (const std::exception& e) {
    // A copy operation answers by its result: a booking that cannot be read is passed over.
    LogFailureByResult("ReadZeitbuchungBDEFromDataSet", e);
    return false;
  }
}

bool BindZeitbuchungBDEFields(const std::shared_ptr<db::Query>& query) {
  ClearZeitbuchungBDEFields();
  if (!query || !query->Active()) return false;
  BdeFieldBinding binding;
  for (std::size_t i = 0; i < kBdeColumns.size(); ++i) {
    binding.positions[i] = FieldPosition(*query, kBdeColumns[i]);
    if (binding.positions[i] < 0) return false;
  }
  binding.query = query;
  binding.bound = true;
  bdeBinding = std::move(binding);
  return true;
}

bool ReadZeitbuchungBDEFromFields(tZeitbuchung_BDE& booking) {
  if (!bdeBinding.bound) return false;
  const std::shared_ptr<db::Query> q = bdeBinding.query.lock();
  if (!q || !q->Active() || q->Eof()) return false;
  try {
    const auto& pos = bdeBinding.positions;
    FillZeitbuchungBDE(booking, [&q, &pos](int i) -> const Value& { return q->Field(pos[i]); });
    return true;
  } catch (const std::exception& e) {
    // A copy operation answers by its result: a booking that cannot be read is passed over.
    LogFailureByResult("ReadZeitbuchungBDEFromFields", e);
    return false;
  }
}

void ClearZeitbuchungBDEFields() { bdeBinding = BdeFieldBinding{}; }

bool ReadZeitbuchungBDE(tZeitbuchung_BDE& booking, std::int32_t recNo) {
  if (recNo == 0) return false;
  db::Query q(ModelDatabase(nullptr));
  q.Add("SELECT * FROM tbl_zeit_bde");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  if (q.IsEmpty()) return false;
  return ReadZeitbuchungBDEFromDataSet(q, booking);
}

bool GetPrevZeitbuchungBDE(std::int32_t mitID, tZeitbuchung_BDE& booking, TDateTime moment) {
  return ReadNeighbourBDE(mitID, booking, moment, true);
}

bool GetNextZeitbuchungBDE(std::int32_t mitID, tZeitbuchung_BDE& booking, TDateTime moment) {
  return ReadNeighbourBDE(mitID, booking, moment, false);
}

bool OpenZeitbuchungenBDE(std::int32_t mitID, const tObDateRange& range, bool includeClosed,
                          std::shared_ptr<db::Query>& query) {
  using namespace booking_fields;
  query.reset();
  if (mitID == 0) return false;
  try {
    auto q = std::make_shared<db::Query>(ModelDatabase(nullptr));
    q->Add("SELECT z.* FROM tbl_zeit_bde z");
    if (!includeClosed) q->Add(" JOIN tbl_proj_level p ON ((p.RecNo = z.ProjID) AND (COALESCE(p.Status,0) <> 8))");
    q->Add(" WHERE z.MitID = :MitID");
    q->Add(" AND (z.Datum BETWEEN :FromDate AND :ToDate)");
    q->Add(" ORDER BY z.Datum,z.Zeit,z.RecNo");
    q->ParamByName("MitID") = mitID;
    q->ParamByName("FromDate") = DateParam(range.From);
    q->ParamByName("ToDate") = DateParam(range.To);
    q->Open();
    query = std::move(q);
    return true;
  } catch (const std::exception& e) {
    // No query is an employee without production bookings to the order evaluation.
    query.reset();
    LogFailureByResult("OpenZeitbuchungenBDE", e);
    return false;
  }
}

// ---- Cost centres ----

std::int32_t GetKostenstelleRecNoByNummer(const std::string& nummer) {
  if (!DBConnected || nummer.empty()) return 0;
  db::Query q(ModelDatabase(nullptr));
  q.Add("SELECT RecNo,Nummer FROM tbl_stamm_kst");
  q.Add(" WHERE Nummer = :Nummer");
  q.ParamByName("Nummer") = nummer;
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

std::string GetKostenstelleNummerByRecNo(std::int32_t recNo, std::string& nummer) {
  using namespace booking_fields;
  nummer.clear();
  if (!DBConnected || recNo == 0) return nummer;
  db::Query q(ModelDatabase(nullptr));
  q.Add("SELECT RecNo,Nummer FROM tbl_stamm_kst");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  if (!q.IsEmpty()) nummer = CutShortStr(FieldText(q.FieldByName("Nummer")));
  return nummer;
}

std::string GetKostenstelleNummerByRecNo(std::int32_t recNo) {
  std::string nummer;
  return GetKostenstelleNummerByRecNo(recNo, nummer);
}

}  // namespace kalvex
