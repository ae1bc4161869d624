// The functions a report definition may call by name: each takes one whole
// number and answers a text (an error text, a reason's short name). Names
// are found without regard to case, as report expressions write them; the
// declaration and description are what a report designer is shown.
//
// The report modules fill the table with their functions; this layer only
// keeps and calls them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvex::report {

struct ScriptFunction {
  std::string name;         // "FehlertextByNr"
  std::string declaration;  // "function FehlertextByNr(aNr : integer): String"
  std::string description;
  std::function<std::string(int)> call;
};

class ScriptFunctionTable {
 public:
  explicit ScriptFunctionTable(std::string category) : category_(std::move(category)) {}

  const std::string& Category() const { return category_; }
  const std::vector<ScriptFunction>& Functions() const { return functions_; }

  // A function of a name already present replaces it.
  void Add(ScriptFunction function);
  const ScriptFunction* Find(std::string_view name) const;
  // The function's text for the argument; nothing for an unknown name.
  std::optional<std::string> Call(std::string_view name, int argument) const;

 private:
  std::string category_;
  std::vector<ScriptFunction> functions_;
};

}  // namespace kalvex::report
