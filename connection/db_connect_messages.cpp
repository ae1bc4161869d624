#include "connection/db_connect_steps.h"

#include <utility>

#include "common/base/base_ini.h"
#include "common/base/event_log.h"
#include "common/base/global_state.h"
#include "platform/trace.h"

namespace kalvex {

namespace {

ConnectMessageHandler messageHandler;

constexpr const char* kClosingPrefix = "Der Verbindungsaufbau ist mit folgender Meldung fehlgeschlagen:";

// A dialog's CR line breaks as the line breaks of a trace text.
std::string AsTraceText(std::string text) {
  for (char& c : text) {
    if (c == '\r') c = '\n';
  }
  return text;
}

// A dialog text where dialogs are shown, else the trace line.
void ShowNow(const std::string& dialogText, const std::string& traceText) {
  if (ShowErrorDialogs && messageHandler) {
    messageHandler(dialogText);
  } else {
    Trace(AsTraceText(traceText));
  }
}

// The innermost holder of this thread's connect messages, if any.
thread_local HeldConnectMessages* heldMessages = nullptr;

}  // namespace

namespace connect_detail {

// "mode remote, server db1:5432" and the like, for the event log.
std::string ModeAndServer(const std::string& suffix) {
  if (BaseIni.Embedded) return "mode embedded, folder " + DataFolder(suffix);
  if (BaseIni.Local) return "mode local, server " + GetDBServerName();
  return "mode remote, server " + BaseIni.ConnectStr + ":" + std::to_string(BaseIni.ServerPort);
}

std::string DatabasesText(bool sys, bool main) {
  if (sys && main) return "system, data and add-on databases";
  return sys ? "system database" : "data and add-on databases";
}

// The closing message, once per failed connect; the engine's own words
// follow on a line of their own where there are some.
void ReportConnectFailure(const ConnectFailure& failure, const std::string& suffix) {
  DBConnectFailed = true;
  DBErrorCode = failure.code;
  const std::string text = GetDBErrorText(failure.code);
  // Code 1 gathers every other engine error: the engine's message says
  // which. Code 4 also stands for a file that is no database, a folder or
  // one the program may not read: the file and the cause say which.
  const std::string detail = !failure.detail.empty() ? "\r" + failure.detail : std::string();
  WriteEventLog("connect failed (" + ModeAndServer(suffix) + "): code " + std::to_string(failure.code) + ", " +
                text + (failure.detail.empty() ? std::string() : ": " + failure.detail));
  HoldOrShowConnectMessage(std::string(kClosingPrefix) + "\r" + text + detail, std::string(kClosingPrefix) + " " + text + detail);
}

void ReportConnectError(const std::exception& e, const std::string& suffix) {
  WriteEventLog("connect failed (" + ModeAndServer(suffix) + "): " + e.what());
  HoldOrShowConnectMessage(std::string(kClosingPrefix) + "\r" + e.what(), std::string(kClosingPrefix) + " " + e.what());
}

}  // namespace connect_detail

void HoldOrShowConnectMessage(const std::string& dialogText, const std::string& traceText) {
  if (heldMessages != nullptr) {
    heldMessages->held_.push_back({dialogText, traceText});
  } else {
    ShowNow(dialogText, traceText);
  }
}

HeldConnectMessages::HeldConnectMessages() : outer_(heldMessages) { heldMessages = this; }

HeldConnectMessages::~HeldConnectMessages() { Show(); }

void HeldConnectMessages::Drop() {
  held_.clear();
  Show();
}

void HeldConnectMessages::Show() {
  if (!holding_) return;
  holding_ = false;
  heldMessages = outer_;
  std::vector<Message> messages = std::move(held_);
  held_.clear();
  // An outer holder takes them over: its owner decides when they show.
  for (const Message& m : messages) HoldOrShowConnectMessage(m.dialogText, m.traceText);
}

std::string GetDBErrorText(int code) {
  switch (code) {
    case 0: return "<kein Fehler>";
    case 1: return "Aktivierung verweigert, Server unauffindbar";
    case 2: return "Engine und Server-Versionen sind inkompatibel";
    case 3: return "Datenbank-Trigger sind deaktiviert";
    case 4: return "DB-Alias zeigt auf unbekannte Datenbank";
    case 5: return "Exklusiver Zugriff nicht möglich";
    default: return "<undefinierter Fehler>";
  }
}

std::string GetDBErrorLongText(int code) {
  switch (code) {
    case 0: return "Kein Fehler!?";
    case 1: return "Datenbankengine verweigert Start (Vermutlich Datenbankserver nicht auffindbar).";
    case 2: return "Datenbankengine und Datenbankserver nicht kompatibel (Server braucht Update).";
    case 3: return "Im Datenbankserver ist die Verarbeitung von Triggern nicht aktiviert.";
    case 4: return "Alias verweist auf unbekannte Datenbank.";
    case 5: return "Exklusiver Zugriff ist notwendig, aber nicht möglich.";
    default: return "<unbekannt>";
  }
}

std::string GetDBServerName() {
  if (BaseIni.Local) return "Lokaler Datenbankserver";
  if (BaseIni.Embedded) return "Interner Datenbankserver!?";
  return BaseIni.ConnectStr;
}

ConnectMessageHandler SetConnectMessageHandler(ConnectMessageHandler handler) {
  return std::exchange(messageHandler, std::move(handler));
}

std::string ConnectErrorText() {
  return "Verbindung zur Datenbank konnte nicht hergestellt werden!\r\rServer: " + GetDBServerName() +
         "\rUrsache: " + GetDBErrorLongText(DBErrorCode);
}

void ShowConnectError() {
  if (DBErrorCode == kDBErrorNone || !ShowErrorDialogs) return;
  if (messageHandler) {
    messageHandler(ConnectErrorText());
  } else {
    Trace(AsTraceText(ConnectErrorText()));
  }
}

}  // namespace kalvex
