// The service host over a temporary unit folder, a fake systemd and scripted
// answers: modes, installing, removing, starting, stopping, names, log.
#include "apps/service/service_app.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "apps/service/unit_file.h"
#include "platform/trace.h"
#include "tests/apps/service/service_host_fakes.h"

namespace kalvex {
namespace {
namespace fs = std::filesystem;
using testing::FakeSystem;
using testing::ScriptedTerminal;

// Reads the bytes unchanged. A file that cannot be opened gives an empty string instead of a
// failure, so a comparison then shows an empty text.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Splits at line feeds and drops them. "a\nb\n" gives two lines, with no empty one at the end, and
// an empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Both root_ and system_ are initialised from this function, so they agree on the folder whatever
// the order of the members. The process ID keeps parallel runs apart.
fs::path TestRoot() { return fs::temp_directory_path() / ("kalvex_service_host_" + std::to_string(::getpid())); }

// Runs the service host with folders, commands, terminal, environment and rights taken from
// members. A test sets the members, calls Run, and then reads the result from system_, terminal_,
// events_ and the files below root_. The members last for the whole test, so calls, messages and
// events add up over several runs until the test clears or replaces them.
class ServiceHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink writes into this fixture, so it must not outlive it; TearDown puts the former sink
    // back.
    previousSink_ = SetTraceSink([this](std::string_view line) { traces_.emplace_back(line); });
    fs::remove_all(root_);
    // Only the unit folder is made. The data folder is left to the installation, which the tests
    // check.
    fs::create_directories(root_ / "units");
  }
  void TearDown() override {
    SetTraceSink(previousSink_);
    fs::remove_all(root_);
  }

  // Builds a new host from the members as they are at the time of the call. "Selfdesk" and "Kalvex
  // ESS Server" are the names used unless /SERVICENAME or /DISPLAYNAME gives others.
  HostOutcome Run(std::vector<std::string> arguments) {
    ServiceHostSetup setup;
    setup.UnitFolder = (root_ / "units").string();
    setup.ExecutablePath = "/opt/kalvex/bin/selfdesk";
    setup.DataFolder = (root_ / "data").string();
    setup.Runner = &system_;
    setup.Console = &terminal_;
    // Looks only in environment_, so variables of the shell that runs the tests do not count. A
    // name set to an empty value is returned as present, which is different from a missing one.
    setup.Environment = [this](const std::string& name) -> std::optional<std::string> {
      auto it = environment_.find(name);
      if (it == environment_.end()) return std::nullopt;
      return it->second;
    };
    // A wait is recorded, not slept, so the 15 seconds of /DEBUG cost the test no time.
    setup.Sleep = [this](std::chrono::milliseconds d) { events_.push_back("sleep " + std::to_string(d.count())); };
    setup.SettingsFiles = settingsFiles_;
    setup.PrepareSettings = prepareSettings_;
    setup.UndoSettings = undoSettings_;
    setup.SettingsFolder = settingsFolder_;
    setup.Home = home_;
    // This function and the next read the member when the host calls them, so a test changes the
    // answer by setting the member before Run.
    setup.IsAdministrator = [this] { return administrator_; };
    setup.SystemdRunning = [this] { return systemdRunning_; };
    // Replaces the host of the previous run. The new one stays after Run returns, so a test can
    // still ask it for Installed, Started or ServiceName.
    host_.emplace(setup);
    return host_->Run(CommandLine(std::move(arguments)), "Selfdesk", "Kalvex ESS Server", hooks_);
  }

  // Hooks of a service whose main loop ends at once, as if stopped.
  void UseRecordingHooks() {
    hooks_.CreateMainWindow = [this] { events_.push_back("create"); };
    hooks_.RunMainLoop = [this] {
      events_.push_back("loop");
      return 0;
    };
    hooks_.StopMainWindow = [this] { events_.push_back("stop"); };
  }

  // The same folder that Run hands to the host as its unit folder.
  fs::path Unit(const std::string& name = "Selfdesk") const { return root_ / "units" / (name + ".service"); }
  // One line is enough: the host takes the service as existing when the file is there, as the
  // /START test shows by running before and after this call.
  void WriteUnit(const std::string& name = "Selfdesk") { std::ofstream(Unit(name)) << "[Unit]\n"; }

  fs::path root_ = TestRoot();
  FakeSystem system_{TestRoot() / "units"};
  ScriptedTerminal terminal_;
  std::map<std::string, std::string> environment_;
  ServiceHooks hooks_;
  std::vector<std::string> events_;
  std::optional<TkalvexServiceApp> host_;
  std::vector<ServiceFile> settingsFiles_;
  std::function<std::optional<std::string>(Terminal&)> prepareSettings_;
  std::function<std::optional<std::string>()> undoSettings_;
  std::string settingsFolder_;
  std::string home_;
  bool administrator_ = true;
  bool systemdRunning_ = true;
  std::vector<std::string> traces_;
  TraceSink previousSink_;
};

// Ended tells the two outcomes apart: false means the caller goes on as a desktop program, true
// means the host has done the work and ExitCode counts. A non-empty KALVEX_SERVICE makes a start
// without other switches a service run.
TEST_F(ServiceHost, WithoutSwitchesADesktopStartStaysOnTheDesktopAndSystemdsStartRunsTheService) {
  UseRecordingHooks();
  HostOutcome outcome = Run({});
  EXPECT_FALSE(outcome.Ended);
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(system_.Calls.empty());

  // A shell of a terminal that runs as a systemd user service.
  environment_["INVOCATION_ID"] = "0b6e5a1f4c7d4f0e9b2a8c3d1e5f7a90";
  // systemd sets INVOCATION_ID for its user services too, and the shells below them inherit it, so
  // it does not prove that this program is the service.
  EXPECT_FALSE(Run({}).Ended);

  environment_["KALVEX_SERVICE"] = "";  // set but empty: not the unit
  EXPECT_FALSE(Run({}).Ended);

  environment_["KALVEX_SERVICE"] = "1";
  // /NoIcon is no command to the host, so the service runs as it would without arguments.
  outcome = Run({"/NoIcon"});
  EXPECT_TRUE(outcome.Ended);
  EXPECT_EQ(outcome.ExitCode, 0);
  EXPECT_EQ(events_, (std::vector<std::string>{"create", "loop", "stop"}));
  EXPECT_TRUE(host_->Started());
  EXPECT_TRUE(RunningAsService());
  EXPECT_TRUE(system_.Calls.empty());
}

