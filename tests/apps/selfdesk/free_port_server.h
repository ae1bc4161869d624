// Starts a Selfdesk server of a test on a free port, reading a Selfdesk.INI
// of its own from a fresh temp folder, and posts calls to it.
#pragma once

#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "apps/selfdesk/server/ess_server.h"
#include "platform/http/remote_values.h"
#include "platform/http/session_registry.h"

namespace kalvex::testing {

// The SecureKey that StartOnFreePort writes; calls send it as their bearer.
inline const std::string kTestServerKey = "k1";

// Starts `server`, its modules added, and waits up to two seconds for it
// to listen; the caller asserts Listening(). Answers the folder, which the
// caller removes after StopServer.
inline std::filesystem::path StartOnFreePort(selfdesk::Tdm_ESS_Server& server, const std::string& tag) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kalvex_" + tag + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "Selfdesk.INI") << "[Settings]\nServerAddress=127.0.0.1\nSecureKey=" << kTestServerKey
                                         << "\n";
  server.SetIniFolder(folder.string());
  server.SetPortOverride(0);
  server.StartServer();
  for (int i = 0; i < 200 && !server.Listening(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return folder;
}

// A call's answer; status 0 when none came.
struct Answer {
  int status = 0;
  http::Json body;  // discarded (not an object) when the text is no JSON
  std::string text;
  std::string session;  // the X-Kalvex-Session answered
};

// Posts body to the server's path with the test key; session: the
// X-Kalvex-Session to send (empty: none). Reports take a while to paint,
// hence the long read timeout.
inline Answer Post(const selfdesk::Tdm_ESS_Server& server, const std::string& path, const std::string& body,
                   const std::string& session = "") {
  httplib::Client client("127.0.0.1", server.Port());
  client.set_read_timeout(60, 0);
  httplib::Headers headers{{"Authorization", "Bearer " + kTestServerKey}};
  if (!session.empty()) headers.emplace(http::kSessionHeader, session);
  const auto res = client.Post(path, headers, body, "application/json");
  Answer answer;
  if (!res) return answer;
  answer.status = res->status;
  answer.text = res->body;
  answer.body = http::Json::parse(res->body, nullptr, false);
  answer.session = res->get_header_value(http::kSessionHeader);
  return answer;
}

}  // namespace kalvex::testing
