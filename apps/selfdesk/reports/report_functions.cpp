/*
 * Registers the text lookups that reports call by name with a number, and hands out one shared
 * table of them. The table is built on the first call of KalvexReportFunctions and only read
 * afterwards; each entry looks its text up anew when called.
 */
#include "apps/selfdesk/reports/report_functions.h"

#include <exception>
#include <string>

#include "apps/selfdesk/reports/report_texts.h"
#include "common/base/server_texts.h"
#include "common/rules/reasons.h"
#include "model/bookings/pze_writers.h"
#include "platform/db/db_error.h"

namespace kalvex::selfdesk {

namespace {

report::ScriptFunctionTable MakeTable() {
  report::ScriptFunctionTable table("Kalvex Funktionen");
  // The first string is the name callers look up, as the journal does for its status texts, so
  // renaming it means changing the callers.
  table.Add({"FehlertextByNr", "function FehlertextByNr(aNr : integer): String",
             " Journal-Fehlertext gemäß Fehlercode", [](int n) { return GetJournalFehlertext(n); }});
  table.Add({"ChgActionTextByNr", "function ChgActionTextByNr(aNr : integer): String",
             " Aktionstext für Änderungs-Logging", [](int n) { return GetChgActionText(n); }});
  table.Add({"ChgCauseTextByNr", "function ChgCauseTextByNr(aNr : integer): String",
             " Grundtext für Änderungs-Logging", [](int n) { return GetChgCauseText(n); }});
  table.Add({"FehlgrundKatTextByNr", "function FehlgrundKatTextByNr(aNr : integer): String",
             " Fehlgrundkategorietext", [](int n) { return GetFehlgrundKategorieText(n); }});
  // On the calling thread's main database: a server worker's own.
  table.Add({"FehlgrundKurzTextByNr", "function FehlgrundKurzTextByNr(aNr : integer): String",
             " Fehlgrund Kurzbezeichnung", [](int n) {
               // A failed database read gives an empty text, so the report can still be built;
               // other exceptions pass through.
               try {
                 return GetFehlgrundKurz(n);
               } catch (const db::DbError&) {
                 return std::string();
               }
             }});
  return table;
}

}  // namespace

// Initialisation of the local static is thread-safe, so concurrent first calls still build one
// table.
const report::ScriptFunctionTable& KalvexReportFunctions() {
  static const report::ScriptFunctionTable table = MakeTable();
  return table;
}

}  // namespace kalvex::selfdesk