TEST_F(ServiceHost, InteractiveWinsOverEverything) {
  // This value alone would run the service, so each case below shows the switch winning over it as
  // well as over the commands beside it.
  environment_["KALVEX_SERVICE"] = "x";
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"/INTERACTIVE"}, {"-interactive", "/INSTALL"}, {"/START", "/Interactive"}}) {
    EXPECT_FALSE(Run(arguments).Ended);
  }
  EXPECT_TRUE(system_.Calls.empty());
  EXPECT_FALSE(fs::exists(Unit()));
}

TEST_F(ServiceHost, InstallWritesTheUnitMakesTheUserAndEnablesTheService) {
  // Answers the question about starting, which an interactive installation asks at its end.
  terminal_.Answers = {"n"};
  const HostOutcome outcome = Run({"/INSTALL"});
  EXPECT_TRUE(outcome.Ended);
  EXPECT_EQ(outcome.ExitCode, 0);
  // The whole file is compared, so a change to the unit's text has to be made here as well.
  // KALVEX_SERVICE=1 is what tells the program at its next start that it is the service, and
  // /ServiceName hands it its name. The capability lets a user other than root open ports below
  // 1024, and the mask 0007 gives others no rights to new files.
  EXPECT_EQ(ReadFile(Unit()),
            "[Unit]\n"
            "Description=Kalvex ESS Server\n"
            "After=network-online.target\n"
            "Wants=network-online.target\n"
            "\n"
            "[Service]\n"
            "Environment=KALVEX_SERVICE=1\n"
            "ExecStart=\"/opt/kalvex/bin/selfdesk\" /ServiceName:Selfdesk\n"
            "User=kalvex\n"
            "Group=kalvex\n"
            "AmbientCapabilities=CAP_NET_BIND_SERVICE\n"
            "CapabilityBoundingSet=CAP_NET_BIND_SERVICE\n"
            "LimitNOFILE=65536\n"
            "UMask=0007\n"
            "Restart=on-failure\n"
            "RestartSec=2\n"
            "TimeoutStopSec=15\n"
            "\n"
            "[Install]\n"
            "WantedBy=multi-user.target\n");
  const std::string data = (root_ / "data").string();
  // The home is named but not created by useradd; the check below shows that the installation
  // makes the folder.
  EXPECT_TRUE(system_.Ran("useradd --system --user-group --home-dir " + data +
                          " --no-create-home --shell /usr/sbin/nologin kalvex"));
  EXPECT_TRUE(system_.Ran("chown -R -- kalvex:kalvex " + data));
  EXPECT_TRUE(fs::is_directory(data));
  EXPECT_TRUE(system_.Ran("systemctl daemon-reload"));
  EXPECT_TRUE(system_.EnabledUnits.count("Selfdesk.service"));
  EXPECT_TRUE(host_->Installed());
  // The user is made before the unit that names it is enabled.
  const auto position = [this](const std::string& prefix) {
    // Gives the index of the first call with this prefix, or the number of calls if there is none.
    return std::find_if(system_.Calls.begin(), system_.Calls.end(),
                        [&](const std::string& c) { return c.starts_with(prefix); }) -
           system_.Calls.begin();
  };
  // A missing "systemctl enable" would get the highest index and pass this comparison; the check
  // of EnabledUnits above covers that.
  EXPECT_LT(position("useradd"), position("systemctl enable"));
  // Asked, answered No: not started.
  EXPECT_EQ(terminal_.Prompts, std::vector<std::string>{"Wollen Sie den Dienst jetzt starten? (j/n) "});
  EXPECT_TRUE(system_.ActiveUnits.empty());
  EXPECT_TRUE(terminal_.Messages.empty());
}

