/*
 * Copies rows of tbl_proj_level into nodes and writes nodes back with one long UPDATE whose text
 * is built from a column table. A read clears the node, fills it column by column, calculates the
 * blocks and then drops the mark that calculation sets. For a write, ExecProjUpdate has
 * WriteProjectToDataSet bind the values, adds RECNO and executes, and the same query then serves
 * the next node. Writing can change the node, which may gain a parent or a key. Failures while
 * copying, binding or executing are logged and become false; errors from opening or preparing a
 * query reach the caller.
 */
#include "model/tree/proj_node_io.h"

#include <exception>

#include "common/base/basefunc.h"
#include "model/settings/benutzer.h"
#include "model/settings/settings_bde.h"
#include "model/access/model_database.h"
#include "model/tree/proj_lookups.h"
#include "model/tree/proj_tree_io.h"
#include "model/access/reader_helpers.h"
#include "model/bookings/zeitbuchung_io.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

namespace {

// The columns of the UPDATE with their parameter names, in statement order.
struct UpdateColumn {
  // Spelled as in the table; it goes to the left of the equals sign.
  const char* column;
  // Held without the colon, which BuildUpdateSQL adds.
  const char* param;
};

// Each entry needs a matching bind in WriteProjectToDataSet, made there directly or through
// BindBlock and BindPeriod, so a new column has to be added in both places. RECNO is absent
// because it belongs to the WHERE clause and ExecProjUpdate binds it. Set_LFT, Set_RGT,
// LastChangeTime and RecalcTime are read but have no entry, so this statement does not assign
// them.
constexpr UpdateColumn kUpdateColumns[] = {
    {"Nummer", "NUMMER"},
    {"Bezeichnung", "BEZEICHNUNG"},
    {"Bez2", "BEZ2"},
    {"EbeneID", "EBENEID"},
    {"OwnerID", "OWNERID"},
    {"OPos", "OPOS"},
    {"ForeignKey", "FOREIGNKEY"},
    {"LeiterID", "LEITERID"},
    {"KostenstelleID", "KOSTENSTELLEID"},
    {"Beschreibung", "BESCHREIBUNG"},
    {"Status", "STATUS"},
    {"Sammelauftrag", "SAMMELAUFTRAG"},
    {"Soll_BeginnDatum", "SOLL_BEGINNDATUM"},
    {"Soll_BeginnZeit", "SOLL_BEGINNZEIT"},
    {"Soll_FertigDatum", "SOLL_FERTIGDATUM"},
    {"Soll_FertigZeit", "SOLL_FERTIGZEIT"},
    {"Ist_BeginnDatum", "IST_BEGINNDATUM"},
    {"Ist_BeginnZeit", "IST_BEGINNZEIT"},
    {"Ist_FertigDatum", "IST_FERTIGDATUM"},
    {"Ist_FertigZeit", "IST_FERTIGZEIT"},
    {"Erf_Tiefe", "ERF_TIEFE"},
    {"Erf_Stueck", "ERF_STUECK"},
    {"GenMissing", "GENMISSING"},
    {"MehrMasch", "MehrMasch"},
    {"AutoContinue", "AutoContinue"},
    {"RecalcedFlag", "RECALCEDFLAG"},
    {"h_Soll_Mit", "H_SOLL_MIT"},
    {"h_Ist_Mit", "H_IST_MIT"},
    {"h_Soll_Mit_Ruest", "H_SOLL_MIT_RUEST"},
    {"h_Ist_Mit_Ruest", "H_IST_MIT_RUEST"},
    {"h_Soll_Ress", "H_SOLL_RESS"},
    {"h_Ist_Ress", "H_IST_RESS"},
    {"h_Soll_Ress_Ruest", "H_SOLL_RESS_RUEST"},
    {"h_Ist_Ress_Ruest", "H_IST_RESS_RUEST"},
    {"h_Soll_Warte", "H_SOLL_WARTE"},
    {"h_Ist_Warte", "H_IST_WARTE"},
    {"c_Soll_Satz_Mit", "C_SOLL_SATZ_MIT"},
    {"c_Ist_Satz_Mit", "C_IST_SATZ_MIT"},
    {"c_Soll_Satz_Ress", "C_SOLL_SATZ_RESS"},
    {"c_Ist_Satz_Ress", "C_IST_SATZ_RESS"},
    {"c_Soll_Kost_Mat", "C_SOLL_KOST_MAT"},
    {"c_Ist_Kost_Mat", "C_IST_KOST_MAT"},
    {"a_Soll_Qty", "A_SOLL_QTY"},
    {"a_Ist_Qty_Good", "A_IST_QTY_GOOD"},
    {"a_Ist_Qty_Bad", "A_IST_QTY_BAD"},
    {"a_Ist_Qty_ReDo", "A_IST_QTY_REDO"},
    {"a_Rep_Qty_Good", "a_Rep_Qty_Good"},
    {"a_Rep_Qty_Bad", "a_Rep_Qty_Bad"},
    {"a_Rep_Qty_ReDo", "a_Rep_Qty_ReDo"},
    {"Soll_MehrMaschFak", "SOLL_MEHRMASCHFAK"},
    {"Ist_MehrMaschFak", "IST_MEHRMASCHFAK"},
    {"ChangedFlag", "CHANGEDFLAG"},
    {"ManualChanged", "MANUALCHANGED"},
    {"LastChangeByID", "LASTCHANGEBYID"},
    {"IsPermanent", "ISPERMANENT"},
    {"DataBackEnd", "DATABACKEND"},
    {"DataBackTemp", "DATABACKTEMP"},
    {"Imported", "IMPORTED"},
    {"HostPosNr", "HOSTPOSNR"},
    {"HostArtikelNr", "HOSTARTIKELNR"},
    {"HostSchrittNr", "HOSTSCHRITTNR"},
    {"HostPlanNr", "HOSTPLANNR"},
    {"HostSubPosNr", "HOSTSUBPOSNR"},
    {"HostSequence", "HostSequence"},
    {"HostTemplKey", "HostTemplKey"},
    {"LagerEntValid", "LagerEntValid"},
    {"LagerEntDatum", "LagerEntDatum"},
    {"LagerZugValid", "LagerZugValid"},
    {"LagerZugDatum", "LagerZugDatum"},
};

// Turns the table into one assignment per line; the first entry gives "Nummer = :NUMMER," after a
// leading space.
std::string BuildUpdateSQL() {
  std::string sql = "UPDATE tbl_proj_level\r\nSET\r\n";
  const std::size_t n = std::size(kUpdateColumns);
  for (std::size_t i = 0; i < n; ++i) {
    sql.append(" ").append(kUpdateColumns[i].column).append(" = :").append(kUpdateColumns[i].param);
    // A comma before WHERE would be a syntax error, so the last entry gets the line break alone.
    sql.append(i + 1 < n ? ",\r\n" : "\r\n");
  }
  sql.append("WHERE\r\n RecNo = :RECNO");
  return sql;
}

// Builds the column names from kind: "Soll" reads h_Soll_Mit, "Ist" reads h_Ist_Mit. The quantity
// columns do not follow that pattern, so actual picks them and has to agree with kind.
void ReadBlock(const db::Query& q, const char* kind, TBDEStdKst& block, bool actual) {
  const std::string k = kind;
  block.StdMit = q.AsDouble("h_" + k + "_Mit");
  block.StdMitRuest = q.AsDouble("h_" + k + "_Mit_Ruest");
  block.StdRess = q.AsDouble("h_" + k + "_Ress");
  block.StdRessRuest = q.AsDouble("h_" + k + "_Ress_Ruest");
  block.StdWarte = q.AsDouble("h_" + k + "_Warte");
  block.SatzMit = q.AsDouble("c_" + k + "_Satz_Mit");
  block.SatzRess = q.AsDouble("c_" + k + "_Satz_Ress");
  block.KostMat = q.AsDouble("c_" + k + "_Kost_Mat");
  if (actual) {
    block.Menge = q.AsDouble("a_Ist_Qty_Good");
    block.MengeSchlecht = q.AsDouble("a_Ist_Qty_Bad");
    block.MengeNacharbeit = q.AsDouble("a_Ist_Qty_ReDo");
  } else {
    // The plan has a single quantity column; MengeSchlecht and MengeNacharbeit keep what they
    // held, which after Clear is their default.
    block.Menge = q.AsDouble("a_Soll_Qty");
  }
}

// Date and time of day sit in separate columns, so the two ends of a period take four reads.
// BindPeriod is the counterpart and must use the same four names.
void ReadPeriod(const db::Query& q, const char* kind, tBDEZeitraum& period) {
  const std::string k = kind;
  ReadDate(q, k + "_BeginnDatum", period.BeginnDatum);
  ReadTimeOfDay(q, k + "_BeginnZeit", period.BeginnZeit);
  ReadDate(q, k + "_FertigDatum", period.FertigDatum);
  ReadTimeOfDay(q, k + "_FertigZeit", period.FertigZeit);
}

// Mirror of ReadBlock: a field has to go back to the column it came from. The names built here,
// such as h_Soll_Mit, differ in case from H_SOLL_MIT in the column table, so the binding relies on
// ParamByName ignoring case.
void BindBlock(db::Query& q, const char* kind, const TBDEStdKst& block, bool actual) {
  const std::string k = kind;
  q.ParamByName("h_" + k + "_Mit") = block.StdMit;
  q.ParamByName("h_" + k + "_Mit_Ruest") = block.StdMitRuest;
  q.ParamByName("h_" + k + "_Ress") = block.StdRess;
  q.ParamByName("h_" + k + "_Ress_Ruest") = block.StdRessRuest;
  q.ParamByName("h_" + k + "_Warte") = block.StdWarte;
  q.ParamByName("c_" + k + "_Satz_Mit") = block.SatzMit;
  q.ParamByName("c_" + k + "_Satz_Ress") = block.SatzRess;
  q.ParamByName("c_" + k + "_Kost_Mat") = block.KostMat;
  if (actual) {
    q.ParamByName("a_Ist_Qty_Good") = block.Menge;
    q.ParamByName("a_Ist_Qty_Bad") = block.MengeSchlecht;
    q.ParamByName("a_Ist_Qty_ReDo") = block.MengeNacharbeit;
  } else {
    q.ParamByName("a_Soll_Qty") = block.Menge;
  }
}

// Sends the dates through Value::Date and the times through Value::Time, to match the separate
// columns.
void BindPeriod(db::Query& q, const char* kind, const tBDEZeitraum& period) {
  const std::string k = kind;
  q.ParamByName(k + "_BeginnDatum") = Value::Date(period.BeginnDatum.GetDateTime());
  q.ParamByName(k + "_BeginnZeit") = Value::Time(period.BeginnZeit.GetDateTime());
  q.ParamByName(k + "_FertigDatum") = Value::Date(period.FertigDatum.GetDateTime());
  q.ParamByName(k + "_FertigZeit") = Value::Time(period.FertigZeit.GetDateTime());
}


}  // namespace

