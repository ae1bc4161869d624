#include "apps/runwatch/job_views.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <limits>
#include <string_view>
#include <map>
#include <unordered_map>

#include "apps/runwatch/jm_settings.h"
#include "apps/runwatch/page_rights.h"
#include "apps/runwatch/production_evaluation.h"
#include "apps/runwatch/recalc_job.h"
#include "common/rules/reasons.h"
#include "model/settings/benutzer.h"
#include "model/settings/rights.h"
#include "model/settings/settings_bde.h"
#include "model/access/model_database.h"
#include "model/access/row_walk.h"
#include "common/base/global_state.h"
#include "model/bookings/presence_set.h"
#include "model/tree/proj_lookups.h"
#include "model/tree/ressource.h"
#include "model/tree/selection.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/trace.h"
#include "platform/utf8.h"

namespace kalvex::runwatch {

namespace {

constexpr int kEventsEvery = 10;

// Whether the last page job of this program was an order page that left
// "##projsel" holding its trees: the next refresh of the order page then
// most likely finds them there still, and reads its rows before it has
// made sure of that.
bool selectionLeftByOrderPage = false;

// The main database as the model sees it (the connection sets it).
db::Database& MainDb() { return ModelDatabase(nullptr); }

void ProcessEvents(const JobContext& c) {
  if (c.processEvents) c.processEvents();
}

tObDate Today() {
  tObDate today;
  today.SetToday();
  return today;
}

// The start of every page job: the range, the recalculation, an empty
// project selection (unless the page replaces it whole itself). Answers the
// range.
tObDateRange BeginPageJob(JobContext& c, bool recalculate, bool emptySelection = true) {
  const tObDateRange range = JobRange(Today(), JMSettings.CalcRange);
  selectionLeftByOrderPage = false;
  if (recalculate) RunRecalcJob(range, c.evaluation, c.processEvents);
  db::MemTable& projSel = ProjSelTable();
  projSel.Open();
  if (emptySelection) projSel.Empty();
  ProcessEvents(c);
  return range;
}

// The position of a column among a result's names, found once for all its
// rows (the first of equal names, as FieldByName finds it).
int ColumnIn(const std::vector<std::string>& names, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& field = names[i];
    if (field.size() == name.size() &&
        std::equal(field.begin(), field.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      return static_cast<int>(i);
    }
  }
  throw db::DbError(db::ErrorKind::Other, "Feld '" + std::string(name) + "' nicht gefunden");
}

// The rows of a page's read, handed to take one by one in the order read
// (model/access/row_walk.h). On SQLite they are decoded as the statement
// steps them and never held as rows of values: a page of 10 000 orders held
// them as about 10 MB of values that were allocated, walked out of order
// and given back at every refresh, and that memory, not the work, made the
// page's cost per order grow with its size. PostgreSQL keeps its path: its
// rows come from libpq one by one already, and its reads go to the server
// together (Query::OpenSendingAhead), whose rows a sink would take whole.
bool DecodesAsStepped(const db::Query& q) { return q.GetDatabase()->GetEngine() == db::Engine::SQLite; }

// Opens q (unless it was opened already: a read sent ahead) and hands its
// rows to take. Answers the rows taken.
std::size_t TakeRows(db::Query& q, const RowTaker& take, bool open) {
  return open ? WalkRows(q, take) : WalkOpenedRows(q, take);
}

// Column values as the query's by-name accessors read them.
std::int32_t IntOf(const Value& v) { return VarAsIntDef(v, 0); }
double DoubleOf(const Value& v) { return v.IsNull() ? 0.0 : v.AsDouble(); }
TDateTime DateTimeOf(const Value& v) { return v.IsNull() ? 0.0 : v.AsDateTime(); }

// The top orders of the orders booked in the range, each once, in the order
// of their first booked order by RecNo: their trees are the page's
// selection. The top orders of all booked orders are found together, so
// the page costs the same few statements for any size of tree.
TopOrderTrees BookedTopOrders(const tObDateRange& range) {
  db::Query q(MainDb());
  q.ParamByName("fromDate") = Value::Date(range.From.GetDateTime());
  q.ParamByName("toDate") = Value::Date(range.To.GetDateTime());
  return TopOrdersOfNodes(q,
                          "SELECT RecNo AS v, RecNo AS k FROM"
                          " (SELECT DISTINCT ProjID AS RecNo FROM"
                          "   (SELECT DISTINCT ProjID FROM tbl_zeit_bde"
                          "           WHERE Datum BETWEEN :fromDate AND :toDate"
                          "   UNION ALL"
                          "    SELECT DISTINCT ProjID FROM tbl_stdnachweis"
                          "           WHERE Datum BETWEEN :fromDate AND :toDate"
                          "   UNION ALL"
                          "    SELECT DISTINCT ProjID FROM tbl_zeit_ress"
                          "           WHERE Datum BETWEEN :fromDate AND :toDate) Sel2) booked"
                          " WHERE RecNo > 0");
}

// The orders with result rows of the kind in the range into the emptied
// "##projsel", widened to whole top orders as the settings say.
void SelectOrdersWithResults(int kind, const tObDateRange& range) {
  if (GlobalSettings_BDE.RecalcExpanded) {
    SelectProjTreesWithResults(kind, range.From, range.To);
  } else {
    SelectProjWithResults(kind, false, range.From, range.To);
  }
}

// The level numbers the page's three tables take: the Nummer of the first,
// second and third level in ascending order (GetEbeneNummerByIndex of 1, 2
// and 3, 0 where there is no such level), in one read.
std::array<std::int32_t, 3> PageLevelNumbers() {
  std::array<std::int32_t, 3> numbers{0, 0, 0};
  db::Query q(MainDb());
  q.SetSQL("SELECT Nummer FROM tbl_stamm_ebene ORDER BY Nummer");
  q.Open();
  for (std::size_t i = 0; i < numbers.size() && !q.Eof(); ++i, q.Next()) numbers[i] = q.AsInt("Nummer");
  return numbers;
}

// The order rows into the tables of the levels 1 to 3, each row into every
// table whose level number is the row's, in the order of their column
// iSortOrder: the same tables as one walk per level over the rows sorted by
// it. The rows are decoded in the order read and then each table is put in
// order, rather than the engine sorting the wide rows or the walk visiting
// them out of order. Answers the rows read.
class ProjLevelRows {
 public:
  explicit ProjLevelRows(JobContext& c) : c_(c), wanted_(PageLevelNumbers()) {}