// The settings files may lie outside the data folder (beside the
// executable): the service user gets them too, each with its mode, after the
// program's own step (Selfdesk writes its key there).
TEST_F(ServiceHost, InstallGivesTheSettingsFilesToTheServiceUser) {
  const fs::path base = root_ / "bin" / "KALVEXBASE.INI";
  const fs::path own = root_ / "bin" / "Selfdesk.INI";
  fs::create_directories(base.parent_path());
  std::ofstream(base) << "[Database]\n";
  // The third file is never created. It must be passed over without an error and without a chown.
  settingsFiles_ = {
      {base.string(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write},
      {own.string(), fs::perms::owner_read | fs::perms::owner_write},
      {(root_ / "bin" / "missing.INI").string(), fs::perms::owner_read}};
  // This file exists only once the step has run, so its owner and mode can be set only afterwards.
  prepareSettings_ = [&](Terminal& console) -> std::optional<std::string> {
    std::ofstream(own) << "[Settings]\nSecureKey=k\n";
    console.Show(MessageKind::Information, "key written");
    return std::nullopt;
  };
  // Starts with all rights, so that 0660 below can only come from the installation.
  fs::permissions(base, fs::perms::all, fs::perm_options::replace);
  EXPECT_EQ(Run({"/INSTALL", "/NOSTART"}).ExitCode, 0);
  EXPECT_EQ(fs::status(base).permissions(), fs::perms(0660));
  EXPECT_EQ(fs::status(own).permissions(), fs::perms(0600));
  EXPECT_TRUE(system_.Ran("chown -- kalvex:kalvex " + base.string()));
  EXPECT_TRUE(system_.Ran("chown -- kalvex:kalvex " + own.string()));
  EXPECT_FALSE(system_.RanStartingWith("chown -- kalvex:kalvex " + (root_ / "bin" / "missing").string()));
  // The scripted terminal puts a letter for the kind before the text: "I: " for information, "E: "
  // for an error.
  EXPECT_EQ(terminal_.Messages, std::vector<std::string>{"I: key written"});

  // A failing step of the program installs nothing.
  fs::remove(Unit());
  // A step answers with no value for success and with a text for failure.
  prepareSettings_ = [](Terminal&) -> std::optional<std::string> { return "Selfdesk.INI: no space"; };
  EXPECT_EQ(Run({"/INSTALL", "/NOSTART"}).ExitCode, 1);
  EXPECT_FALSE(fs::exists(Unit()));
}

TEST_F(ServiceHost, InstallKeepsAnExistingUserAndJoinsAnExistingGroup) {
  // With the user in place useradd is left out, but the data folder still gets its owner.
  system_.UserExists = true;
  EXPECT_EQ(Run({"/INSTALL", "/NOSTART"}).ExitCode, 0);
  EXPECT_FALSE(system_.RanStartingWith("useradd"));
  EXPECT_TRUE(system_.RanStartingWith("chown -R -- kalvex:kalvex "));

  fs::remove(Unit());
  // A new fake forgets the user, the calls and the units of the first part.
  system_ = FakeSystem(root_ / "units");
  system_.GroupExists = true;
  EXPECT_EQ(Run({"/INSTALL", "/NOSTART"}).ExitCode, 0);
  // useradd refuses --user-group when a group of that name exists, so the new user joins it with
  // --gid.
  EXPECT_TRUE(system_.RanStartingWith("useradd --system --gid kalvex --home-dir "));
}

// What follows the installation: the switches START, SILENT and NOSTART and
// the answer to the question.
TEST_F(ServiceHost, AfterInstallTheStartFollowsTheSwitchesAndTheAnswer) {
  // In the second row "x" is no answer, so the question comes again and "J" starts the service. In
  // the fifth row an answer lies ready but is not read, because the terminal is not interactive.
  // The last row shows /NOSTART winning over /START.
  struct Case {
    std::vector<std::string> arguments;
    std::deque<std::string> answers;
    bool interactive;
    bool asked;
    bool started;
  };
  const std::vector<Case> cases = {
      {{"/INSTALL"}, {"j"}, true, true, true},
      {{"/INSTALL"}, {"x", "J"}, true, true, true},  // asked again until j or n
      {{"/INSTALL"}, {"N"}, true, true, false},
      {{"/INSTALL"}, {}, true, true, false},         // end of input: No
      {{"/INSTALL"}, {"j"}, false, false, false},    // no terminal: No without asking
      {{"-install", "-start"}, {}, true, false, true},
      {{"/INSTALL", "/SILENT"}, {"j"}, true, false, false},
      {{"/INSTALL", "/NOSTART"}, {"j"}, true, false, false},
      {{"/INSTALL", "/START", "/NOSTART"}, {}, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + (c.arguments.size() > 1 ? c.arguments[1] : ""));
    // Each case needs a machine without the service, so the unit, the fake system and the terminal
    // all start afresh.
    fs::remove(Unit());
    system_ = FakeSystem(root_ / "units");
    terminal_ = ScriptedTerminal();
    terminal_.Answers = c.answers;
    terminal_.Interactive = c.interactive;
    const HostOutcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.ExitCode, 0);
    EXPECT_TRUE(fs::exists(Unit()));
    // Tells only whether there was a question, not how many times it was put.
    EXPECT_EQ(!terminal_.Prompts.empty(), c.asked);
    EXPECT_EQ(system_.ActiveUnits.count("Selfdesk.service") == 1, c.started);
    EXPECT_TRUE(terminal_.Messages.empty());
  }
}

TEST_F(ServiceHost, AFailedStartAfterInstallShowsSystemctlsText) {
  // The key is the complete command line, the value the error text that this command then gives.
  // Commands not listed here are not affected.
  system_.Failing["systemctl start Selfdesk.service"] =
      "Job for Selfdesk.service failed because the control process exited with error code.";
  const HostOutcome outcome = Run({"/INSTALL", "/START"});
  // The installation itself has succeeded and its unit stays; the exit code speaks for the failed
  // start.
  EXPECT_EQ(outcome.ExitCode, 1);
  EXPECT_EQ(terminal_.Messages,
            std::vector<std::string>{"E: Error running service:Job for Selfdesk.service failed because the "
                                     "control process exited with error code."});
  EXPECT_TRUE(fs::exists(Unit()));
}

