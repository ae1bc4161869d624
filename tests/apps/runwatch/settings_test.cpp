// Runwatch's settings file, command-line switch, caption and status texts,
// style colours, the page jobs' small rules and the cycle timer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <filesystem>
#include <fstream>

#include "apps/runwatch/cycle_timer.h"
#include "apps/runwatch/jm_settings.h"
#include "apps/runwatch/job_views.h"
#include "apps/runwatch/status_texts.h"
#include "apps/runwatch/style_colors.h"
#include "common/base/program_profile.h"
#include "common/base/startvalues.h"
#include "platform/trace.h"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;
using namespace runwatch;

// Exercises the small Runwatch pieces that need neither a main window nor a database: settings,
// switch, texts, colours, page rules and timer. The settings tests share a fixture that points the
// global StartValues.IniDir at a temporary folder and collects trace lines; each writes an INI or
// leaves it out, calls ReadFromIni and compares fields and traces. The other tests call plain
// functions with tables of cases. The timer test alone needs the Qt event loop, which it pumps
// itself.
class JMSettingsTest : public ::testing::Test {
 protected:
  // The old IniDir is saved before it is overwritten. The process id in the folder name keeps test
  // processes running side by side out of each other's files.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kalvex_jm_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    savedIniDir_ = StartValues.IniDir;
    StartValues.IniDir = dir_.string();
    Profile = RunwatchProfile();
    SetTraceSink([this](std::string_view line) { traces_.emplace_back(line); });
  }
  // The sink goes first: its lambda holds this, and a trace after the fixture's end would write
  // into a destroyed vector.
  void TearDown() override {
    SetTraceSink(nullptr);
    StartValues.IniDir = savedIniDir_;
    fs::remove_all(dir_);
  }
  // The stream is a temporary, so it is flushed and closed at the end of the statement, before a
  // test reads the file.
  void Write(const std::string& text) { std::ofstream(dir_ / "Runwatch_V4.INI") << text; }

  fs::path dir_;
  std::string savedIniDir_;
  std::vector<std::string> traces_;
};

TEST_F(JMSettingsTest, ClearedValuesDifferFromTheDefaultsOfAMissingFile) {
  tJMSettings s;
  EXPECT_FALSE(s.RunCalc);
  EXPECT_EQ(s.Cycle, 0);
  EXPECT_EQ(s.StartPage, 0);
  // Dates count in days, so + 0.5 is noon of 1 January 2000.
  EXPECT_DOUBLE_EQ(s.DebugStart, EncodeDate(2000, 1, 1) + 0.5);

  // Without a file DebugStart becomes the current time, so it is checked against a moment taken
  // before the read. The second of slack admits a value without fractions of a second.
  const TDateTime before = Now();
  s.ReadFromIni("Settings");
  EXPECT_TRUE(s.RunCalc);
  EXPECT_FALSE(s.RunShow);
  EXPECT_EQ(s.Cycle, 3);
  EXPECT_FALSE(s.Expand);
  EXPECT_EQ(s.StartPage, 2);
  EXPECT_EQ(s.CalcRange, 2);
  EXPECT_EQ(s.ShowRange, 3);
  EXPECT_FALSE(s.DebugMode);
  EXPECT_GE(s.DebugStart, before - kOneSecond);
  ASSERT_EQ(traces_.size(), 2u);
  EXPECT_EQ(traces_[0], "Kalvex Vizuzedora liest Vizuzedora-Voreinstellungen aus " + (dir_ / "Runwatch_V4.INI").string() +
                            ", Abschnitt Settings");
  EXPECT_EQ(traces_[1], "JM-Berechnung ist aktiv");
  EXPECT_FALSE(fs::exists(dir_ / "Runwatch_V4.INI"));  // never written
}

