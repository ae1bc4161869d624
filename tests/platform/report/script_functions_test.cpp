/*
 * Registers two functions in a table and calls them by name in differing case, checking that
 * arguments and results pass through, that an unknown name is told apart from an empty answer, and
 * that adding a name again replaces its entry.
 */
#include "platform/report/script_functions.h"

#include <gtest/gtest.h>

namespace kalvex::report {
namespace {

TEST(ScriptFunctions, FoundByNameInAnyCaseAndCalledWithTheirArgument) {
  ScriptFunctionTable table("Kalvex Funktionen");
  table.Add({"FehlertextByNr", "function FehlertextByNr(aNr : integer): String", " Journal-Fehlertext gemäß Fehlercode",
             [](int n) { return "Fehler " + std::to_string(n); }});
  table.Add({"FehlgrundKurzTextByNr", "function FehlgrundKurzTextByNr(aNr : integer): String",
             " Fehlgrund Kurzbezeichnung", [](int n) { return n == 1 ? std::string("U") : std::string(); }});

  EXPECT_EQ(table.Call("FEHLERTEXTBYNR", 12), "Fehler 12");
  EXPECT_EQ(table.Call("fehlertextbynr", -1), "Fehler -1");
  EXPECT_EQ(table.Call("FehlgrundKurzTextByNr", 1), "U");
  EXPECT_EQ(table.Call("FehlgrundKurzTextByNr", 2), "") << "an empty text is an answer";
  // No function has this name, so the call gives no value at all.
  EXPECT_EQ(table.Call("ParmStr", 1), std::nullopt);
  ASSERT_NE(table.Find("fehlgrundkurztextbynr"), nullptr);
  EXPECT_EQ(table.Find("fehlgrundkurztextbynr")->description, " Fehlgrund Kurzbezeichnung");

  // The same name again replaces the function in its place.
  table.Add({"FEHLERTEXTBYNR", "function FehlertextByNr(aNr : integer): String", "neu", [](int) { return "x"; }});
  // Still two entries with the new one in front: replacing ignores case too and keeps the
  // position.
  ASSERT_EQ(table.Functions().size(), 2u);
  EXPECT_EQ(table.Functions().front().description, "neu");
  EXPECT_EQ(table.Call("FehlertextByNr", 0), "x");
}

}  // namespace
}  // namespace kalvex::report