// Three installations fail at different steps: the reload, the writing of the unit, and the making
// of the user. The end of the message depends on how far it came: either the steps before were
// taken back, or nothing had been changed.
TEST_F(ServiceHost, AFailedInstallationSaysWhyAndOffersNoStart) {
  system_.Failing["systemctl daemon-reload"] = "Access denied";
  HostOutcome outcome = Run({"/INSTALL", "/START"});
  EXPECT_EQ(outcome.ExitCode, 1);
  EXPECT_EQ(terminal_.Messages,
            std::vector<std::string>{"E: Der Dienst konnte nicht installiert werden: Access denied; alle Schritte "
                                     "davor wurden zurückgenommen"});
  EXPECT_FALSE(fs::exists(Unit()));
  EXPECT_FALSE(host_->Installed());
  // /START was given, but a start follows only an installation that worked.
  EXPECT_FALSE(system_.RanStartingWith("systemctl start"));

  // An unwritable unit folder: the file's error, nothing enabled.
  fs::remove(Unit());
  system_ = FakeSystem(root_ / "units");
  terminal_ = ScriptedTerminal();
  // Without the folder the write fails for root as well, whom permission bits would not stop.
  fs::remove_all(root_ / "units");
  outcome = Run({"/INSTALL"});
  EXPECT_EQ(outcome.ExitCode, 1);
  ASSERT_EQ(terminal_.Messages.size(), 1u);
  // Only the beginning is compared, because the reason after the path comes from the operating
  // system.
  EXPECT_TRUE(terminal_.Messages[0].starts_with("E: Der Dienst konnte nicht installiert werden: " +
                                                (root_ / "units" / "Selfdesk.service").string() + ": "))
      << terminal_.Messages[0];
  EXPECT_FALSE(system_.RanStartingWith("systemctl enable"));

  // A user that cannot be made stops the installation before the unit.
  fs::create_directories(root_ / "units");
  system_ = FakeSystem(root_ / "units");
  terminal_ = ScriptedTerminal();
  // The command has to match to the last character, including this run's data folder.
  system_.Failing["useradd --system --user-group --home-dir " + (root_ / "data").string() +
                  " --no-create-home --shell /usr/sbin/nologin kalvex"] = "useradd: Permission denied.";
  outcome = Run({"/INSTALL"});
  EXPECT_EQ(outcome.ExitCode, 1);
  // Nothing had been done before the user, so there is no step to take back and the message says
  // so.
  EXPECT_EQ(terminal_.Messages,
            std::vector<std::string>{"E: Der Dienst konnte nicht installiert werden: useradd: Permission denied.; "
                                     "es wurde nichts verändert"});
  EXPECT_FALSE(fs::exists(Unit()));
}

// Without root's rights or without systemd as the running init system the
// installation is refused before it changes anything: no key, no user, no
// owner, no unit.
TEST_F(ServiceHost, InstallRefusesBeforeItChangesAnythingWhatItNeedsIsMissing) {
  struct Case {
    bool administrator;
    bool systemd;
    std::string message;
  };
  const std::vector<Case> cases = {
      {false, true,
       "E: Der Dienst konnte nicht installiert werden: dazu sind Administratorrechte nötig (als root oder mit sudo "
       "aufrufen); es wurde nichts verändert"},
      {true, false,
       "E: Der Dienst konnte nicht installiert werden: systemd läuft auf diesem Rechner nicht als Init-System; es "
       "wurde nichts verändert"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    system_ = FakeSystem(root_ / "units");
    terminal_ = ScriptedTerminal();
    // One condition is missing at a time, so each row proves its own check and message.
    administrator_ = c.administrator;
    systemdRunning_ = c.systemd;
    bool prepared = false;
    prepareSettings_ = [&](Terminal&) -> std::optional<std::string> {
      prepared = true;
      return std::nullopt;
    };
    EXPECT_EQ(Run({"/INSTALL", "/START"}).ExitCode, 1);
    EXPECT_EQ(terminal_.Messages, std::vector<std::string>{c.message});
    EXPECT_FALSE(prepared);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(system_.Calls.empty()) << system_.Calls.front();
    EXPECT_FALSE(fs::exists(root_ / "data"));
    EXPECT_FALSE(fs::exists(Unit()));
  }
}

// A step that fails late takes back every step before it, last first: the
// unit, the files' and the folder's owners and modes, the folder made, the
// user made, the key written; the message says so, or names what is left.
TEST_F(ServiceHost, AFailedInstallationTakesBackTheStepsBeforeIt) {
  const fs::path own = root_ / "etc" / "Selfdesk.INI";
  fs::create_directories(own.parent_path());
  std::ofstream(own) << "[Settings]\n";
  // 0644 differs from the 0600 that the installation sets, so finding it again at the end proves
  // that the mode was put back.
  fs::permissions(own, fs::perms(0644), fs::perm_options::replace);
  settingsFiles_ = {{own.string(), fs::perms::owner_read | fs::perms::owner_write}};
  std::vector<std::string> steps;
  prepareSettings_ = [&](Terminal&) -> std::optional<std::string> {
    steps.push_back("key");
    return std::nullopt;
  };
  undoSettings_ = [&]() -> std::optional<std::string> {
    steps.push_back("key back");
    return std::nullopt;
  };
  // Enabling comes after the user, the files, the unit and the reload, so all of these have been
  // done and must be undone.
  system_.Failing["systemctl enable Selfdesk.service"] = "Failed to enable unit: Access denied";
  EXPECT_EQ(Run({"/INSTALL", "/START"}).ExitCode, 1);
  EXPECT_EQ(terminal_.Messages,
            std::vector<std::string>{"E: Der Dienst konnte nicht installiert werden: Failed to enable unit: Access "
                                     "denied; alle Schritte davor wurden zurückgenommen"});
  EXPECT_EQ(steps, (std::vector<std::string>{"key", "key back"}));
  EXPECT_FALSE(fs::exists(Unit()));
  EXPECT_FALSE(fs::exists(root_ / "data"));  // made by the installation, so removed
  EXPECT_FALSE(system_.UserExists);
  EXPECT_EQ(fs::status(own).permissions(), fs::perms(0644));
  // The test made these files, so their former owner is the user and group of this process,
  // written as numbers such as 1000:1000.
  const std::string me = std::to_string(::getuid()) + ":" + std::to_string(::getgid());
  EXPECT_TRUE(system_.Ran("chown -- " + me + " " + own.string()));
  // Last first: the unit and its reload, the file, the user.
  const auto at = [this](const std::string& command) {
    return std::find(system_.Calls.begin(), system_.Calls.end(), command) - system_.Calls.begin();
  };
  // The files go back to their former owner while the service user still exists; in the other
  // order they would for a time belong to an ID without a name.
  EXPECT_LT(at("chown -- " + me + " " + own.string()), at("userdel kalvex"));
  EXPECT_FALSE(host_->Installed());
  EXPECT_FALSE(system_.RanStartingWith("systemctl start"));

  // A folder that was there keeps itself and gets its owner back; an undo
  // that fails is named with its reason.
  fs::create_directories(root_ / "data");
  // The data folder was made by the test this time, so the installation finds it and must not
  // remove it.
  system_ = FakeSystem(root_ / "units");
  terminal_ = ScriptedTerminal();
  system_.Failing["systemctl daemon-reload"] = "Access denied";
  system_.Failing["userdel kalvex"] = "userdel: user kalvex is currently used by process 4711";
  EXPECT_EQ(Run({"/INSTALL"}).ExitCode, 1);
  // Only the step that could not be undone is named, with the reason in brackets. The others were
  // taken back despite this failure.
  EXPECT_EQ(terminal_.Messages,
            std::vector<std::string>{"E: Der Dienst konnte nicht installiert werden: Access denied; nicht "
                                     "zurückgenommen: Benutzer kalvex angelegt (userdel: user kalvex is currently "
                                     "used by process 4711)"});
  EXPECT_TRUE(fs::is_directory(root_ / "data"));
  // The folder gets its owner back with all its content, as the installation had changed it with
  // -R.
  EXPECT_TRUE(system_.Ran("chown -R -- " + me + " " + (root_ / "data").string()));
  EXPECT_FALSE(fs::exists(Unit()));
}

// The unit runs the service with the folder the installation prepared, and
// the installation says which folder that is.
TEST_F(ServiceHost, InstallNamesTheFolderTheServiceReads) {
  // home_ goes into the unit as KALVEX_HOME, while settingsFolder_ is what the message names. They
  // are separate settings, so a test has to set both.
  home_ = "/srv/kalvex";
  settingsFolder_ = "/srv/kalvex";
  EXPECT_EQ(Run({"/INSTALL", "/NOSTART"}).ExitCode, 0);
  const std::vector<std::string> lines = Lines(ReadFile(Unit()));
  // The quotation marks enclose the whole assignment, name and value, as systemd expects it.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Environment=\"KALVEX_HOME=/srv/kalvex\""), lines.end());
  EXPECT_EQ(terminal_.Messages, std::vector<std::string>{"I: Der Dienst liest seine Einstellungen aus /srv/kalvex"});
}

// systemd starts the service in "/": a KALVEX_HOME relative to where
// /INSTALL ran goes into the unit, and into the answer, as an absolute path.
TEST_F(ServiceHost, ARelativeHomeIsWrittenAbsolute) {
  // With /work as the current folder, both "var/" here and "./var" below become /work/var: the
  // final slash and the leading "./" disappear.
  home_ = "var/";
  settingsFolder_ = "./var";
  EXPECT_EQ(Run({"/INSTALL", "/NOSTART"}).ExitCode, 0);
  const std::string absolute = (fs::current_path() / "var").string();
  const std::vector<std::string> lines = Lines(ReadFile(Unit()));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Environment=\"KALVEX_HOME=" + absolute + "\""), lines.end())
      << ReadFile(Unit());
  EXPECT_EQ(terminal_.Messages,
            std::vector<std::string>{"I: Der Dienst liest seine Einstellungen aus " + absolute});
}