TEST_F(JMSettingsTest, ReadsEveryKeyOfItsSection) {
  // Every value differs from the default of a missing file, so a key that is not read shows up.
  // Cycle=99 in the second section would replace the 7 if sections were mixed.
  Write("[Settings]\nRunCalc=0\nRunShow=1\nCycle=7\nExpand=1\nStartPage=3\nCalcRange=5\nShowRange=9\n"
        "DebugMode=1\nDebugStart=24.12.2026 18:30:00\n[Andere]\nCycle=99\n");
  tJMSettings s;
  s.ReadFromIni("Settings");
  EXPECT_FALSE(s.RunCalc);
  EXPECT_TRUE(s.RunShow);
  EXPECT_EQ(s.Cycle, 7);
  EXPECT_TRUE(s.Expand);
  EXPECT_EQ(s.StartPage, 3);
  EXPECT_EQ(s.CalcRange, 5);
  EXPECT_EQ(s.ShowRange, 9);
  EXPECT_TRUE(s.DebugMode);
  // 18:30 is 18.5 hours, hence 18.5 / 24 of a day.
  EXPECT_DOUBLE_EQ(s.DebugStart, EncodeDate(2026, 12, 24) + 18.5 / 24);
  EXPECT_EQ(traces_.back(), "JM-Berechnung ist inaktiv");
}

TEST_F(JMSettingsTest, AnUnreadableFileStillWritesBothTraceLines) {
  fs::create_directories(dir_ / "Runwatch_V4.INI");  // a folder cannot be read as a file
  tJMSettings s;
  s.ReadFromIni("Settings");
  // Only the first and last lines are fixed; other traces may stand between them.
  ASSERT_GE(traces_.size(), 2u);
  EXPECT_NE(traces_.front().find("liest Vizuzedora-Voreinstellungen"), std::string::npos);
  EXPECT_EQ(traces_.back(), "JM-Berechnung ist inaktiv");
}

TEST(CommandLineSwitch, CountsInAnyCaseAndOnlyThesTwoWords) {
  struct Case {
    const char* parameter;
    bool runCalc, runShow;
  };
  for (const Case& c : {Case{"/SLAVE", false, true}, Case{"/slave", false, true}, Case{"/Master", true, false},
                        Case{"/MASTER", true, false}, Case{"SLAVE", true, false}, Case{"", true, false}}) {
    // Each case starts with calculation on and display off. "/SLAVE" swaps both, while "SLAVE"
    // without the slash and the empty text leave them as they are.
    tJMSettings s;
    s.RunCalc = true;
    s.RunShow = false;
    ApplyCommandLineSwitch(s, c.parameter);
    EXPECT_EQ(s.RunCalc, c.runCalc) << c.parameter;
    EXPECT_EQ(s.RunShow, c.runShow) << c.parameter;
  }
}

TEST(StatusTexts, CaptionDatePanelAndServerPanel) {
  EXPECT_EQ(CaptionText("Kalvex Vizuzedora", true, true, true), "Kalvex Vizuzedora (läuft)");
  EXPECT_EQ(CaptionText("Kalvex Vizuzedora", false, false, false),
            "Kalvex Vizuzedora (angehalten) [ohne Neuberechnung] [ohne Anzeige]");
  EXPECT_EQ(CaptionText("T", true, true, false), "T (läuft) [ohne Anzeige]");

  // Calendar weeks follow ISO 8601 and may belong to the neighbouring year: 1 January 2027 is a
  // Friday in week 53 of 2026, 31 December 2024 a Tuesday in week 1 of 2025.
  EXPECT_EQ(DatePanelText(tObDate(1, 1, 2027)), "Freitag, 1. Januar 2027, KW 53");
  EXPECT_EQ(DatePanelText(tObDate(31, 12, 2024)), "Dienstag, 31. Dezember 2024, KW 1");

  BaseIniSettings ini;
  ini.Embedded = true;
  EXPECT_EQ(ServerPanelText(ini), "Einzelplatz");
  ini.Embedded = false;
  ini.ConnectStr = "db.example";
  EXPECT_EQ(ServerPanelText(ini), "Server: db.example");
  ini.Local = true;
  ini.ConnectStr = "/srv/pgsocket";
  EXPECT_EQ(ServerPanelText(ini), "Server: /srv/pgsocket <lokal>");
}

TEST(StyleColors, UserThenSettingThenDefault) {
  struct Case {
    std::int64_t user, setting, def, color, textColor;
  };
  // SetStyleColor gives way at <= 0, SetStyleTextColor below 1: the same for integers.
  for (const Case& c : {Case{255, 65280, 1, 255, 255}, Case{0, 65280, 1, 65280, 65280}, Case{-5, 0, 7, 7, 7},
                        Case{0, -1, 16711680, 16711680, 16711680}}) {
    // In the third case user -5 and setting 0 both give way, leaving the default 7. The functions
    // return the stored number, while the style receives the converted colour.
    desktop::CellStyle style;
    EXPECT_EQ(SetStyleColor(c.user, c.setting, c.def, style), c.color);
    EXPECT_EQ(style.color, desktop::ColorFromStoredValue(c.color));
    EXPECT_EQ(SetStyleTextColor(c.user, c.setting, c.def, style), c.textColor);
    EXPECT_EQ(style.textColor, desktop::ColorFromStoredValue(c.textColor));
  }
}