  void Take(const std::vector<std::string>& names, const std::vector<Value>& f) {
    if (!found_) Find(names);
    const std::int32_t level = IntOf(f[ebNr_]);
    for (std::size_t table = 0; table < wanted_.size(); ++table) {
      if (level != wanted_[table]) continue;
      try {
        JMProjRow r;
        r.RecNo = IntOf(f[recNo_]);
        r.Nummer = utf8::Left(f[nummer_].AsString(), 30);
        r.Bezeichnung = utf8::Left(f[bezeichnung_].AsString(), 60);
        r.Kurz = utf8::Left(f[kurz_].AsString(), 10);
        r.EbeneID = IntOf(f[ebeneID_]);
        r.OwnerID = IntOf(f[ownerID_]);
        r.OPos = IntOf(f[oPos_]);
        r.ebNr = level;
        r.Sollzeit = DoubleOf(f[sollMit_]) + DoubleOf(f[sollRuest_]);
        r.IstZeit = DoubleOf(f[istMit_]) + DoubleOf(f[istRuest_]);
        r.ZeitProzent = CalcProzent(r.IstZeit, r.Sollzeit);
        r.SollQty = DoubleOf(f[sollQty_]);
        r.IstQty = DoubleOf(f[istQty_]);
        r.FertigProzent = CalcProzent(r.IstQty, r.SollQty);
        r.SollKosten = r.Sollzeit * DoubleOf(f[sollSatz_]);
        r.IstKosten = r.IstZeit * DoubleOf(f[istSatz_]);
        r.KostenProzent = CalcProzent(r.IstKosten, r.SollKosten);
        places_[table].emplace_back(VarAsInt64Def(f[sortOrder_], 0), c_.data.Proj[table].size());
        c_.data.Proj[table].push_back(std::move(r));
      } catch (const std::exception& e) {
        // The row is left out; the copy goes on.
        Trace(std::string("Runwatch: Auftragszeile übergangen: ") + e.what());
      }
    }
  }