TEST_F(ServiceHost, StartTellsWhetherTheServiceExistsAndSwallowsAFailedStart) {
  HostOutcome outcome = Run({"/START"});
  EXPECT_TRUE(outcome.Ended);
  EXPECT_EQ(outcome.ExitCode, 1);
  // A missing service is told as information, not as an error, but the exit code is still 1.
  EXPECT_EQ(terminal_.Messages, std::vector<std::string>{"I: Der Dienst existiert nicht."});
  EXPECT_FALSE(system_.RanStartingWith("systemctl start"));

  WriteUnit();
  terminal_ = ScriptedTerminal();
  outcome = Run({"-Start"});
  EXPECT_EQ(outcome.ExitCode, 0);
  EXPECT_EQ(terminal_.Messages, std::vector<std::string>{"I: Der Dienst wurde gestartet."});
  EXPECT_TRUE(system_.ActiveUnits.count("Selfdesk.service"));

  // Empties the fake's list, so that the service counts as stopped before the next start.
  system_.ActiveUnits.clear();
  terminal_ = ScriptedTerminal();
  // /SILENT drops the message of success and nothing else; the start is made all the same.
  EXPECT_EQ(Run({"/START", "/SILENT"}).ExitCode, 0);
  EXPECT_TRUE(terminal_.Messages.empty());

  // A failing start ends the program without a message; only the exit code tells.
  system_.ActiveUnits.clear();
  system_.Failing["systemctl start Selfdesk.service"] = "Job failed.";
  terminal_ = ScriptedTerminal();
  outcome = Run({"/START"});
  EXPECT_TRUE(outcome.Ended);
  EXPECT_EQ(outcome.ExitCode, 1);
  EXPECT_TRUE(terminal_.Messages.empty());
}

