// The caches and guesses a query keeps from run to run, each with the rule
// under which its answer is the plain one.
//
// Each type owns its fields and says in one predicate (Valid) when it may
// be used; a Debug build compares its answer with the plain answer on
// every use (KALVEX_CHECK_RULE) and throws RuleBroken where they differ.
// Each can be switched off in fast_paths.h; the plain path is then taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/fast_paths.h"
#include "platform/db/query_params.h"
#include "platform/db/sql_text.h"
#include "platform/debug_check.h"

namespace kalvex::db {

using Statements = std::vector<PreparedText>;

// The places of a statement's parameters among a query's parameters, one
// after the other for the statements of a script, found by name once, so
// that a rerun searches no names.
//
// Rule: the places hold for the statements they were found for while the
// parameters' names stay (QueryParams::names_ unchanged since) and the
// parameters have as many entries as the last place found needs (entries
// stay where they are while others are added). A query built again for the
// same text with the same names finds them still right. Debug: each place
// is compared with a fresh search by name at every use.
//
// Why it stays: it spares a search by name for every parameter of every
// run; the key reads by a query per read and the report data it serves
// are measured in docs/benchmarks.md.
class ParamSlots {
 public:
  bool Valid(const QueryParams& params, const std::shared_ptr<const Statements>& statements) const {
    return fast_path::kParamSlots && forNames_ == params.names_ && params.count_ >= need_ &&
           statements_ == statements;
  }
  // Starts over for these statements and the parameters' names as they are.
  void Reset(const QueryParams& params, const std::shared_ptr<const Statements>& statements) {
    places_.clear();
    statements_ = statements;
    forNames_ = params.names_;
    need_ = 0;
  }
  // Makes Valid false until the next Reset (the places point elsewhere).
  void Forget() { forNames_ = kNone; }

  std::size_t size() const { return places_.size(); }
  const Value* const* data() const { return places_.data(); }
  // Keeps the place of the next parameter, found at entry `entry`.
  void Add(const Value* place, std::size_t entry) {
    places_.push_back(place);
    if (entry + 1 > need_) need_ = entry + 1;
  }

  // Debug: the places from `first` on are those a search by the names of
  // `text` finds.
  void Check(const PreparedText& text, std::size_t first, const QueryParams& params) const {
    if constexpr (kDebugChecks) {
      for (std::size_t i = 0; i < text.paramNames.size(); ++i) {
        const auto found = params.find(text.paramNames[i]);
        KALVEX_CHECK_RULE(found != params.end() && places_.at(first + i) == &found->second,
                          "ParamSlots: a kept place is where a search by the parameter's name finds it");
      }
    }
  }

 private:
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};
  std::vector<const Value*> places_;
  std::shared_ptr<const Statements> statements_;
  std::uint64_t forNames_ = kNone;
  std::size_t need_ = 0;
};

// ParamByName's guess: callers mostly set the parameters in the same order
// run after run, so the entry after the one found last is tried first.
//
// Rule: the guess is taken only where its entry bears the name asked (case
// ignored); each name is among the parameters once, so that entry is the
// one a search finds. Debug: the search is made too and compared.
//
// Why it stays: every read sets its parameters, and this spares their
// search by name; the key reads by a query per read and the evaluation run
// it serves are measured in docs/benchmarks.md.
class ParamGuess {
 public:
  // The entry to try: the one after the last found, or the first.
  std::size_t At(const QueryParams& params) const { return next_ < params.count_ ? next_ : 0; }
  bool Valid(const QueryParams& params, std::size_t at, std::string_view name) const {
    return fast_path::kParamGuess && at < params.count_ && SameColumnName(params.spelled_[at], name);
  }
  void Found(std::size_t at) { next_ = at + 1; }
  // The entry tried first next time, before it is bounded by the count.
  std::size_t Next() const { return next_; }

