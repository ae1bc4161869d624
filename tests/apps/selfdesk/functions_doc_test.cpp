// docs/selfdesk-functions.md against the functions the four modules
// register: every function, every parameter with its JSON type, whether it
// is required and an optional one's default. A client is written from that
// document, so a function added or a parameter changed in the code without
// its entry must fail here.
//
// The document's shape that this reads: "## Module "/path"" opens a module,
// "### name" a function, "Parameters: none." says it has none, and a table
// whose first header cell is "parameter" lists them as
// | `name` | JSON type | required / optional, default `json` | meaning |.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "apps/selfdesk/server/common_module.h"
#include "apps/selfdesk/server/evalbde_module.h"
#include "apps/selfdesk/server/evalpze_module.h"
#include "apps/selfdesk/server/swt_module.h"
#include "platform/http/remote_module.h"

namespace kalvex::selfdesk {
namespace {

using http::ParamType;

// One parameter row of the document. Both cells keep their backquotes, since Differences compares
// the type and the third cell as whole texts with what it builds from the registration.
struct DocParam {
  std::string type;
  std::string required;  // the third cell as written
};

// saysNone and params are filled independently, so an entry that says "none" and still has a table
// keeps both and can be reported. A parameter listed twice keeps its last row.
struct DocFunction {
  bool saysNone = false;
  std::map<std::string, DocParam> params;
};

using DocModules = std::map<std::string, std::map<std::string, DocFunction>>;

// Strips spaces and tabs only. The early return is needed for blank text: substr with npos as its
// start would throw.
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// Takes off one pair of equal quotes, so `chgpin` in backquotes gives chgpin. The size check keeps
// a single quote character from counting as both the opening and the closing one.
std::string Unquote(std::string s) {
  s = Trim(s);
  if (s.size() >= 2 && (s.front() == '`' || s.front() == '"') && s.back() == s.front()) return s.substr(1, s.size() - 2);
  return s;
}

// Expects a line that begins with a pipe and skips it, or the first cell would be empty. "| `PNr`
// | string | required | text |" gives four cells: nothing follows the last pipe, so getline adds
// no fifth. A pipe inside a cell splits it too, and a lone "|" gives no cells.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line.substr(1));
  std::string cell;
  while (std::getline(in, cell, '|')) cells.push_back(Trim(cell));
  return cells;
}

// Reads line by line with three pieces of state: the current module, the current function and
// whether the parameter table is open. Each heading resets what lies below it, so a row can't be
// filed under the function before it.
DocModules ParseDoc(const std::string& text) {
  DocModules doc;
  std::string module, function;
  bool inParamTable = false;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) {
      const auto open = line.find("\"/");
      // Cuts from the slash up to the closing quote: a heading with "/common" in quotes gives
      // /common. A "## " heading without such a path leaves module empty, which makes the
      // functions below it be ignored.
      module = open == std::string::npos ? std::string() : line.substr(open + 1, line.find('"', open + 1) - open - 1);
      function.clear();
      inParamTable = false;
      continue;
    }
    if (line.rfind("### ", 0) == 0) {
      function = module.empty() ? std::string() : Unquote(line.substr(4));
      // The bare index creates the entry at once, so a function with neither a table nor the
      // "none" sentence is still known as documented.
      if (!function.empty()) doc[module][function];
      inParamTable = false;
      continue;
    }
    if (function.empty()) continue;
    if (Trim(line) == "Parameters: none.") doc[module][function].saysNone = true;
    // The first line that is no table row closes the parameter table, so a later table of the same
    // function, with another first header cell, isn't read as parameters.
    if (line.rfind("|", 0) != 0) {
      inParamTable = false;
      continue;
    }
    const std::vector<std::string> cells = Cells(line);
    if (cells.empty()) continue;
    if (cells[0] == "parameter") {
      inParamTable = true;
      continue;
    }
    // Passes over rows of other tables, the dashed line under the header and rows too short to
    // have the third cell read below.
    if (!inParamTable || cells[0].rfind("---", 0) == 0 || cells.size() < 3) continue;
    doc[module][function].params[Unquote(cells[0])] = {cells[1], cells[2]};
  }
  return doc;
}

// These words are the document's vocabulary and are compared literally, so changing one here means
// changing every row of that type there. The switch has no default; a value outside its cases
// comes out as "?", which then shows up as a difference.
const char* TypeWord(ParamType type) {
  switch (type) {
    case ParamType::Integer: return "integer";
    case ParamType::LargeInt: return "large integer";
    case ParamType::Float: return "number";
    case ParamType::String: return "string";
    case ParamType::Boolean: return "boolean";
    case ParamType::DateTime: return "date-time string";
    case ParamType::Dataset: return "array of objects";
    case ParamType::TextArray: return "array of strings";
  }
  return "?";
}