  // Each table in the selection's order (rows of equal numbers as read).
  void Order() {
    int done = 0;
    for (std::size_t table = 0; table < wanted_.size(); ++table) {
      std::vector<std::pair<std::int64_t, std::size_t>>& places = places_[table];
      std::vector<JMProjRow>& rows = c_.data.Proj[table];
      if (std::is_sorted(places.begin(), places.end())) continue;
      std::sort(places.begin(), places.end());
      std::vector<JMProjRow> sorted;
      sorted.reserve(rows.size());
      for (const auto& [place, i] : places) {
        sorted.push_back(std::move(rows[i]));
        if (++done % kEventsEvery == 0) ProcessEvents(c_);
      }
      rows = std::move(sorted);
    }
  }

 private:
  // The columns by position, looked up once for all rows.
  void Find(const std::vector<std::string>& names) {
    recNo_ = ColumnIn(names, "RecNo"), nummer_ = ColumnIn(names, "Nummer");
    bezeichnung_ = ColumnIn(names, "Bezeichnung"), kurz_ = ColumnIn(names, "Kurz");
    ebeneID_ = ColumnIn(names, "EbeneID"), ownerID_ = ColumnIn(names, "OwnerID"), oPos_ = ColumnIn(names, "OPos");
    ebNr_ = ColumnIn(names, "ebNr"), sollMit_ = ColumnIn(names, "h_Soll_Mit");
    sollRuest_ = ColumnIn(names, "h_Soll_Mit_Ruest"), istMit_ = ColumnIn(names, "h_Ist_Mit");
    istRuest_ = ColumnIn(names, "h_Ist_Mit_Ruest"), sollQty_ = ColumnIn(names, "a_Soll_Qty");
    istQty_ = ColumnIn(names, "a_Ist_Qty_Good"), sollSatz_ = ColumnIn(names, "c_Soll_Satz_Mit");
    istSatz_ = ColumnIn(names, "c_Ist_Satz_Mit"), sortOrder_ = ColumnIn(names, "iSortOrder");
    found_ = true;
  }