  // The first parameter of a query built again (none set yet), named as the
  // first one of the query before: its entry, left by that query, is taken
  // with the steps FindParam takes for it, without its search through no
  // parameters.
  //
  // Rule: taken only where that entry bears the name asked (case ignored);
  // FindParam would then take the same entry without renaming it, so the
  // answer is FindParam's: one parameter set, the entry a search by the
  // name finds, its name and the names' stamp unchanged (places found for
  // it hold), its value empty, the next guess the entry after it. Debug:
  // FindParam's steps run on a copy of the parameters at every take, and
  // the two are compared (Query::CheckedFirstAgain).
  //
  // Why it stays: a model's reader builds its query for every read, and
  // its first parameter is set this way on every read.
  bool FirstAgainValid(const QueryParams& params, std::string_view name) const {
    return fast_path::kParamGuess && params.count_ == 0 && !params.at_.empty() &&
           SameColumnName(params.spelled_[0], name);
  }
  Value& TakeFirstAgain(QueryParams& params) {
    params.count_ = 1;
    Found(0);
    Value& value = params.at_[0]->second;
    value = Value();
    return value;
  }

  // Debug: the entry a search from the first finds for `name` is `at`.
  static void Check(const QueryParams& params, std::size_t at, std::string_view name) {
    if constexpr (kDebugChecks) {
      std::size_t found = 0;
      while (found < params.count_ && !SameColumnName(params.spelled_[found], name)) ++found;
      KALVEX_CHECK_RULE(found == at, "ParamGuess: the guessed parameter is the one a search by name finds");
    }
  }

 private:
  std::size_t next_ = 0;
};

// FieldByName's guess: readers ask for the fields in the same order row
// after row, so the field after the one found last is tried first. The
// place is kept with the query's state, which a query built for every read
// takes over from the one before.
//
// Rule: the guess is taken only where the result's names are known to be
// distinct (kDistinctNames in their description's tag; with two of the
// same name the first one is the answer) and the guessed field bears the
// name asked. Debug: compared with ColumnIndex at every use.
//
// Why it stays: readers look up every field of every row by name, and this
// spares the search; the key reads by a query per read and the evaluation
// run's database part it serves are measured in docs/benchmarks.md.
class FieldGuess {
 public:
  bool Valid(const ResultSet& result, std::string_view name) const {
    return fast_path::kFieldGuess && (result.namesTag & kDistinctNames) != 0 && next_ < result.names.size() &&
           SameColumnName(result.names[next_], name);
  }
  // The guessed field, checked in Debug; the next guess is the field after it.
  int Take(const ResultSet& result, std::string_view name) {
    const int i = static_cast<int>(next_++);
    KALVEX_CHECK_RULE(i == ColumnIndex(result.names, name),
                      "FieldGuess: the guessed field is the one ColumnIndex finds");
    return i;
  }
  // A field found by search (-1: none); the next guess is the one after it.
  void Found(int i) { next_ = static_cast<std::size_t>(i + 1); }

 private:
  std::size_t next_ = 0;
};

// The text and statements of a query that held a state before, kept for a
// query built line by line: a reader that builds the same query for every
// read finds its statements here and needs no look-up in the database's
// cache.
//
// Rule: `statements` are the translation of `sql` for `engine`; they serve
// a text only when it is `sql` and the engine `engine`. Debug: every run
// translates its text afresh and compares (Query::CheckTranslation), which
// covers these, a state's held-over statements and the database's cache.
//
// Why it stays (with State::heldOver): a reader that builds its query for
// every read spares the look-up of its text in the database's cache; the
// key reads by a query per read are measured in docs/benchmarks.md.
struct KeptTranslation {
  std::string sql;
  std::shared_ptr<const Statements> statements;
  Engine engine = Engine::SQLite;

  bool Valid(std::string_view text, Engine forEngine) const {
    return fast_path::kHeldOverText && statements && engine == forEngine && text == sql;
  }
};

}  // namespace kalvex::db