// The key a node gets when it has none and keys are made from RecNo: the
// RecNo (the next key for a node not yet written), or the largest numeric
// key plus 1 when another node has that one already.
std::string ProposeForeignKey(std::int32_t recNo) {
  // For a node not yet written, a last RecNo of 41 makes the candidate 42. That is a forecast, as
  // nothing here reserves the number.
  const std::int64_t number = recNo != 0 ? recNo : GetProjAutoIncValue() + 1;
  std::string key = std::to_string(number);
  if (key.empty()) return GetMaxProjForeignKey();
  const std::int32_t holder = GetProjRecNoByForeignKey(key);
  // A holder equal to recNo is the node itself and no conflict. If another node holds "42" and the
  // largest numeric key is 57, the result is "58".
  if (holder != 0 && holder != recNo) key = GetMaxProjForeignKey();
  return key;
}

// Needs a current row with all the columns named below, as SELECT * gives. The node is cleared
// first, so after false it may hold a partly copied row and must not be written back.
// ManualChanged is not read and stays at its default, false.
bool ReadProjectFromDataSet(const db::Query& q, tProject_BDE& node) {
  try {
    node.Clear();
    node.Nummer = ReadText(q, "Nummer");
    node.Bezeichnung = ReadText(q, "Bezeichnung");
    node.Bez2 = ReadText(q, "Bez2");
    node.EbeneID = q.AsInt("EbeneID");
    node.OwnerID = q.AsInt("OwnerID");
    node.OPos = q.AsInt("OPos");
    node.Set_LFT = q.AsInt("Set_LFT");
    node.Set_RGT = q.AsInt("Set_RGT");
    node.ForeignKey = ReadText(q, "ForeignKey");
    node.LeiterID = q.AsInt("LeiterID");
    // The table stores the cost centre's RecNo while the node carries its Nummer, so a read
    // translates here and WriteProjectToDataSet translates back.
    node.Kostenstelle = GetKostenstelleNummerByRecNo(q.AsInt("KostenstelleID"));
    // The memo has to stay byte for byte as stored, so it is taken straight from AsString and not
    // through ReadText like the other texts.
    node.Beschreibung = q.AsString("Beschreibung");
    node.Status = q.AsInt("Status");
    node.Sammelauftrag = q.AsBool("Sammelauftrag");
    ReadPeriod(q, "Soll", node.SollZeitraum);
    ReadPeriod(q, "Ist", node.IstZeitraum);
    node.Erf_Tiefe = static_cast<std::uint8_t>(q.AsInt("Erf_Tiefe"));
    node.Erf_Stueck = q.AsBool("Erf_Stueck");
    node.GenMissing = q.AsBool("GenMissing");
    node.MehrMasch = q.AsBool("MehrMasch");
    node.AutoContinue = q.AsBool("AutoContinue");
    ReadBlock(q, "Soll", node.Soll, false);
    ReadBlock(q, "Ist", node.Ist, true);
    node.a_Rep_Qty_Good = q.AsDouble("a_Rep_Qty_Good");
    node.a_Rep_Qty_Bad = q.AsDouble("a_Rep_Qty_Bad");
    node.a_Rep_Qty_ReDo = q.AsDouble("a_Rep_Qty_ReDo");
    // One timestamp column fills two fields: the date here, the time of day in the next call.
    ReadDate(q, "RecalcTime", node.RecalcDatum);
    ReadTimeOfDay(q, "RecalcTime", node.RecalcZeit);
    node.LastChangeTime = q.AsDateTime("LastChangeTime");
    node.Imported = q.AsBool("Imported");
    node.IsPermanent = q.AsBool("IsPermanent");
    // Double columns: a factor of 1.5 must not become 1.
    node.Soll_MehrMaschFak = q.AsDouble("Soll_MehrMaschFak");
    node.Ist_MehrMaschFak = q.AsDouble("Ist_MehrMaschFak");
    node.DataBackEnd = q.AsBool("DataBackEnd");
    node.DataBackTemp = q.AsBool("DataBackTemp");
    node.HostPosNr = ReadText(q, "HostPosNr");
    node.HostArtikelNr = ReadText(q, "HostArtikelNr");
    node.HostSchrittNr = ReadText(q, "HostSchrittNr");
    node.HostPlanNr = ReadText(q, "HostPlanNr");
    node.HostSubPosNr = ReadText(q, "HostSubPosNr");
    node.HostSequence = ReadText(q, "HostSequence");
    node.HostTemplKey = ReadText(q, "HostTemplKey");
    node.LagerEntValid = q.AsBool("LagerEntValid");
    node.LagerEntDatum = q.AsDateTime("LagerEntDatum");
    node.LagerZugValid = q.AsBool("LagerZugValid");
    node.LagerZugDatum = q.AsDateTime("LagerZugDatum");
    // Has to follow both ReadBlock calls, because the derived values come from the fields they
    // fill.
    node.CalcKosten();
    // CalcKosten has just set the flag. Without this reset, a node that was read and written back
    // unchanged would go out as recalculated.
    node.RecalcedFlag = false;
    return true;
  } catch (const std::exception& e) {
    // A row that cannot be copied is one not read; the caller skips the node.
    LogFailureByResult("ReadProjectFromDataSet", e);
    return false;
  }
}

