/*
 * Binds the function names of "/evalbde" to handlers that share one pattern: open a RequestScope,
 * read the parameters, call a worker or loader, then write Res and, where the call succeeded, the
 * fields. Queries are declared after the scope, so they are gone before it ends. The lists and the
 * evaluation work on the scope's database, while the long texts and the two stores call workers
 * that are handed none. Helpers for the personnel number, the booking input and the stored booking
 * keep related calls answering alike.
 */
#include "apps/selfdesk/server/evalbde_module.h"

#include <array>
#include <string>

#include "apps/selfdesk/reports/report_workers.h"
#include "apps/selfdesk/server/bde_lists.h"
#include "apps/selfdesk/server/bde_stores.h"
#include "apps/selfdesk/server/db_failure_log.h"
#include "apps/selfdesk/server/request_scope.h"
#include "apps/selfdesk/server/result_codes.h"
#include "apps/selfdesk/server/server_gates.h"
#include "common/base/basefunc.h"
#include "common/core/obdate.h"
#include "model/settings/settings_bde.h"
#include "platform/db/query.h"

namespace kalvex::selfdesk {
namespace {

using http::CallContext;
using http::Optional;
using http::OrderedJson;
using http::ParamType;
using http::Required;

// The look-up and the PNr sent back both go through here, so the client gets the number in the cut
// form that was searched for.
std::string PersNr(const CallContext& call) { return CutShortStr(call.params.AsString("PNr")); }

// The report builder takes tObDate, so the parameter is converted here. name must be one the
// constructor declares as DateTime for the calling function, as it does for Von and Bis.
tObDate DateParam(const CallContext& call, const char* name) {
  const TDateTime value = call.params.AsDateTime(name);
  tObDate date;
  date.SetDateTime(value);
  return date;
}

// The production evaluation of the employee as a PDF; 13, 4, 7, 5 or 0.
int BuildMitJournal(RequestScope& scope, const CallContext& call, std::string& rep) {
  // The flag is tested first: a blocked evaluation answers 13 even for an unknown number, and no
  // database is opened for it.
  if (!scope.Gate(GetBlockESSJournal, kResJournalBlocked)) return kResJournalBlocked;
  if (!scope.OpenDatabase()) return kResUnknownEmployee;
  // A missing database and an unknown number both end in 4, so the client cannot tell them apart.
  const std::int32_t mitID = scope.FindEmployee(PersNr(call));
  if (mitID == 0) return kResUnknownEmployee;
  // 13 and 4 are settled above; a 7 or 5 can only come from the builder, which also fills rep.
  return BuildBDEMitJournal(scope.Database(), mitID, DateParam(call, "Von"), DateParam(call, "Bis"), rep);
}

void fkt_BDEMitJourExecute(CallContext& call) {
  RequestScope scope(call);
  std::string rep;
  const int code = BuildMitJournal(scope, call, rep);
  call.result.SetRes(code);
  // Rep is set on every code. On a refusal it is an empty text, so whatever the builder had
  // already put into rep is not sent.
  call.result.SetRep(code == kResOk ? rep : std::string());
  if (code == kResOk) call.result.Set("PNr", PersNr(call));
}

void fkt_GetAuftrDataExecute(CallContext& call) {
  RequestScope scope(call);
  if (!scope.OpenDatabaseOrAnswerNothing()) return;
  db::Query query(scope.Database());
  bool hasChanged = false;
  // These start values are what the client gets if the load ends before setting them: nothing
  // changed and date 0, which is the same moment as the default of CurrentDT.
  TDateTime newDT = 0;
  // 5 only says the tree is unchanged or could not be read: the client
  // keeps its tree either way, so the answer is 0.
  LoadAuftragTree(hasChanged, newDT, query, scope.Database(), call.params.AsDateTime("CurrentDT"));
  call.result.SetRes(kResOk);
  call.result.Set("HasChanged", hasChanged);
  call.result.SetDateTime("NewDT", newDT);
  // An unchanged tree is answered without DS, so the client has to test HasChanged before it looks
  // for rows.
  if (!hasChanged) return;
  // Set before the first row, so a changed tree without entries answers an empty list and not a
  // missing field.
  call.result.Set("DS", OrderedJson::array());
  for (; !query.Eof(); query.Next()) {
    OrderedJson& row = call.result.AddRow();
    row["RecNo"] = query.AsInt("RecNo");
    row["Nummer"] = query.AsString("Nummer");
    row["Bezeichnung"] = query.AsString("Bezeichnung");
    row["OwnerID"] = query.AsInt("OwnerID");
    row["OPos"] = query.AsInt("OPos");
    row["Set_LFT"] = query.AsInt("Set_LFT");
    row["Set_RGT"] = query.AsInt("Set_RGT");
    row["ForeignKey"] = query.AsString("ForeignKey");
    // Number and name become one text: "12" and "Nord" give "12 / Nord". The separator is written
    // even when both are empty, which leaves " / ".
    row["own1Bez"] = query.AsString("own1Nr") + " / " + query.AsString("own1Bez");
    row["own2Bez"] = query.AsString("own2Nr") + " / " + query.AsString("own2Bez");
  }
}

// "bdeauflong" and "bdeprojlong": the same worker, another field.
http::RemoteHandler LongTextHandler(const char* param, const char* field) {
  // The handler keeps only the two pointers and runs long after this function has returned, so
  // param and field must be string literals or live as long as the module.
  return [param, field](CallContext& call) {
    RequestScope scope(call);
    std::string text;
    const int code = GetProjLongText(call.params.AsInt(param), text);
    call.result.SetRes(code);
    if (code == kResOk) call.result.Set(field, text);
  };
}

void fkt_GetEbenenListeExecute(CallContext& call) {
  RequestScope scope(call);
  // Element 0 stays unset: the clients count the booking levels from 1.
  auto names = [](const std::array<std::string, 3>& byLevel) {
    // Three levels give a list of four elements, such as [null, "A", "B", "C"], and level 2 is
    // read at index 2.
    OrderedJson list = OrderedJson::array({nullptr});
    for (const std::string& name : byLevel) list.push_back(name);
    return list;
  };
  // The names come from the global settings in memory; this handler asks for no database.
  call.result.Set("Einz", names(GlobalSettings_BDE.EbeneBezeichnung));
  call.result.Set("Mehrz", names(GlobalSettings_BDE.EbeneBezPlural));
  call.result.Set("Kurz", names(GlobalSettings_BDE.EbeneKurz));
}

// "bderessdata" and "bdetempldata": RecNo, the number as a number (0 for
// one that is not) and the name.
http::RemoteHandler NumberedListHandler(int (*load)(db::Query&, db::Database&)) {
  // One handler serves both lists. The loader must leave the query open on its first row with the
  // columns RecNo, Nummer and Bezeichnung; on any code but 0 the query is not read and DS is left
  // out.
  return [load](CallContext& call) {
    RequestScope scope(call);
    if (!scope.OpenDatabaseOrAnswerNothing()) return;
    db::Query query(scope.Database());
    const int code = load(query, scope.Database());
    call.result.SetRes(code);
    if (code != kResOk) return;
    call.result.Set("DS", OrderedJson::array());
    for (; !query.Eof(); query.Next()) {
      OrderedJson& row = call.result.AddRow();
      row["RecNo"] = query.AsInt("RecNo");
      row["Nummer"] = ShortStrToInt(query.AsString("Nummer"));
      row["Bezeichnung"] = query.AsString("Bezeichnung");
    }
  };
}

void fkr_GetLastDataExecute(CallContext& call) {
  RequestScope scope(call);
  if (!scope.OpenDatabaseOrAnswerNothing()) return;
  db::Query query(scope.Database());
  // The loader gets the personnel number itself, without FindEmployee before it, so a refusal
  // arrives as the loader's own code.
  const int code = LoadLastBDEBuchungen(PersNr(call), query, scope.Database());
  call.result.SetRes(code);
  if (code != kResOk) return;
  call.result.Set("DS", OrderedJson::array());
  for (; !query.Eof(); query.Next()) {
    OrderedJson& row = call.result.AddRow();
    row["RecNo"] = query.AsInt("RecNo");
    row["MitID"] = query.AsInt("MitID");
    row["DatumZeit"] = http::FormatDateTimeText(query.AsDateTime("DatumZeit"));
    row["Art"] = query.AsInt("Art");
    row["ProjID"] = query.AsInt("ProjID");
    row["ProjBez"] = query.AsString("ProjBez");
    // The client's names differ from the columns here and for Komment, which is read from
    // Beschreibung; renaming one side must leave the other as it is.
    row["Barcode"] = query.AsString("ForeignKey");
    row["QtyGood"] = query.AsDouble("QtyGood");
    row["QtyBad"] = query.AsDouble("QtyBad");
    row["QtyRedo"] = query.AsDouble("QtyRedo");
    row["Komment"] = query.AsString("Beschreibung");
  }
}

// Reads just the parameters both stores declare. SL may be missing and is then an empty list; RID
// and the quantities belong to "bdestore" alone and are read in its handler.
BDEBookingInput BookingInput(const CallContext& call) {
  BDEBookingInput input;
  input.persNr = PersNr(call);
  input.kind = call.params.AsInt("Kind");
  input.orderID = call.params.AsInt("AID");
  input.lines = call.params.Texts("SL");
  return input;
}

// booking must be the record the store was given. It is read only on 0, and Kind is answered from
// the booking's Art, not copied from the request.
void AnswerStored(CallContext& call, int code, const tZeitbuchung_BDE& booking) {
  call.result.SetRes(code);
  if (code != kResOk) return;
  call.result.Set("PNr", PersNr(call));
  call.result.Set("TRex", OrderedJson{{"DT", http::FormatDateTimeText(booking.GetDateTime())},
                                      {"Kind", static_cast<int>(booking.Art)}});
}

void fkt_BDEStoreExecute(CallContext& call) {
  RequestScope scope(call);
  tZeitbuchung_BDE booking;
  // The worker needs this second record, but nothing of it goes into the answer.
  tRessBuchung_BDE ressBooking;
  const int code = StoreBDEBuchung(BookingInput(call), call.params.AsInt("RID"), call.params.AsDouble("QtG"),
                                   call.params.AsDouble("QtB"), call.params.AsDouble("QtR"), booking, ressBooking);
  AnswerStored(call, code, booking);
}

void fkt_ProjStoreExecute(CallContext& call) {
  RequestScope scope(call);
  tZeitbuchung_BDE booking;
  // The store runs while the arguments are evaluated, before AnswerStored begins. booking is
  // passed by reference, so its filled state is what gets answered.
  AnswerStored(call, StoreProjBuchung(BookingInput(call), booking), booking);
}

}  // namespace

// Each parameter is declared here and read again by name in its handler, so the two spellings must
// be changed together. For the long texts the name stands twice in the same line, once in the
// declaration and once for the handler.
Tdm_ESS_S_Func_BDE::Tdm_ESS_S_Func_BDE() {
  const auto pnr = Required("PNr", ParamType::String);
  const auto lines = Optional("SL", ParamType::TextArray, http::Json::array());
  AddLoggedFunction(module_, {"bdemitjour",
                              {Required("Von", ParamType::DateTime), Required("Bis", ParamType::DateTime), pnr},
                              fkt_BDEMitJourExecute});
  // A client without a tree yet sends nothing: every change is newer.
  AddLoggedFunction(
      module_,
      {"bdeaufdata", {Optional("CurrentDT", ParamType::DateTime, "1899-12-30T00:00:00")}, fkt_GetAuftrDataExecute});
  AddLoggedFunction(module_, {"bdeauflong", {Required("AID", ParamType::Integer)}, LongTextHandler("AID", "ALong")});
  AddLoggedFunction(module_, {"bdeprojlong", {Required("PID", ParamType::Integer)}, LongTextHandler("PID", "PLong")});
  AddLoggedFunction(module_, {"eblist", {}, fkt_GetEbenenListeExecute});
  AddLoggedFunction(module_, {"bderessdata", {}, NumberedListHandler(LoadRessourcen)});
  AddLoggedFunction(module_, {"bdetempldata", {}, NumberedListHandler(LoadTemplates)});
  AddLoggedFunction(module_, {"bdelastdata", {pnr}, fkr_GetLastDataExecute});
  // A client that leaves out the optional values books with RID 0, quantities of 0.0 and no lines;
  // PNr, AID and Kind have no default.
  AddLoggedFunction(module_, {"bdestore",
                              {lines, Optional("RID", ParamType::Integer, 0), Optional("QtG", ParamType::Float, 0.0),
                               Optional("QtB", ParamType::Float, 0.0), Optional("QtR", ParamType::Float, 0.0), pnr,
                               Required("AID", ParamType::Integer), Required("Kind", ParamType::Integer)},
                              fkt_BDEStoreExecute});
  // TID comes with every booking and is not used.
  AddLoggedFunction(module_, {"projstore",
                              {lines, Optional("TID", ParamType::Integer, 0), pnr, Required("AID", ParamType::Integer),
                               Required("Kind", ParamType::Integer)},
                              fkt_ProjStoreExecute});
}

}  // namespace kalvex::selfdesk
