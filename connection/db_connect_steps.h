// The pieces of the connect that its files share; for the db_connect*.cpp
// files only.
//
// The connect is spread over files by its jobs: db_connect.cpp (the connect
// steps: opening, the gates, the tables, connect and disconnect),
// db_connect_params.cpp (the parameters of the mode: data folder, log-in,
// alias names and time-outs), db_connect_ahead.cpp (the connections opened
// ahead for a reconnect under a lock), db_connect_messages.cpp (the error
// texts, the closing messages and their holders, the event log lines).
#pragma once

#include <exception>
#include <memory>
#include <string>

#include "connection/db_connect.h"
#include "platform/db/connection_params.h"
#include "platform/db/db_error.h"

namespace kalvex {

// A closing message: held back while a HeldConnectMessages of this thread
// lives, else shown.
void HoldOrShowConnectMessage(const std::string& dialogText, const std::string& traceText);
// The connection opened ahead for wanted by a ConnectionsAhead of this
// thread, or none.
std::unique_ptr<db::Connection> TakeConnectionAhead(const db::ConnectionParams& wanted);

namespace connect_detail {

// "Fail with code n": leaves the connect through its error guard.
struct ConnectFailure {
  int code;
  std::string detail;  // the engine's own message, when there is one
};

// db_connect_params.cpp
std::string DataFolder(const std::string& suffix);
db::ConnectionParams ModeParams(bool systemDatabase, const std::string& suffix);
const std::string& LoginName(bool internal);
void ApplyCustomTimeout();
void SetAliasNames(bool sys, bool main);

// db_connect_messages.cpp
std::string ModeAndServer(const std::string& suffix);
std::string DatabasesText(bool sys, bool main);
void ReportConnectFailure(const ConnectFailure& failure, const std::string& suffix);
void ReportConnectError(const std::exception& e, const std::string& suffix);

// db_connect.cpp
std::string OpenFailureDetail(const db::ConnectionParams& target, const std::string& what);

// Runs open, the open of target. The two engine situations the programs
// name get their own codes; every other failure ends the connect at once
// with code 1 and the engine's message: going on would only end in a
// misleading version or trigger message.
template <class Open>
void OpenOrFail(const db::ConnectionParams& target, const Open& open) {
  try {
    open();
  } catch (const db::DbError& e) {
    const std::string detail = OpenFailureDetail(target, e.what());
    switch (e.Kind()) {
      case db::ErrorKind::UnknownDatabase: throw ConnectFailure{kDBErrorUnknownDb, detail};
      case db::ErrorKind::ExclusiveImpossible: throw ConnectFailure{kDBErrorExclusive, detail};
      default: throw ConnectFailure{kDBErrorEngine, detail};
    }
  } catch (const std::exception& e) {
    throw ConnectFailure{kDBErrorEngine, OpenFailureDetail(target, e.what())};
  }
}

// Runs a connect's steps; a failure is reported once as the closing message
// (with the suffix the steps computed so far) and answers false.
template <typename Steps>
bool RunConnectSteps(const std::string& suffix, Steps&& steps) {
  try {
    steps();
  } catch (const ConnectFailure& failure) {
    ReportConnectFailure(failure, suffix);
    return false;
  } catch (const std::exception& e) {
    ReportConnectError(e, suffix);
    return false;
  }
  return true;
}

}  // namespace connect_detail

}  // namespace kalvex