  JobContext& c_;
  const std::array<std::int32_t, 3> wanted_;
  std::array<std::vector<std::pair<std::int64_t, std::size_t>>, 3> places_;
  bool found_ = false;
  int recNo_ = 0, nummer_ = 0, bezeichnung_ = 0, kurz_ = 0, ebeneID_ = 0, ownerID_ = 0, oPos_ = 0, ebNr_ = 0,
      sollMit_ = 0, sollRuest_ = 0, istMit_ = 0, istRuest_ = 0, sollQty_ = 0, istQty_ = 0, sollSatz_ = 0,
      istSatz_ = 0, sortOrder_ = 0;
};

// The order rows of q (opened here when open is set) into the levels'
// tables. Answers the rows read.
std::size_t FillProjLevelTables(JobContext& c, db::Query& q, bool open) {
  for (auto& level : c.data.Proj) level.clear();
  ProjLevelRows levels(c);
  const std::size_t read =
      TakeRows(q, [&](const std::vector<std::string>& names, const std::vector<Value>& f) { levels.Take(names, f); },
               open);
  levels.Order();
  ProcessEvents(c);
  return read;
}

// The columns of a result row the pages show: not e.*, whose other
// columns would only cost transfer and decoding.
constexpr const char* kErgColumns =
    "e.RecNo,e.ProjID,e.MitID,e.RessID,e.Von,e.Bis,e.Modus,e.Dauer,e.Provisory,e.Satz_Mit,e.Satz_Gem,"
    "e.Faktor_Zeit,e.Faktor_Wert,e.Qty_Good,e.Qty_Bad,e.Qty_ReDo,e.CalcTime";

// The result rows of the kind (1: of the orders, 2: of the employees, 3: of
// the resources) of the shown window on the selected orders: the query,
// and the page's rows from it (opened here, unless it was read already).
void SetErgebnisQuery(db::Query& q, int kind);
bool FillErgebnisFrom(JobContext& c, int kind, db::Query& q);

// The result rows' orders by their expanded names, read once for all rows;
// an error of the read (other than a lost connection) leaves every row its
// order's own name, as a failing single look-up leaves it.
void ApplyExpandedNames(std::vector<JMErgRow>& rows) {
  std::vector<std::int32_t> orders;
  orders.reserve(rows.size());
  for (const JMErgRow& r : rows) orders.push_back(r.ProjID);
  std::unordered_map<std::int32_t, std::string> expanded;
  try {
    expanded = GetProjExpandedBezs(orders);
  } catch (const db::DbError& e) {
    if (e.Kind() == db::ErrorKind::ConnectionLost) throw;
    return;
  }
  for (JMErgRow& r : rows) {
    const auto name = expanded.find(r.ProjID);
    if (name != expanded.end()) r.Bezeichnung = utf8::Left(name->second, 255);
  }
}

}  // namespace

tObDateRange JobRange(const tObDate& today, std::int32_t calcRange) {
  tObDateRange range;
  range.To = today;
  range.From = today;
  const std::int32_t back = calcRange <= 0 ? 1 : calcRange;
  for (std::int32_t i = 0; i < back; ++i) range.From.PrevDay();
  return range;
}

void ErgebnisWindow(const tObDate& today, std::int32_t showRange, TDateTime& von, TDateTime& bis) {
  bis = today.GetDateTime() + 1.0 - kOneMillisecond;
  von = bis - showRange;
}

double CalcProzent(double a, double b) { return b <= 0 ? 0.0 : a / b * 100.0; }

std::int32_t GetMitStatusOrder(std::int32_t status) {
  switch (status) {
    case 1: return 1;
    case kStatusAnwesendAuftrag: return 2;
    case 4: return 3;
    case 2: return 4;
    case 512: return 5;
    case 8: return 6;
    case 16: return 7;
    case 32: return 8;
    case 64: return 9;
    case 128: return 10;
    case 256: return 11;
    default: return 255;
  }
}

std::int32_t GetRessStatusOrder(std::int32_t status) {
  switch (status) {
    case kRessStatusVerfuegbar: return 1;
    case kRessStatusBelegt: return 2;
    case kRessStatusNichtVerfuegbar: return 3;
    default: return 255;
  }
}

std::string MitStatusText(std::int32_t status, const std::vector<std::string>& orders, const std::string& endText) {
  std::string text = GetAnwStatusText(status);
  if (status == kStatusAnwesendAuftrag) {
    for (const std::string& number : orders) text += " " + number + ", ";
  }
  if (!endText.empty()) text += " bis " + endText;
  return utf8::Left(text, 80);
}

bool FillProjekteView(JobContext& c, bool recalculate) {
  for (auto& level : c.data.Proj) level.clear();
  c.data.Erg.clear();
  // A refresh that follows an order page finds the selection as that page
  // left it, unless a recalculation (which fills it with the orders to
  // recalculate) or something else changed it.
  const bool selectionLikelyHeld = selectionLeftByOrderPage && !(recalculate && JMSettings.RunCalc);
  // The selection is replaced below, or kept when it holds those rows.
  const tObDateRange range = BeginPageJob(c, recalculate, false);
  if (!JMSettings.RunShow) {
    ProjSelTable().Empty();
    return false;
  }

  const TopOrderTrees trees = BookedTopOrders(range);
  db::Query q(MainDb());
  q.Add("SELECT pl.RecNo,pl.Nummer,pl.Bezeichnung,pl.OwnerID,pl.OPos,pl.EbeneID,pl.h_Soll_Mit,pl.h_Soll_Mit_Ruest,"
        "pl.h_Ist_Mit,pl.h_Ist_Mit_Ruest,");
  q.Add("       pl.c_Soll_Satz_Mit,pl.c_Ist_Satz_Mit,pl.a_Soll_Qty,pl.a_Ist_Qty_Good,eb.Kurz,eb.Nummer AS ebNr,"
        "ps.iSortOrder");
  q.Add(" FROM ##projsel ps");
  q.Add(" JOIN tbl_proj_level pl ON (pl.RecNo = ps.RecNo)");
  q.Add(" JOIN tbl_stamm_ebene eb ON (eb.RecNo = pl.EbeneID)");
  q.Add(" WHERE (h_Soll_Mit <> 0) OR (h_Soll_Mit_Ruest <> 0) OR (h_Soll_Ress <> 0) OR (h_Soll_Ress_Ruest <> 0)");
  q.Add("    OR (h_Ist_Mit <> 0) OR (h_Ist_Mit_Ruest <> 0) OR (h_Ist_Ress <> 0) OR (h_Ist_Ress_Ruest <> 0)");
  q.Add("    OR (c_Ist_Satz_Mit <> 0)  OR (c_Ist_Satz_Ress <> 0)  OR (a_Soll_Qty <> 0) OR (a_Ist_Qty_Good <> 0)"
        " OR (a_Ist_Qty_Bad <> 0) OR (a_Ist_Qty_Redo <> 0)");
  // In the selection's order: FillProjLevelTables sorts the rows by it.
  // The result rows are sent along: the server computes them while the
  // order rows are received (PostgreSQL; elsewhere they are read below).
  db::Query results(MainDb());
  SetErgebnisQuery(results, 1);
  // When the selection most likely holds the trees already, the rows are
  // read first and the comparison goes last, behind both reads: the server
  // then compares while the window decodes the rows, where it would wait
  // for the comparison before the first row. The rows stand only when the
  // comparison finds the selection as the trees would make it; else they
  // are dropped and read again from the selection made anew.
  // SQLite runs the reads one after the other anyway: there the comparison
  // goes first and the rows are decoded as they are stepped (TakeRows).
  const bool stepped = DecodesAsStepped(q);
  std::size_t selected = 0;
  const bool readFirst = !stepped && selectionLikelyHeld && !trees.tops.empty();
  if (readFirst) {
    db::Query check(MainDb());
    SetTopOrderTreesHeldQuery(check, trees);
    q.OpenSendingAhead(results, check);
    const std::int64_t held = RowsHeldAnswer(check);
    if (held > 0) selected = static_cast<std::size_t>(held);
    ProcessEvents(c);
  }
  if (selected == 0) {
    // Compared already when the rows were read first: it differs.
    selected = ReplaceWithTopOrderTrees(trees, !readFirst);
    ProcessEvents(c);
    if (selected == 0) return false;
    if (!stepped) q.OpenSendingAhead(results);
  }
  selectionLeftByOrderPage = true;
  if (FillProjLevelTables(c, q, stepped) == 0) return false;
  FillErgebnisFrom(c, 1, results);
  return true;
}

bool FillMitarbeiterView(JobContext& c, bool recalculate) {
  c.data.Mit.clear();
  c.data.Erg.clear();
  const tObDateRange range = BeginPageJob(c, recalculate);
  if (!JMSettings.RunShow) return false;

  SelectOrdersWithResults(0, range);
  FillErgebnisView(c, 2);

  // The employees with production data that the user may see and who are
  // employed in the range, with today's presence state, read in sets.
  const VisibleKeys visible = VisibleKeys::Employees();
  PresenceSelection selection;
  selection.where = "COALESCE(BDEPermitGlobal,FALSE) IS TRUE";
  selection.orderBy = MainDb().GetDialect().GermanSortKey("Nachname") + ",RecNo";
  selection.employedIn = range;
  selection.day = Today();
  selection.visible = [&visible](std::int32_t mitID) { return visible(mitID); };
  const std::vector<EmployeePresence> employees = ReadPresenceSet(MainDb(), selection);

  // The orders of everybody at work a minute ago, asked once for the page.
  std::map<std::int32_t, std::vector<std::string>> working;
  const bool anyPresent = std::any_of(employees.begin(), employees.end(),
                                      [](const EmployeePresence& e) { return e.State == 1; });
  if (anyPresent && c.evaluation != nullptr) c.evaluation->GetAllMitProjByZeitpunkt(Now() - 60 * kOneSecond, working);

  static const std::vector<std::string> kNoOrders;
  c.data.Mit.reserve(employees.size());
  for (const EmployeePresence& e : employees) {
    std::int32_t status = e.State;
    const std::vector<std::string>* orders = &kNoOrders;
    if (status == 1) {
      if (const auto w = working.find(e.RecNo); w != working.end()) {
        status = kStatusAnwesendAuftrag;
        orders = &w->second;
      }
    }
    JMMitRow r;
    r.RecNo = e.RecNo;
    r.PersNr = utf8::Left(e.PersNr, 15);
    r.Nachname = utf8::Left(e.Nachname, 50);
    r.Vorname = utf8::Left(e.Vorname, 50);
    r.Order = GetMitStatusOrder(status);
    r.Status = status;
    r.StatusText = MitStatusText(status, *orders, e.EndText);
    c.data.Mit.push_back(std::move(r));
    ProcessEvents(c);
  }
  c.data.SortMit();
  return !c.data.Mit.empty();
}

bool FillRessourcenView(JobContext& c, bool recalculate) {
  c.data.Ress.clear();
  c.data.Erg.clear();
  const tObDateRange range = BeginPageJob(c, recalculate);
  if (!JMSettings.RunShow) return false;

  // The orders with result rows of resources: the page shows resource rows.
  SelectOrdersWithResults(2, range);
  FillErgebnisView(c, 3);

  // The resources with their availability in one query and the states of
  // today's bookings in another, in place of three reads per resource.
  const VisibleKeys visible = VisibleKeys::Resources();
  db::Query q(MainDb());
  q.Add("SELECT RecNo,Nummer,Bezeichnung,AvailRestrDays,AvailMo,AvailDi,AvailMi,AvailDo,AvailFr,AvailSa,AvailSo,");
  q.Add("       AvailRestrDate,AvailFrom,AvailTo FROM tbl_stamm_ress");
  q.Add(" ORDER BY " + MainDb().GetDialect().GermanSortKey("Bezeichnung") + ",RecNo");
  q.Open();
  const std::unordered_map<std::int32_t, std::int32_t> states = GetRessStatusOfDay(Today());
  for (; !q.Eof(); q.Next()) {
    const std::int32_t ressID = q.AsInt("RecNo");
    // A resource is read only while connected, as the single reader reads it.
    tRessource availability;
    if (DBConnected) ReadRessAvailability(q, availability);
    if (visible(ressID) && DBConnected && IsRessAvailableIn(availability, range)) {
      const auto found = states.find(ressID);
      const std::int32_t status = found == states.end() ? 0 : found->second;
      JMRessRow r;
      r.RecNo = ressID;
      r.Nummer = utf8::Left(q.AsString("Nummer"), 20);
      r.Bezeichnung = utf8::Left(q.AsString("Bezeichnung"), 60);
      r.Order = GetRessStatusOrder(status);
      r.Status = status;
      r.StatusText = utf8::Left(GetRessStatusText(status), 50);
      c.data.Ress.push_back(std::move(r));
    }
    ProcessEvents(c);
  }
  c.data.SortRess();
  return !c.data.Ress.empty();
}

bool FillErgebnisView(JobContext& c, int kind) {
  db::Query q(MainDb());
  SetErgebnisQuery(q, kind);
  return FillErgebnisFrom(c, kind, q);
}

namespace {

void SetErgebnisQuery(db::Query& q, int kind) {
  TDateTime von = 0, bis = 0;
  ErgebnisWindow(Today(), JMSettings.ShowRange, von, bis);
  if (kind == 1) {
    q.Add("SELECT " + std::string(kErgColumns) + ",m.PersNr,m.Nachname,m.Vorname,r.Nummer,r.Bezeichnung");
    q.Add(" FROM tbl_erg_bde e");
    q.Add(" LEFT JOIN tbl_mit m ON (m.RecNo = e.MitID)");
    q.Add(" LEFT JOIN tbl_stamm_ress r ON (r.RecNo = e.RessID)");
  } else {
    q.Add("SELECT " + std::string(kErgColumns) + ",p.ForeignKey,p.Nummer,p.Bezeichnung");
    q.Add(" FROM tbl_erg_bde e");
    q.Add(" LEFT JOIN tbl_proj_level p ON (p.RecNo = e.ProjID)");
  }
  if (q.GetDatabase()->GetEngine() == db::Engine::SQLite) {
    // SQLite would walk the order index and fetch each row by its row id
    // in the index's order: every order's rows lie spread over the whole
    // table, so each fetch lands elsewhere in it, and past some 50 000
    // rows nearly every fetch misses the processor's caches. The row ids
    // gathered from the index first (the same rows: RecNo is the key) are
    // fetched in the table's order.
    q.Add(" WHERE e.RecNo IN (SELECT RecNo FROM tbl_erg_bde WHERE ProjID IN (SELECT RecNo FROM ##projsel))");
  } else {
    q.Add(" WHERE e.ProjID IN (SELECT RecNo FROM ##projsel)");
  }
  if (kind == 2) q.Add(" AND e.MitID IN (SELECT MitID FROM ##mitright)");
  if (kind == 3) q.Add(" AND e.RessID IN (SELECT RessID FROM ##ressright)");
  q.Add(" AND (e.Von BETWEEN :sRangeVon AND :sRangeBis");
  q.Add("  OR e.Bis BETWEEN :sRangeVon AND :sRangeBis");
  q.Add("  OR (e.Von <= :sRangeVon AND e.Bis >= :sRangeVon)");
  q.Add("  OR (e.Von <= :sRangeBis AND e.Bis >= :sRangeBis))");
  q.Add(" ORDER BY e.Von,e.Bis");
  q.ParamByName("sRangeVon") = Value::DateTime(von);
  q.ParamByName("sRangeBis") = Value::DateTime(bis);
}

bool FillErgebnisFrom(JobContext& c, int kind, db::Query& q) {
  c.data.Erg.clear();
  try {
    // Many rows share an employee, resource or order: the rights come once
    // for the page, the orders' expanded names in one read for all rows,
    // after them.
    const VisibleKeys mayMit = VisibleKeys::Employees();
    const VisibleKeys mayRess = VisibleKeys::Resources();
    // The columns by position, looked up once for all rows.
    bool found = false;
    int recNo = 0, projID = 0, mitID = 0, ressID = 0, vonCol = 0, bisCol = 0, modus = 0, dauer = 0, provisory = 0,
        satzMit = 0, satzGem = 0, faktorZeit = 0, faktorWert = 0, qtyGood = 0, qtyBad = 0, qtyRedo = 0, calcTime = 0,
        nummerCol = 0, bezeichnungCol = 0, persNr = -1, nachname = -1, vorname = -1;
    const auto find = [&](const std::vector<std::string>& names) {
      recNo = ColumnIn(names, "RecNo"), projID = ColumnIn(names, "ProjID"), mitID = ColumnIn(names, "MitID");
      ressID = ColumnIn(names, "RessID"), vonCol = ColumnIn(names, "Von"), bisCol = ColumnIn(names, "Bis");
      modus = ColumnIn(names, "Modus"), dauer = ColumnIn(names, "Dauer"), provisory = ColumnIn(names, "Provisory");
      satzMit = ColumnIn(names, "Satz_Mit"), satzGem = ColumnIn(names, "Satz_Gem");
      faktorZeit = ColumnIn(names, "Faktor_Zeit"), faktorWert = ColumnIn(names, "Faktor_Wert");
      qtyGood = ColumnIn(names, "Qty_Good"), qtyBad = ColumnIn(names, "Qty_Bad"), qtyRedo = ColumnIn(names, "Qty_ReDo");
      calcTime = ColumnIn(names, "CalcTime"), nummerCol = ColumnIn(names, kind == 1 ? "Nummer" : "ForeignKey");
      bezeichnungCol = ColumnIn(names, "Bezeichnung");
      if (kind == 1) {
        persNr = ColumnIn(names, "PersNr"), nachname = ColumnIn(names, "Nachname");
        vorname = ColumnIn(names, "Vorname");
      }
      found = true;
    };
    // The rows in the order read; the sort below puts them in the page's
    // order (by the key, then as read).
    const auto take = [&](const std::vector<std::string>& names, const std::vector<Value>& f) {
      if (!found) find(names);
      try {
        JMErgRow r;
        r.RecNo = IntOf(f[recNo]);
        r.ProjID = IntOf(f[projID]);
        r.MitID = IntOf(f[mitID]);
        r.RessID = IntOf(f[ressID]);
        r.Von = DateTimeOf(f[vonCol]);
        r.Bis = DateTimeOf(f[bisCol]);
        r.Modus = IntOf(f[modus]);
        r.Dauer = DoubleOf(f[dauer]);
        r.Provisory = VarAsBool(f[provisory]);
        r.Satz_Mit = DoubleOf(f[satzMit]);
        r.Satz_Gem = DoubleOf(f[satzGem]);
        r.Faktor_Zeit = DoubleOf(f[faktorZeit]);
        r.Faktor_Wert = DoubleOf(f[faktorWert]);
        r.Qty_Good = DoubleOf(f[qtyGood]);
        r.Qty_Bad = DoubleOf(f[qtyBad]);
        r.Qty_Redo = DoubleOf(f[qtyRedo]);
        r.CalcTime = DateTimeOf(f[calcTime]);
        std::string nummer, bezeichnung;
        if (kind == 1) {
          if (r.MitID != 0) {
            if (mayMit(r.MitID)) {
              nummer = f[persNr].AsString();
              bezeichnung = f[nachname].AsString() + ", " + f[vorname].AsString();
            }
          } else if (r.RessID != 0 && mayRess(r.RessID)) {
            nummer = f[nummerCol].AsString();
            bezeichnung = f[bezeichnungCol].AsString();
          }
        } else {
          nummer = f[nummerCol].AsString();
          bezeichnung = f[bezeichnungCol].AsString();  // the expanded name replaces it below
        }
        r.Nummer = utf8::Left(nummer, 20);
        r.Bezeichnung = utf8::Left(bezeichnung, 255);
        c.data.Erg.push_back(std::move(r));
      } catch (const std::exception& e) {
        // The row is left out; the copy goes on.
        Trace(std::string("Runwatch: Ergebniszeile übergangen: ") + e.what());
      }
    };
    TakeRows(q, take, true);
    ProcessEvents(c);
    if (kind != 1) ApplyExpandedNames(c.data.Erg);
  } catch (const db::DbError& e) {
    // A lost connection is the window's matter; the page stays as far as it came.
    if (e.Kind() == db::ErrorKind::ConnectionLost) throw;
    Trace(std::string("Runwatch: Ergebnisse nicht gelesen: ") + e.what());
    return false;
  } catch (const std::exception& e) {
    // Answered false: the page shows what it has, and the next cycle reads again.
    Trace(std::string("Runwatch: Ergebnisse nicht gelesen: ") + e.what());
    return false;
  }
  c.data.SortErg(kind == 1 ? ErgKey::ProjID : kind == 2 ? ErgKey::MitID : ErgKey::RessID);
  return !c.data.Erg.empty();
}

}  // namespace

ProjFooter CalcProjFooter(const std::vector<JMProjRow>& rows) {
  ProjFooter f;
  if (rows.empty()) return f;
  f.SollQty = std::numeric_limits<double>::max();
  f.IstQty = std::numeric_limits<double>::max();
  for (const JMProjRow& r : rows) {
    f.SollKosten += r.SollKosten;
    f.IstKosten += r.IstKosten;
    f.Sollzeit += r.Sollzeit;
    f.IstZeit += r.IstZeit;
    f.ZeitProzent += r.ZeitProzent;
    f.FertigProzent += r.FertigProzent;
    f.KostenProzent += r.KostenProzent;
    f.SollQty = std::min(f.SollQty, r.SollQty);
    f.IstQty = std::min(f.IstQty, r.IstQty);
    if (!r.Nummer.empty()) ++f.Count;
  }
  const double n = static_cast<double>(rows.size());
  f.ZeitProzent /= n;
  f.FertigProzent /= n;
  f.KostenProzent /= n;
  return f;
}

}  // namespace kalvex::runwatch
