// The steps every remote-function handler takes, in this order, with the
// release on every path (an exception included):
//
//   void Handler(http::CallContext& call) {
//     RequestScope scope(call);                        // 1. the module's lock
//     if (!scope.Gate(GetBlockESSJournal, kResJournalBlocked)) return;  // 2.
//     if (!scope.OpenDatabase()) return;               // 3. answers 4 without one
//     const std::int32_t mitID = scope.FindEmployee(call.params.AsString("PNr"));
//     if (mitID == 0) return;                          // 4. answers 4
//     ... work on scope.Database() ...                 // "Res" stays first
//   }
//
// While the request database is open it is the thread's main database, so
// table access that names no database uses the call's own connection. The
// destructor releases the database, then the lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "apps/selfdesk/server/request_database.h"
#include "apps/selfdesk/server/result_codes.h"
#include "platform/db/main_database.h"
#include "platform/http/remote_module.h"

namespace kalvex::selfdesk {

class RequestScope {
 public:
  explicit RequestScope(http::CallContext& call);
  ~RequestScope();
  RequestScope(const RequestScope&) = delete;
  RequestScope& operator=(const RequestScope&) = delete;

  // Asks the gate; a set flag answers code and gives false.
  bool Gate(bool (*gate)(), int code);
  // Takes the request database; without one answers code and gives false.
  bool OpenDatabase(int code = kResUnknownEmployee);
  // The same for a call that answers nothing, not even "Res", without one.
  bool OpenDatabaseOrAnswerNothing();
  // The employee of the personnel number; 0 answers 4.
  std::int32_t FindEmployee(const std::string& persNr);

  db::Database& Database() const { return *request_.database; }
  http::CallResult& Result() const { return call_.result; }

 private:
  http::CallContext& call_;
  std::unique_lock<NamedMutex> lock_;
  RequestDatabase request_;
  std::optional<db::ThreadMainDatabaseScope> mainScope_;
};

}  // namespace kalvex::selfdesk