bool ReadProject(tProject_BDE& node, std::int32_t recNo) {
  db::Query q(ModelDatabase(nullptr));
  q.Add("SELECT * FROM tbl_proj_level");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  // An error reaches the caller: the roll-up stops and answers false rather
  // than skip the node and write its parent without it.
  q.Open();
  // The empty result is tested first, so a missing RecNo leaves the node untouched, while a row
  // that fails to copy leaves it cleared or partly filled. Both answer false.
  return !q.IsEmpty() && ReadProjectFromDataSet(q, node);
}

// The text is built on the first call and lives until the program ends, so the returned reference
// stays valid and later calls build nothing.
const std::string& ProjUpdateSQL() {
  static const std::string sql = BuildUpdateSQL();
  return sql;
}

void SetProjUpdateSQL(db::Query* query) {
  if (query != nullptr) query->SetSQL(ProjUpdateSQL());
}

// Answers true or throws; there is no path that returns false.
bool PrepareProjUpdate(std::unique_ptr<db::Query>& query, db::Database* db) {
  try {
    query = std::make_unique<db::Query>(ModelDatabase(db));
    query->SetTimeout(300000);
    SetProjUpdateSQL(query.get());
    return true;
  } catch (...) {
    // Also drops a query the caller passed in, since the constructor may throw before the pointer
    // is replaced. After an error the caller is left with no query instead of one without the
    // UPDATE text.
    query.reset();
    throw;
  }
}