// What the document and the modules disagree on, one line each.
std::vector<std::string> Differences(const DocModules& doc, const std::vector<const http::RemoteModule*>& modules) {
  // Compares in both directions: first from each registered function to its entry, then from the
  // document back to the registration. A missing section or entry is reported once and its details
  // are skipped, so one gap doesn't produce a line for each parameter.
  std::vector<std::string> out;
  std::map<std::string, bool> registeredModules;
  for (const http::RemoteModule* module : modules) {
    const std::string& path = module->Path();
    registeredModules[path] = true;
    const auto docModule = doc.find(path);
    if (docModule == doc.end()) {
      out.push_back("module " + path + " has no section");
      continue;
    }
    for (const auto& [name, function] : module->Functions()) {
      const std::string where = path + "/" + name;
      const auto docFunction = docModule->second.find(name);
      if (docFunction == docModule->second.end()) {
        out.push_back(where + " has no entry");
        continue;
      }
      const DocFunction& entry = docFunction->second;
      if (function.params.empty() && !entry.saysNone) out.push_back(where + " does not say \"Parameters: none.\"");
      if (!function.params.empty() && entry.saysNone) out.push_back(where + " says none but has parameters");
      for (const http::ParamSpec& spec : function.params) {
        // Rows are found by name, so their order in the document doesn't matter.
        const auto param = entry.params.find(spec.name);
        if (param == entry.params.end()) {
          out.push_back(where + " parameter " + spec.name + " has no row");
          continue;
        }
        if (param->second.type != TypeWord(spec.type))
          out.push_back(where + " parameter " + spec.name + " is " + TypeWord(spec.type) + ", the document says " +
                        param->second.type);
        const std::string& required = param->second.required;
        if (!spec.optional && required != "required")
          out.push_back(where + " parameter " + spec.name + " is required, the document says " + required);
        if (spec.optional) {
          // dump() writes the default as JSON: an empty string becomes `""` and a zero `0`. The
          // whole cell has to match, including the comma and the spacing.
          const std::string expected = "optional, default `" + spec.defaultValue.dump() + "`";
          if (required != expected)
            out.push_back(where + " parameter " + spec.name + ": expected \"" + expected + "\", the document says \"" +
                          required + "\"");
        }
      }
      // Finds rows left behind when a parameter is removed. A renamed one gives two lines: the new
      // name has no row, and the old one is documented but not declared.
      for (const auto& [paramName, unused] : entry.params) {
        bool registered = false;
        for (const http::ParamSpec& spec : function.params) registered = registered || spec.name == paramName;
        if (!registered) out.push_back(where + " documents " + paramName + ", which the function does not declare");
      }
    }
    for (const auto& [name, unused] : docModule->second)
      if (module->Find(name) == nullptr) out.push_back(path + "/" + name + " is documented but not registered");
  }
  // registeredModules was filled in the loop above, so this has to come after it.
  for (const auto& [path, unused] : doc)
    if (!registeredModules.count(path)) out.push_back("module " + path + " is documented but not registered");
  return out;
}

// A file that can't be opened gives an empty string and no exception; the first test asserts on
// that before it parses.
std::string ReadDoc() {
  std::ifstream in(std::string(KALVEX_SOURCE_DIR) + "/docs/selfdesk-functions.md");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// Compares the modules directly, with no server started. Googletest builds a new fixture for each
// test, so the functions that one test adds don't reach the other.
class FunctionsDoc : public ::testing::Test {
 protected:
  // The pointers lead into the fixture's own members and hold only as long as the test runs.
  std::vector<const http::RemoteModule*> Modules() {
    return {&common_.Module(), &swt_.Module(), &pze_.Module(), &bde_.Module()};
  }
  Tdm_ESS_S_Func_Common common_;
  Tdm_ESS_S_Func_SWT swt_;
  Tdm_ESS_S_Func_PZE pze_;
  Tdm_ESS_S_Func_BDE bde_;
};

TEST_F(FunctionsDoc, ListsEveryRegisteredFunctionAndParameter) {
  const std::string text = ReadDoc();
  ASSERT_FALSE(text.empty()) << "docs/selfdesk-functions.md not found below " << KALVEX_SOURCE_DIR;
  const DocModules doc = ParseDoc(text);
  EXPECT_EQ(Differences(doc, Modules()), std::vector<std::string>{}) << Joined(Differences(doc, Modules()));
  // The parse itself found the four modules and a plausible number of
  // functions, so an empty comparison is not an empty document.
  std::size_t functions = 0;
  for (const auto& [path, entries] : doc) functions += entries.size();
  EXPECT_EQ(doc.size(), 4u);
  // Adding or removing a function means changing this number too, even when code and document
  // agree.
  EXPECT_EQ(functions, 34u);
}

// Shows that the comparison can fail: the code is changed first against the unchanged document,
// then the document gets entries that the code lacks.
TEST_F(FunctionsDoc, AFunctionOrParameterChangedWithoutItsEntryIsFound) {
  const DocModules doc = ParseDoc(ReadDoc());
  common_.Module().AddFunction({"newlist", {}, [](http::CallContext&) {}});
  // Declares chgpin anew with newPIN as an optional string. The type and the default are checked
  // separately, so this one parameter has to give two lines.
  common_.Module().AddFunction(
      {"chgpin",
       {http::Required("PNr", ParamType::String), http::Required("oldPIN", ParamType::Integer),
        http::Optional("newPIN", ParamType::String, "")},
       [](http::CallContext&) {}});
  const std::string found = Joined(Differences(doc, Modules()));
  EXPECT_NE(found.find("/common/newlist has no entry"), std::string::npos) << found;
  EXPECT_NE(found.find("/common/chgpin parameter newPIN is string"), std::string::npos) << found;
  EXPECT_NE(found.find("/common/chgpin parameter newPIN: expected \"optional, default `\"\"`\""), std::string::npos)
      << found;

  // The module keeps the changes made above, so their differences appear in this comparison as
  // well. That is why single texts are searched for and the whole list isn't compared.
  DocModules extra = doc;
  // Indexing alone creates the entry, here a function without parameters.
  extra["/swt"]["gone_SWT"];
  extra["/swt"]["login_SWT"].params["Terminal"] = {"integer", "required"};
  const std::string more = Joined(Differences(extra, Modules()));
  EXPECT_NE(more.find("/swt/gone_SWT is documented but not registered"), std::string::npos) << more;
  EXPECT_NE(more.find("/swt/login_SWT documents Terminal"), std::string::npos) << more;
}

}  // namespace
}  // namespace kalvex::selfdesk
