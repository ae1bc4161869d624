// The application object's exception handler and the message boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/desktop/desktop_application.h"
#include "apps/desktop/message_boxes.h"
#include "common/base/global_state.h"
#include "connection/db_connect.h"
#include "platform/trace.h"

namespace kalvex::desktop {
namespace {

// Processes events on the calling thread until the given milliseconds have passed. Timers and
// posted events run only inside this call; it goes round again even when the queue is empty, so a
// timer that falls due later is still served.
void RunEvents(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(DesktopApplication, AnExceptionOfASlotReachesTheCurrentHandler) {
  std::vector<std::string> handled;
  {
    // The handler is in force only until the inner block ends. It gets an exception_ptr, so it has
    // to rethrow to reach the message.
    ExceptionHandlerScope scope([&](std::exception_ptr error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        handled.push_back(e.what());
      }
    });
    QTimer::singleShot(0, [] { throw std::runtime_error("erster"); });
    // A second exception shows that the event loop goes on after the first one, and in order.
    QTimer::singleShot(0, [] { throw std::logic_error("zweiter"); });
    // Must run inside the scope: the zero timers fire only here, not when they are set.
    RunEvents(50);
  }
  EXPECT_EQ(handled, (std::vector<std::string>{"erster", "zweiter"}));

  // Without a handler the exception becomes a trace line and is dropped.
  std::vector<std::string> traces;
  SetTraceSink([&](std::string_view line) { traces.emplace_back(line); });
  QTimer::singleShot(0, [] { throw std::runtime_error("dritter"); });
  RunEvents(50);
  // The sink refers to the local vector, so it is removed before the checks, one of which can
  // leave the test early.
  SetTraceSink(nullptr);
  // Still two: the handler of the ended scope was not called for "dritter".
  EXPECT_EQ(handled.size(), 2u);
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_NE(traces[0].find("dritter"), std::string::npos);
}

// Collects the trace lines of each test and afterwards clears the hook, the connect handler and
// the sink. All three are global, and the tests' hooks refer to local variables that are gone by
// then.
class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTraceSink([this](std::string_view line) { traces_.emplace_back(line); });
  }
  void TearDown() override {
    SetMessageBoxHook(nullptr);
    SetConnectMessageHandler(nullptr);
    SetTraceSink(nullptr);
  }
  std::vector<std::string> traces_;
};

TEST_F(MessageBoxTest, EveryBoxIsTracedAndAnsweredByTheHook) {
  std::vector<MessageRequest> asked;
  // The hook answers in place of a window, so nothing waits for a click. It answers No first, to
  // show that AskYesNo passes the answer on.
  SetMessageBoxHook([&](const MessageRequest& r) {
    asked.push_back(r);
    return r.kind == MessageKind::Confirmation ? MessageAnswer::No : MessageAnswer::Ok;
  });
  ShowErrorMessage("Fehler eins");
  ShowTimedErrorMessage("Fehler zwei", 10);
  EXPECT_FALSE(AskYesNo("Wirklich?"));
  // This hook records nothing: asked therefore ends with three requests, while the trace has four
  // lines.
  SetMessageBoxHook([](const MessageRequest&) { return MessageAnswer::Yes; });
  EXPECT_TRUE(AskYesNo("Wirklich?"));

  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].kind, MessageKind::Error);
  EXPECT_EQ(asked[0].timeoutSeconds, 0);
  EXPECT_EQ(asked[1].timeoutSeconds, 10);
  EXPECT_EQ(asked[2].kind, MessageKind::Confirmation);
  EXPECT_EQ(traces_, (std::vector<std::string>{"Meldung: Fehler eins", "Meldung: Fehler zwei", "Meldung: Wirklich?",
                                                "Meldung: Wirklich?"}));
}

TEST_F(MessageBoxTest, ATimedBoxClosesByItself) {
  QElapsedTimer clock;
  clock.start();
  // With no hook set a real box opens and has to close after one second; the limits leave room for
  // timer tolerance and a slow machine.
  ShowTimedErrorMessage("Verbindung verloren", 1);
  EXPECT_GE(clock.elapsed(), 900);
  EXPECT_LT(clock.elapsed(), 5000);
}

TEST_F(MessageBoxTest, TheConnectionsMessagesBecomeErrorBoxes) {
  std::vector<std::string> shown;
  SetMessageBoxHook([&](const MessageRequest& r) {
    shown.push_back(r.text);
    return MessageAnswer::Ok;
  });
  InstallConnectMessageBoxes();
  ShowErrorDialogs = true;
  DBErrorCode = kDBErrorUnknownDb;
  ShowConnectError();
  // The expected text is fetched while the error code is still set. The code is reset before the
  // ASSERT, so a failure cannot leave it behind for other tests.
  const std::string expected = ConnectErrorText();
  DBErrorCode = kDBErrorNone;
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], expected);
}

}  // namespace
}  // namespace kalvex::desktop
