// Selfdesk's server on a free port with the modules "/common" and "/swt",
// both engines, over one set of employees and devices:
//
//   1001 Huber, Anna    PIN 1234, desk, terminal, web and request rights,
//                       supervisor of Maier
//   1002 Maier, Bernd   no PIN, desk and terminal rights, badge 777
//   1003 Berger, Clara  no self-service right, badge 555
//   1004 Alt, Dora      PIN 1111, desk right, employed until yesterday, badge 888
//   devices 1 and 2 with an identity, 3 without
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "apps/selfdesk/server/common_module.h"
#include "apps/selfdesk/server/ess_server.h"
#include "apps/selfdesk/server/swt_module.h"
#include "platform/http/remote_values.h"
#include "tests/apps/selfdesk/free_port_server.h"
#include "tests/apps/selfdesk/server_test_db.h"
#include "tests/apps/selfdesk/trace_capture.h"

namespace kalvex::testing {

class RemoteModulesTest : public ServerDbTest {
 protected:
  static void CreateStartTables(TestDatabases& dbs);
  void SetUp() override;
  void TearDown() override;

  using Answer = testing::Answer;
  // Posts the parameters; session: the X-Kalvex-Session to send (empty: none).
  Answer Call(const std::string& path, const std::string& params, const std::string& session = "") {
    return Post(server_, path, params, session);
  }
  bool Traced(const std::string& text) const { return traces_->Traced(text); }
  std::string Column(std::int32_t mitID, const std::string& column);

  std::int32_t huber_ = 0, maier_ = 0, berger_ = 0, alt_ = 0;
  selfdesk::Tdm_ESS_S_Func_Common common_;
  selfdesk::Tdm_ESS_S_Func_SWT swt_;
  selfdesk::Tdm_ESS_Server server_;
  std::filesystem::path folder_;
  std::optional<TraceCapture> traces_;  // from the server's start to its stop
};

}  // namespace kalvex::testing
