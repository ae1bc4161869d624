#include "apps/selfdesk/selfdesk_program.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include "apps/desktop/desktop_application.h"
#include "apps/desktop/message_boxes.h"
#include "apps/selfdesk/command_line_help_window.h"
#include "apps/selfdesk/login_prompt.h"
#include "apps/selfdesk/main_window.h"
#include "apps/selfdesk/selfdesk_controller.h"
#include "apps/selfdesk/service_install.h"
#include "apps/selfdesk/server/evaluation_day_count.h"
#include "apps/service/help_switch.h"
#include "apps/service/service_app.h"
#include "apps/service/term_signal.h"
#include "platform/db/server_connections.h"
#include "common/base/global_state.h"
#include "common/base/program_profile.h"
#include "common/base/program_start.h"
#include "common/base/startvalues.h"
#include "connection/db_connect.h"
#include "connection/startup_connect.h"
#include "common/data/datamodules.h"
#include "platform/trace.h"

namespace kalvex::selfdesk {
namespace {

// Qt keeps pointers to argc and argv for the application's life.
struct QtArguments {
  int argc;
  char** argv;
};

// A session without a screen: the offscreen platform, and the dialogs of
// the desktop library answered (and traced) instead of shown.
void WithoutDisplay() {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  desktop::SetMessageBoxHook([](const desktop::MessageRequest& request) {
    return request.kind == desktop::MessageKind::Confirmation ? desktop::MessageAnswer::No
                                                               : desktop::MessageAnswer::Ok;
  });
}

// The service: the controller under a QGuiApplication (the report layer
// paints without a display), started with the later start delay.
int RunService(TkalvexServiceApp& host, const CommandLine& commandLine, QtArguments& args) {
  // SIGTERM's action runs on the watcher's thread while the main thread
  // makes and ends these two: the mutex orders the two threads.
  std::mutex made;
  std::unique_ptr<QGuiApplication> app;
  std::unique_ptr<SelfdeskController> controller;
  ServiceHooks hooks;
  hooks.CreateMainWindow = [&] {
    const std::lock_guard lock(made);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(args.argc, args.argv);
    desktop::KeepNumbersInCForm();
    controller = std::make_unique<SelfdeskController>(true);
    controller->Start();
  };
  hooks.RunMainLoop = [&] { return QGuiApplication::exec(); };
  // SIGTERM runs the terminate action, as on the desktop. Before the
  // window was made there is nothing to end: the host sees the signal and
  // runs no loop.
  hooks.RequestStop = [&] {
    const std::lock_guard lock(made);
    if (controller) controller->RequestStop();
  };
  hooks.StopMainWindow = [&] {
    std::unique_ptr<SelfdeskController> ending;
    {
      const std::lock_guard lock(made);
      ending = std::move(controller);
    }
    if (ending) ending->StopAndDisconnect();
  };
  const HostOutcome outcome = host.Run(commandLine, kServiceName, kDisplayName, hooks);
  if (!outcome.Ended) return -1;
  ShowErrorDialogs = false;
  controller.reset();
  app.reset();
  DestroyDataModules();
  return outcome.ExitCode;
}

int RunDesktop(QtArguments& args) {
  // A named display that does not answer is met as none: Qt's platform
  // plug-in would abort the program on it.
  const bool display = HasDisplay(ProcessEnvironment()) && DisplayReachable(ProcessEnvironment());
  if (!display && HasDisplay(ProcessEnvironment()))
    Trace(std::string(kDisplayName) + ": kein Bildschirm (" + NamedDisplays(ProcessEnvironment()) +
          " antwortet nicht), läuft ohne Fenster");
  if (!display) WithoutDisplay();
  desktop::DesktopApplication app(args.argc, args.argv);
  app.setQuitOnLastWindowClosed(false);
  QGuiApplication::setApplicationDisplayName(QString::fromUtf8(kDisplayName));
  Trace(std::string(kDisplayName) + " (App) is reading preferences...");
  const StartupResult start = RunProgramStartup(SelfdeskProfile(), kServiceName, false);
  if (start.Outcome != StartupOutcome::Continue) {
    if (!start.Message.empty()) {
      std::fprintf(stderr, "%s\n", start.Message.c_str());
      if (display) desktop::ShowErrorMessage(start.Message);
    }
    return StartupExitCode(start.Outcome);
  }
  std::printf("%s%s", DescribeStartup().c_str(), DescribeDatabases().c_str());
  std::fflush(stdout);
  desktop::InstallConnectMessageBoxes();
  std::unique_ptr<LoginPromptScope> prompt;
  if (display) prompt = std::make_unique<LoginPromptScope>();

  int exitCode = 0;
  {
    SelfdeskController controller(false);
    TfrmMain_ESS_Server window(controller);
    // SIGTERM ends the desktop program as cleanly as the menu does.
    TermSignalWatcher term([&controller] { controller.RequestStop(); });
    controller.Start();
    exitCode = QApplication::exec();
    controller.StopAndDisconnect();
  }
  prompt.reset();
  DestroyDataModules();
  return exitCode;
}

}  // namespace

int RunSelfdesk(int argc, char** argv) {
  QtArguments args{argc, argv};
  const CommandLine commandLine = CommandLine::FromMain(argc, argv);
  ApplicationName = kServiceName;
  ConsoleTerminal console;
  if (ShowHelpIfAsked(commandLine, console, ProcessEnvironment(), [&args](const std::string& text) {
        QApplication app(args.argc, args.argv);
        ShowCommandLineHelp(text);
      })) {
    return 0;
  }

  InitProcessStartValues();
  // "calcdays" and the approval of absences count by the evaluation where
  // the options ask for it.
  RegisterEvaluationDayCount();
  Profile = SelfdeskProfile();
  ApplicationName = kServiceName;
  ServiceHostSetup setup = SystemServiceHostSetup(StartValues.DataDir);
  AddSelfdeskInstallSteps(setup, StartValues.IniDir);
  TkalvexServiceApp host(std::move(setup));
  const int serviceExit = RunService(host, commandLine, args);
  if (serviceExit >= 0) return serviceExit;
  return RunDesktop(args);
}

}  // namespace kalvex::selfdesk