TEST(PageRules, PercentagesOrdersAndStateTexts) {
  // A plan of zero or less gives 0 instead of a division; above the plan the result is not capped.
  EXPECT_DOUBLE_EQ(CalcProzent(5, 0), 0);
  EXPECT_DOUBLE_EQ(CalcProzent(5, -2), 0);
  EXPECT_DOUBLE_EQ(CalcProzent(150, 100), 150);
  // The state is matched as a whole, not bit by bit: 65537 (65536 + 1) has its own place, but 3 (1
  // + 2) has none and gets 255, behind all others.
  const std::pair<std::int32_t, std::int32_t> mitOrders[] = {{1, 1}, {65537, 2}, {4, 3}, {2, 4}, {512, 5}, {8, 6},
                                                             {16, 7}, {32, 8}, {64, 9}, {128, 10}, {256, 11}, {3, 255}};
  for (const auto& [state, order] : mitOrders) EXPECT_EQ(GetMitStatusOrder(state), order) << state;
  EXPECT_EQ(GetRessStatusOrder(1), 1);
  EXPECT_EQ(GetRessStatusOrder(3), 2);
  EXPECT_EQ(GetRessStatusOrder(2), 3);
  EXPECT_EQ(GetRessStatusOrder(0), 255);

  EXPECT_EQ(MitStatusText(65537, {"A-100", "B-200"}, ""), "Anwesend, bearbeitet Auftrag A-100,  B-200, ");
  EXPECT_EQ(MitStatusText(8, {}, "06.01.2027"), "Urlaub bis 06.01.2027");

  // A range of 0 still reaches one day back, here to the leap day; 2 reaches two days back.
  const tObDateRange r = JobRange(tObDate(1, 3, 2024), 0);
  EXPECT_EQ(r.From, tObDate(29, 2, 2024));
  EXPECT_EQ(JobRange(tObDate(1, 3, 2024), 2).From, tObDate(28, 2, 2024));
  TDateTime von = 0, bis = 0;
  // The window ends in the last millisecond of the given day and starts exactly three days
  // earlier, on 27 February at 23:59:59.999.
  ErgebnisWindow(tObDate(1, 3, 2024), 3, von, bis);
  EXPECT_DOUBLE_EQ(bis, EncodeDate(2024, 3, 1) + 1 - kOneMillisecond);
  EXPECT_DOUBLE_EQ(von, bis - 3);
}

TEST(CycleTimerTest, ZeroOrNegativeNeverFiresAndLongIntervalsAreCapped) {
  int fired = 0;
  CycleTimer timer([&] { ++fired; });
  for (std::int64_t ms : {0LL, -60000LL}) {
    timer.SetIntervalMs(ms);
    timer.SetOn(true);
    EXPECT_TRUE(timer.On());
    EXPECT_FALSE(timer.Firing());
  }
  // Qt timers fire only while events are processed, so 50 ms of pumping gives a wrongly started
  // timer its chance.
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 50) QApplication::processEvents();
  EXPECT_EQ(fired, 0);

  // 40000 minutes are 2,400,000,000 ms, above the int limit of 2,147,483,647. The cast comes
  // before the multiplication, which would overflow in int.
  timer.SetIntervalMs(static_cast<std::int64_t>(40000) * 60000);  // beyond 32 bits of milliseconds
  EXPECT_TRUE(timer.Firing());
  EXPECT_EQ(timer.QtInterval(), std::numeric_limits<int>::max());
  // The timer is still on, so the new interval must take effect without another SetOn.
  timer.SetIntervalMs(20);
  while (fired == 0 && clock.elapsed() < 2000) QApplication::processEvents();
  EXPECT_GE(fired, 1);
  timer.SetOn(false);
  EXPECT_FALSE(timer.Firing());
}

}  // namespace
}  // namespace kalvex::testing