// The node is not const because a parent and a key filled in below stay in it, even when the write
// fails later. recNo serves the key proposal alone and is not bound here.
bool WriteProjectToDataSet(db::Query& q, std::int32_t recNo, tProject_BDE& node) {
  try {
    if (node.OwnerID == 0) {
      node.OwnerID = GetProjRootRecNo();
      // With no root to attach the node to, the answer is false before any parameter is bound, and
      // nothing is logged here.
      if (node.OwnerID == 0) return false;
    }
    q.ParamByName("NUMMER") = node.Nummer;
    q.ParamByName("BEZEICHNUNG") = node.Bezeichnung;
    q.ParamByName("BEZ2") = node.Bez2;
    q.ParamByName("EBENEID") = node.EbeneID;
    q.ParamByName("OWNERID") = node.OwnerID;
    q.ParamByName("OPOS") = node.OPos;

    if (node.ForeignKey.empty() && GlobalSettings_BDE.BarcodeFromRecNo) node.ForeignKey = ProposeForeignKey(recNo);
    // An empty key is sent as a default Value, not as an empty text.
    q.ParamByName("FOREIGNKEY") = node.ForeignKey.empty() ? Value() : Value(node.ForeignKey);

    q.ParamByName("LEITERID") = node.LeiterID;
    q.ParamByName("KOSTENSTELLEID") = GetKostenstelleRecNoByNummer(node.Kostenstelle);
    q.ParamByName("BESCHREIBUNG") = node.Beschreibung;
    q.ParamByName("STATUS") = node.Status;
    q.ParamByName("SAMMELAUFTRAG") = node.Sammelauftrag;
    BindPeriod(q, "Soll", node.SollZeitraum);
    BindPeriod(q, "Ist", node.IstZeitraum);
    // Widened so that the depth is bound as a 32-bit number and not as an unsigned char.
    q.ParamByName("ERF_TIEFE") = static_cast<std::int32_t>(node.Erf_Tiefe);
    q.ParamByName("ERF_STUECK") = node.Erf_Stueck;
    q.ParamByName("GENMISSING") = node.GenMissing;
    q.ParamByName("MehrMasch") = node.MehrMasch;

    BindBlock(q, "Soll", node.Soll, false);
    BindBlock(q, "Ist", node.Ist, true);
    q.ParamByName("a_Rep_Qty_Good") = node.a_Rep_Qty_Good;
    q.ParamByName("a_Rep_Qty_Bad") = node.a_Rep_Qty_Bad;
    q.ParamByName("a_Rep_Qty_ReDo") = node.a_Rep_Qty_ReDo;

    // True when CalcKosten ran after the read or the caller set the flag; the roll-up depends on
    // it to have its write count as a recalculation.
    q.ParamByName("RECALCEDFLAG") = node.RecalcedFlag;
    q.ParamByName("IMPORTED") = node.Imported;
    q.ParamByName("SOLL_MEHRMASCHFAK") = node.Soll_MehrMaschFak;
    q.ParamByName("IST_MEHRMASCHFAK") = node.Ist_MehrMaschFak;
    q.ParamByName("AutoContinue") = node.AutoContinue;
    q.ParamByName("DATABACKEND") = node.DataBackEnd;
    q.ParamByName("DATABACKTEMP") = node.DataBackTemp;
    q.ParamByName("ISPERMANENT") = node.IsPermanent;
    q.ParamByName("HOSTPOSNR") = node.HostPosNr;
    q.ParamByName("HOSTARTIKELNR") = node.HostArtikelNr;
    q.ParamByName("HOSTSCHRITTNR") = node.HostSchrittNr;
    q.ParamByName("HOSTPLANNR") = node.HostPlanNr;
    q.ParamByName("HOSTSUBPOSNR") = node.HostSubPosNr;
    q.ParamByName("HostSequence") = node.HostSequence;
    q.ParamByName("HostTemplKey") = node.HostTemplKey;
    q.ParamByName("CHANGEDFLAG") = true;
    q.ParamByName("MANUALCHANGED") = node.ManualChanged;
    q.ParamByName("LASTCHANGEBYID") = CurrentBenutzer.UserID;
    q.ParamByName("LagerEntValid") = node.LagerEntValid;
    q.ParamByName("LagerEntDatum") = Value::DateTime(node.LagerEntDatum);
    q.ParamByName("LagerZugValid") = node.LagerZugValid;
    q.ParamByName("LagerZugDatum") = Value::DateTime(node.LagerZugDatum);
    return true;
  } catch (const std::exception& e) {
    // False means unbound: the update is not sent and the caller sees false.
    LogFailureByResult("WriteProjectToDataSet", e);
    return false;
  }
}

// Binding comes first, so a node that cannot be bound is not sent. True means the statement ran
// without an error; the number of rows it matched is not examined.
bool ExecProjUpdate(db::Query* query, tProject_BDE& node, std::int32_t recNo) {
  if (query == nullptr || recNo == 0) return false;
  if (!WriteProjectToDataSet(*query, recNo, node)) return false;
  try {
    query->ParamByName("RECNO") = recNo;
    query->ExecSQL();
    return true;
  } catch (const std::exception& e) {
    // False tells the caller the node was not written; one statement leaves the row as it was.
    LogFailureByResult("ExecProjUpdate", e);
    return false;
  }
}

// The reset leaves the pointer empty, so a second call answers false and frees nothing.
bool FreeProjUpdate(std::unique_ptr<db::Query>& query) {
  if (!query) return false;
  query.reset();
  return true;
}

}  // namespace kalvex