TEST_F(ServiceHost, StopReportsTheStopWhetherOrNotTheServiceRan) {
  // No such service: answered as /START answers, also with /SILENT.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/STOP"}, std::vector<std::string>{"/STOP", "/SILENT"}}) {
    const HostOutcome outcome = Run(arguments);
    EXPECT_TRUE(outcome.Ended);
    EXPECT_EQ(outcome.ExitCode, 1);
    EXPECT_EQ(terminal_.Messages, std::vector<std::string>{"I: Der Dienst existiert nicht."});
    EXPECT_FALSE(system_.RanStartingWith("systemctl stop"));
    // The messages of the first pass must go, because the second compares the whole list.
    terminal_ = ScriptedTerminal();
  }

  WriteUnit();
  system_.ActiveUnits.insert("Selfdesk.service");
  EXPECT_EQ(Run({"/STOP"}).ExitCode, 0);
  EXPECT_TRUE(system_.ActiveUnits.empty());
  EXPECT_EQ(terminal_.Messages, std::vector<std::string>{"I: Der Dienst wurde angehalten."});

  terminal_ = ScriptedTerminal();
  // Stopping is repeatable: a service that is installed but not running gives the same message and
  // the same exit code 0.
  EXPECT_EQ(Run({"/STOP"}).ExitCode, 0);  // already stopped
  EXPECT_EQ(terminal_.Messages, std::vector<std::string>{"I: Der Dienst wurde angehalten."});

  terminal_ = ScriptedTerminal();
  const HostOutcome outcome = Run({"/STOP", "/SILENT"});
  EXPECT_TRUE(outcome.Ended);
  EXPECT_EQ(outcome.ExitCode, 0);
  EXPECT_TRUE(terminal_.Messages.empty());
}

// Reporting "angehalten" for a service that still runs would report a failure as success.
TEST_F(ServiceHost, AStopRefusedWhileTheServiceRunsIsAnError) {
  WriteUnit();
  system_.ActiveUnits.insert("Selfdesk.service");
  system_.Failing["systemctl stop Selfdesk.service"] =
      "Failed to stop Selfdesk.service: Access denied";
  // /SILENT does not hold back an error; it silences only the report of success.
  const HostOutcome outcome = Run({"/STOP", "/SILENT"});
  EXPECT_EQ(outcome.ExitCode, 1);
  EXPECT_EQ(terminal_.Messages,
            std::vector<std::string>{
                "E: Der Dienst konnte nicht angehalten werden: Failed to stop Selfdesk.service: Access denied"});
}

TEST_F(ServiceHost, UninstallStopsARunningServiceAsAnsweredThenRemovesIt) {
  // The service runs in all rows. Answering "n" leaves it running but still removes its unit.
  // /SILENT stops it without a question, unlike at the installation, where /SILENT means that it
  // is not started.
  struct Case {
    std::vector<std::string> arguments;
    std::deque<std::string> answers;
    bool interactive;
    bool asked;
    bool stopped;
  };
  const std::vector<Case> cases = {
      {{"/UNINSTALL"}, {"j"}, true, true, true},
      {{"/UNINSTALL"}, {"n"}, true, true, false},
      {{"/UNINSTALL"}, {}, false, false, false},  // no terminal: No
      {{"/UNINSTALL", "/SILENT"}, {}, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.size());
    // The case before has removed the unit, so it is written anew.
    WriteUnit();
    system_ = FakeSystem(root_ / "units");
    system_.ActiveUnits.insert("Selfdesk.service");
    system_.EnabledUnits.insert("Selfdesk.service");
    terminal_ = ScriptedTerminal();
    terminal_.Answers = c.answers;
    terminal_.Interactive = c.interactive;
    const HostOutcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.ExitCode, 0);
    EXPECT_EQ(terminal_.Prompts.empty(), !c.asked);
    if (c.asked) {
      EXPECT_EQ(terminal_.Prompts.front(), "Der Dienst läuft. Wollen Sie ihn jetzt anhalten? (j/n) ");
    }
    EXPECT_EQ(system_.ActiveUnits.empty(), c.stopped);
    EXPECT_FALSE(fs::exists(Unit()));
    EXPECT_TRUE(system_.EnabledUnits.empty());
    // The reload has to come last: systemd forgets the unit only when it reads its folders after
    // the file has gone.
    EXPECT_EQ(system_.Calls.back(), "systemctl daemon-reload");
  }
}

// The removal succeeds when the unit is gone. Without systemd running it
// skips the stop and the reload and says so; a reload that fails after the
// unit went is told, not a failure. The user stays, and it says why.
TEST_F(ServiceHost, UninstallAnswersWhatItDid) {
  // Both successful removals below end with this line, because the data folder still belongs to
  // the user.
  const std::string kept = "I: Der Dienstbenutzer kalvex bleibt bestehen: ihm gehören die Daten in " +
                           (root_ / "data").string() + "; wer sie nicht mehr braucht, entfernt ihn mit \"userdel kalvex\"";
  WriteUnit();
  fs::create_directories(root_ / "units" / "multi-user.target.wants");
  // The link that "systemctl enable" would make. Without systemd nobody else removes it, so the
  // host has to do it.
  fs::create_symlink(Unit(), root_ / "units" / "multi-user.target.wants" / "Selfdesk.service");
  systemdRunning_ = false;
  system_.Failing["systemctl is-active --quiet Selfdesk.service"] = "System has not been booted with systemd";
  EXPECT_EQ(Run({"/UNINSTALL", "/SILENT"}).ExitCode, 0);
  EXPECT_FALSE(fs::exists(Unit()));
  // symlink_status looks at the link itself. Following it would find the unit gone and report "not
  // there" even if the link had been left behind.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "units" / "multi-user.target.wants" / "Selfdesk.service")));
  EXPECT_FALSE(system_.RanStartingWith("systemctl disable"));
  EXPECT_FALSE(system_.RanStartingWith("systemctl daemon-reload"));
  EXPECT_EQ(terminal_.Messages,
            (std::vector<std::string>{"I: systemd läuft nicht: Anhalten und Neuladen der Dienste übersprungen, die "
                                      "Unit-Datei wird entfernt",
                                      kept}));

  WriteUnit();
  systemdRunning_ = true;
  system_ = FakeSystem(root_ / "units");
  terminal_ = ScriptedTerminal();
  // The unit has already been removed when the reload fails, so the exit code stays 0 and the
  // message carries the reason.
  system_.Failing["systemctl daemon-reload"] = "Access denied";
  EXPECT_EQ(Run({"/UNINSTALL", "/SILENT"}).ExitCode, 0);
  EXPECT_FALSE(fs::exists(Unit()));
  EXPECT_EQ(terminal_.Messages,
            (std::vector<std::string>{
                "I: Der Dienst wurde deinstalliert; systemd konnte nicht neu geladen werden: Access denied", kept}));

  // Without root's rights nothing is touched.
  WriteUnit();
  administrator_ = false;
  system_ = FakeSystem(root_ / "units");
  terminal_ = ScriptedTerminal();
  // The rights are checked before the first change, so the unit is still there.
  EXPECT_EQ(Run({"/UNINSTALL", "/SILENT"}).ExitCode, 1);
  EXPECT_TRUE(fs::exists(Unit()));
  EXPECT_FALSE(system_.RanStartingWith("systemctl disable"));
}

