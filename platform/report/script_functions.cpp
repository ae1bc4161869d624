/*
 * Holds named callbacks in a vector and searches it from the front. Registration and lookup share
 * one comparison that folds only ASCII letters, so two spellings differing in case never become
 * two entries.
 */
#include "platform/report/script_functions.h"

namespace kalvex::report {

namespace {
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}
}  // namespace

void ScriptFunctionTable::Add(ScriptFunction function) {
  for (ScriptFunction& f : functions_) {
    if (SameName(f.name, function.name)) {
      f = std::move(function);
      return;
    }
  }
  functions_.push_back(std::move(function));
}

// The pointer refers into the vector, so a later Add can invalidate it or change what it points
// to.
const ScriptFunction* ScriptFunctionTable::Find(std::string_view name) const {
  for (const ScriptFunction& f : functions_) {
    if (SameName(f.name, name)) return &f;
  }
  return nullptr;
}

std::optional<std::string> ScriptFunctionTable::Call(std::string_view name, int argument) const {
  const ScriptFunction* f = Find(name);
  // An entry registered with an empty callback answers like an unknown name.
  if (f == nullptr || !f->call) return std::nullopt;
  return f->call(argument);
}

}  // namespace kalvex::report