TEST_F(ServiceHost, UninstallOfAServiceNotInstalledSaysSo) {
  const HostOutcome outcome = Run({"/UNINSTALL", "/SILENT"});
  // Exit code 1 and the message come even with /SILENT, as they do for /STOP.
  EXPECT_EQ(outcome.ExitCode, 1);
  EXPECT_EQ(terminal_.Messages, std::vector<std::string>{"I: Der Dienst existiert nicht."});
  EXPECT_FALSE(system_.RanStartingWith("systemctl disable"));
}

TEST_F(ServiceHost, ServiceAndDisplayNameComeFromTheirSwitchesWhenNotEmpty) {
  // A switch with nothing after its colon counts as not given, so both default names stay.
  EXPECT_EQ(Run({"/SERVICENAME:", "/DISPLAYNAME:", "/INSTALL", "/NOSTART"}).ExitCode, 0);
  EXPECT_EQ(host_->ServiceName(), "Selfdesk");
  EXPECT_TRUE(fs::exists(Unit()));

  // Two service names are given, in different spellings; the first one is taken, so no unit
  // "Other" appears.
  EXPECT_EQ(Run({"/INSTALL", "/NOSTART", "-servicename:Selfdesk-2", "/ServiceName:Other",
                 "/DisplayName:Kalvex ESS Server 100% (Halle 2)"})
                .ExitCode,
            0);
  const std::string unit = ReadFile(Unit("Selfdesk-2"));
  EXPECT_NE(unit.find("ExecStart=\"/opt/kalvex/bin/selfdesk\" /ServiceName:Selfdesk-2\n"), std::string::npos);
  // systemd would expand "%" in a description; doubled it stays itself.
  EXPECT_NE(unit.find("Description=Kalvex ESS Server 100%% (Halle 2)\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(Unit("Other")));
}

TEST_F(ServiceHost, AnUnsafeNameEndsWithAMessageAndExitCodeTwoBeforeAnythingIsTouched) {
  // Each row breaks one rule. A slash would lead out of the unit folder, and a leading dash would
  // read as an option to systemctl. 248 letters and the 8 of ".service" make 256, one more than a
  // file name may have. A line break in the display name would begin a new line in the unit, and a
  // backslash at its end would join the next line to it. The byte FF cannot occur in UTF-8.
  const std::vector<std::vector<std::string>> unsafe = {
      {"/INSTALL", "/SERVICENAME:../../etc/passwd"},
      {"/INSTALL", "/SERVICENAME:a/b"},
      {"/INSTALL", "/SERVICENAME:-H"},
      {"/INSTALL", "/SERVICENAME:.hidden"},
      {"/INSTALL", "/SERVICENAME:Self desk"},
      {"/INSTALL", "/SERVICENAME:x@y"},
      {"/INSTALL", "/SERVICENAME:" + std::string(248, 'a')},
      {"/UNINSTALL", "/SERVICENAME:../units/x"},
      {"/START", "/SERVICENAME:$(id)"},
      {"/INSTALL", "/DISPLAYNAME:Kalvex\nExecStartPre=/bin/sh -c id"},
      {"/INSTALL", "/DISPLAYNAME:Kalvex\rUser=root"},
      {"/INSTALL", "/DISPLAYNAME:Kalvex\\"},
      {"/INSTALL", "/DISPLAYNAME:Kalvex \xC2\x85"},  // NEL, a C1 control character
      {"/INSTALL", "/DISPLAYNAME:Kalvex \xFF"},
  };
  for (const auto& arguments : unsafe) {
    SCOPED_TRACE(arguments[1]);
    terminal_ = ScriptedTerminal();
    const HostOutcome outcome = Run(arguments);
    EXPECT_TRUE(outcome.Ended);
    EXPECT_EQ(outcome.ExitCode, 2);
    // Stops the test if there is no message, since the next check reads the first one.
    ASSERT_EQ(terminal_.Messages.size(), 1u);
    // The second argument holds the faulty switch in each row, and its beginning decides which of
    // the two messages is due.
    EXPECT_TRUE(terminal_.Messages[0].starts_with(arguments[1].starts_with("/SERVICE")
                                                      ? "E: Ungültiger Dienstname: "
                                                      : "E: Ungültiger Anzeigename: "));
  }
  // Checked once for all rows, as neither the fake system nor the folder is reset in between.
  EXPECT_TRUE(system_.Calls.empty());
  EXPECT_TRUE(fs::is_empty(root_ / "units"));

  // Names that are fine: letters, digits, ":", "_", ".", "-" inside; any printable UTF-8.
  EXPECT_EQ(Run({"/INSTALL", "/NOSTART", "/SERVICENAME:Self_desk.2:a-b",
                 "/DISPLAYNAME:Zeiterfassung Süd \"ESS\" \\ 2"})
                .ExitCode,
            0);
  EXPECT_TRUE(fs::exists(Unit("Self_desk.2:a-b")));
}

// The host appends to the file, so the lines of several runs add up: 5 from the installation, 5
// from the removal and 8 from the service run make the 18 compared below.
TEST_F(ServiceHost, LogfileCollectsTheHostsAndTheServicesLines) {
  const fs::path log = root_ / "host.log";
  EXPECT_EQ(Run({"/INSTALL", "/NOSTART", "/LOGFILE:" + log.string()}).ExitCode, 0);
  EXPECT_TRUE(host_->LoggingOn());
  EXPECT_EQ(Lines(ReadFile(log)),
            (std::vector<std::string>{"CheckService", "init service", "check cmdline", "Install service",
                                      "run service"}));

  WriteUnit();
  EXPECT_EQ(Run({"/UNINSTALL", "/SILENT", "-logfile:" + log.string()}).ExitCode, 0);
  // From here on a start without a command is a service run, which adds "check for system" and the
  // lines from "Start service" to "Stopped".
  environment_["KALVEX_SERVICE"] = "x";
  UseRecordingHooks();
  EXPECT_EQ(Run({"/LOGFILE:" + log.string()}).ExitCode, 0);
  EXPECT_EQ(Lines(ReadFile(log)),
            (std::vector<std::string>{"CheckService", "init service", "check cmdline", "Install service",
                                      "run service",  // the installation
                                      "CheckService", "init service", "check cmdline", "un-Install service",
                                      "run service",  // the removal
                                      "CheckService", "check for system", "init service", "check cmdline",
                                      "run service", "Start service", "started", "Stopped"}));
  // The host's lines go to the trace output as well, the running service's only to the file.
  EXPECT_EQ(std::count(traces_.begin(), traces_.end(), "CheckService"), 3);
  EXPECT_EQ(std::count(traces_.begin(), traces_.end(), "Start service"), 0);

  // Without LOGFILE (or with an empty value) no file is written.
  fs::remove(log);
  // Takes KALVEX_SERVICE away, so the last run below is a desktop start and stops after its first
  // line.
  environment_.clear();
  EXPECT_TRUE(Run({"/LOGFILE:", "/INSTALL", "/NOSTART"}).Ended);
  EXPECT_FALSE(host_->LoggingOn());
  EXPECT_FALSE(fs::exists(log));
  EXPECT_FALSE(Run({"/LOGFILE:" + log.string()}).Ended);
  EXPECT_EQ(Lines(ReadFile(log)), std::vector<std::string>{"CheckService"});  // a desktop start
}

TEST_F(ServiceHost, DebugWaitsFifteenSecondsBeforeTheMainWindowIsMade) {
  environment_["KALVEX_SERVICE"] = "x";
  UseRecordingHooks();
  EXPECT_EQ(Run({"/DEBUG"}).ExitCode, 0);
  // The wait comes before the first hook, which gives time to attach a debugger before any of the
  // service's own code runs.
  EXPECT_EQ(events_, (std::vector<std::string>{"sleep 15000", "create", "loop", "stop"}));
  // Clears the record, so that front() below belongs to the run without the switch.
  events_.clear();
  EXPECT_EQ(Run({}).ExitCode, 0);
  EXPECT_EQ(events_.front(), "create");
}

TEST_F(ServiceHost, TheServiceEndsWithItsLoopsCodeAndLogsAnExceptionOfTheLoop) {
  environment_["KALVEX_SERVICE"] = "x";
  const fs::path log = root_ / "host.log";
  UseRecordingHooks();
  // The number that the loop returns becomes the exit code of the program without change.
  hooks_.RunMainLoop = [] { return 3; };  // e.g. the start timer found the INI implausible
  EXPECT_EQ(Run({"/LOGFILE:" + log.string()}).ExitCode, 3);
  // The exception does not leave Run: its text goes to the log and the exit code becomes 1.
  hooks_.RunMainLoop = []() -> int { throw std::runtime_error("Datenbank weg"); };
  EXPECT_EQ(Run({"/LOGFILE:" + log.string()}).ExitCode, 1);
  const auto lines = Lines(ReadFile(log));
  // Both runs write to the same file, so only the last three lines are compared. "Stopped" follows
  // the exception's text, which shows that the run is brought to its end after a failure too.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"started", "Datenbank weg", "Stopped"}));
}

// The unit must run this very program, whatever folder it was called from.
TEST(SystemServiceHostSetup, NamesThisProgramAndTheSystemsFolders) {
  const ServiceHostSetup setup = SystemServiceHostSetup("/var/lib/Kalvex");
  EXPECT_TRUE(fs::path(setup.ExecutablePath).is_absolute());
  // /proc/self/exe is a link to the running program, so the files are compared, not the texts of
  // the paths.
  EXPECT_TRUE(fs::equivalent(setup.ExecutablePath, "/proc/self/exe"));
  EXPECT_EQ(setup.UnitFolder, "/etc/systemd/system");
  EXPECT_EQ(setup.Systemctl, "systemctl");
  EXPECT_EQ(setup.DataFolder, "/var/lib/Kalvex");
  // The real setup brings its own runner and console; the fixture above replaces both with fakes.
  EXPECT_NE(setup.Runner, nullptr);
  EXPECT_NE(setup.Console, nullptr);
}

}  // namespace
}  // namespace kalvex
