// Makes the pictures of docs/screenshots: the board over a realistic
// installation (40 employees in every presence state), its about box and the
// progress window of a schema pass. scripts/screenshots.sh runs it under a
// virtual X server; the folder to write to is the first argument.
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apps/desktop/about_box.h"
#include "apps/desktop/desktop_application.h"
#include "apps/desktop/message_boxes.h"
#include "apps/desktop/rebuild_progress_window.h"
#include "apps/wallboard/wallboard_start.h"
#include "common/base/program_profile.h"
#include "connection/db_connect.h"
#include "connection/schema_pass.h"
#include "common/data/datamodules.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "tests/apps/qt_waits.h"
#include "tests/apps/screenshot_files.h"
#include "tests/apps/wallboard/board_fixture.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"

namespace {

using namespace kalvex;
namespace fs = std::filesystem;

using testing::ProcessEventsFor;
using testing::Save;

// The pass's window, photographed once it is well into the "PZE" part.
class PhotographedDisplay : public SchemaPassDisplay {
 public:
  // Every part starts counting at zero, so the picture depends on the progress within "PZE" and
  // not on the parts before it.
  void StartPart(const schema::SchemaPart& part, int tableCount) override {
    part_ = part.title;
    finished_ = 0;
    window_.StartPart(part.title, tableCount);
  }
  void ShowTaskProgress(const std::string& table, const schema::TaskStatus& status, bool& abort) override {
    window_.ShowTaskProgress(table, status, abort);
    // The order of the conditions matters: the counter only moves for finished tasks of "PZE".
    // Comparing with == takes the picture once, at the 18th; a part with fewer finished tasks
    // gives no picture.
    if (status.finished && part_ == "PZE" && ++finished_ == 18) {
      // Lets the window paint its latest state before it is saved.
      ProcessEventsFor(300);
      Save(window_, "rebuild_progress.png");
    }
  }

 private:
  desktop::RebuildProgressWindow window_;
  std::string part_;
  int finished_ = 0;
};

// Runs the schema pass of a connect over the fresh embedded databases.
void CreateDatabases(const std::string& localData) {
  fs::create_directories(localData);
  db::ConnectionParams p;
  p.folder = localData;
  // The folder is new, so opening the databases has to create them.
  p.createIfMissing = true;
  db::Session session(p);
  Profile = ProgramProfile{};
  Profile.ShowRebuildProgress = true;
  SetSchemaPassDisplayFactory([] { return std::make_unique<PhotographedDisplay>(); });
  RunSystemSchemaPass(session.OpenDatabase(kSysAlias), false);
  RunMainSchemaPass(session.OpenDatabase(kDataAlias), session.OpenDatabase(kAddonAlias), false);
  // Removed so that a later schema pass, such as one at the program's start, does not take the
  // picture again.
  SetSchemaPassDisplayFactory(nullptr);
}

// A person has no number here: Fill() derives it from the position in the list.
struct Person {
  const char* nachname;
  const char* vorname;
  // 'K' present, 'G' gone, '3' leave reason 3, 'U' vacation, 'S' sick,
  // 'D' business, 'P' private, 'W' service, 'E' parental, '-' nothing
  char state;
};

// The order is the numbering, from 1 for Albrecht to 40 for Weber. An entry added in the middle
// shifts the numbers of all that follow, and with them their booking times and absence dates.
const Person kPeople[] = {
    {"Albrecht", "Sabine", 'K'},   {"Bauer", "Thomas", 'K'},      {"Becker", "Anna", 'G'},
    {"Berger", "Michael", 'K'},    {"Brandt", "Julia", 'U'},      {"Braun", "Stefan", 'K'},
    {"Dietrich", "Katrin", '3'},   {"Engel", "Markus", 'K'},      {"Fischer", "Marie", 'S'},
    {"Frank", "Andreas", 'G'},     {"Fuchs", "Claudia", 'K'},     {"Graf", "Matthias", 'D'},
    {"Günther", "Petra", 'K'},     {"Haas", "Daniel", 'K'},       {"Hahn", "Sandra", 'U'},
    {"Hartmann", "Jürgen", 'G'},   {"Hoffmann", "Lea", 'E'},      {"Horn", "Tobias", 'K'},
    {"Jäger", "Nicole", '3'},      {"Kaiser", "Christian", 'K'},  {"Keller", "Monika", 'P'},
    {"Klein", "Noah", '-'},        {"Koch", "Felix", 'K'},        {"König", "Birgit", 'G'},
    {"Krause", "Sebastian", 'K'},  {"Krüger", "Heike", 'U'},      {"Lange", "Florian", 'K'},
    {"Lehmann", "Susanne", 'S'},   {"Lorenz", "Martin", 'W'},     {"Ludwig", "Anja", 'K'},
    {"Maier", "Ralf", '3'},        {"Meyer", "Sophie", 'U'},      {"Möller", "Jan", 'K'},
    {"Müller-Lüdenscheidt", "Karl-Heinz", 'G'},                   {"Peters", "Tanja", 'D'},
    {"Richter", "Uwe", 'K'},       {"Schäfer", "Melanie", 'P'},   {"Schmitt", "Oliver", 'S'},
    {"Schulz", "Ines", '-'},       {"Weber", "Jonas", 'K'},
};

// Writes the absence reasons first, then for each person the master record, the entry date and
// whatever rows the state needs. All dates are relative to today, so the board shows the same mix
// of states on any day.
void Fill(db::Database& data, const tObDate& today) {
  using testing::Insert;
  using testing::TimeValue;
  using testing::board::AddDays;
  using testing::board::DateOf;
  // Pairs of Nummer and Art. Absences point to neither but to the RecNo, which is 10 + Nummer:
  // sickness has Nummer 2 and Art 1, and is booked as 12.
  const std::pair<std::int32_t, std::int32_t> reasons[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}};
  const char* reasonNames[] = {"Urlaub", "Krankheit", "Dienstreise", "Privat", "Wehrübung", "Elternzeit"};
  for (const auto& [nummer, art] : reasons) {
    Insert(data, "tbl_stamm_fehlgr",
           {{"RecNo", 10 + nummer}, {"Nummer", nummer}, {"Bezeichnung", reasonNames[nummer - 1]}, {"Art", art}});
  }
  std::int32_t recNo = 0;
  for (const Person& p : kPeople) {
    ++recNo;
    Insert(data, "tbl_mit",
           {{"RecNo", recNo}, {"PersNr", std::to_string(1000 + recNo)}, {"Nachname", p.nachname},
            {"Vorname", p.vorname}});
    // Gives entry dates from 793 days ago for number 1 to 520 days ago for number 40, all before
    // the bookings.
    Insert(data, "tbl_mit_bzeiten", {{"MitID", recNo}, {"Eintritt", DateOf(AddDays(today, -800 + recNo * 7))}});
    // art takes either a letter's character code, as for 'K' and 'G', or a plain leave reason such
    // as 3.
    auto book = [&](int hour, int minute, int art) {
      Insert(data, "tbl_zeit_pze",
             {{"MitID", recNo}, {"Datum", DateOf(today)}, {"Zeit", TimeValue(hour, minute)}, {"Art", art}});
    };
    // from and to are day offsets from today. Each range used below includes today, otherwise the
    // absence would not show as the current state.
    auto absent = [&](std::int32_t reason, int from, int to) {
      Insert(data, "tbl_abwesenheit",
             {{"MitID", recNo}, {"Von", DateOf(AddDays(today, from))}, {"Bis", DateOf(AddDays(today, to))},
              {"Art", 10 + reason}});
    };
    switch (p.state) {
      // Spreads the arrivals between 6:00 and 8:59. Number 1 comes at 7:07, number 40 at 7:40,
      // since 280 % 60 is 40.
      case 'K': book(6 + recNo % 3, (recNo * 7) % 60, 'K'); break;
      // The departure falls between 14:30 and 14:49, always after the arrival; Becker, number 3,
      // leaves at 14:33.
      case 'G': book(6, 45, 'K'); book(14, 30 + recNo % 20, 'G'); break;
      case '3': book(7, 15, 'K'); book(10, 5, 3); break;
      // The end lies 4 to 9 days ahead; Brandt, number 5, is away until today + 9.
      case 'U': absent(1, -3, 4 + recNo % 6); break;
      case 'S': absent(2, -1, 1 + recNo % 3); break;
      case 'D': absent(3, 0, 2); break;
      case 'P': absent(4, 0, 0); break;
      case 'W': absent(5, -10, 11); break;
      case 'E': absent(6, -120, 240); break;
      // State '-' writes neither booking nor absence, which leaves a card without information.
      default: break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Aufruf: %s <Ordner der Bilder>\n", argv[0]);
    return 2;
  }
  testing::ScreenshotFolder() = fs::absolute(argv[1]).string();
  fs::create_directories(testing::ScreenshotFolder());
  // The process id keeps runs that overlap out of each other's folder.
  const fs::path home = fs::temp_directory_path() / ("kalvex_screens_" + std::to_string(::getpid()));
  fs::create_directories(home);
  // The folder also serves as XDG_RUNTIME_DIR, which by the XDG convention only its owner may
  // access.
  fs::permissions(home, fs::perms::owner_all, fs::perm_options::replace);
  // The temporary stream is closed at the end of the statement, so the settings are on disk before
  // the program reads them.
  std::ofstream(home / "KALVEXBASE.INI") << "[Database]\nEmbedded=1\n";
  ::setenv("KALVEX_HOME", home.c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);

  // Created after the two variables are set, so that the application sees the temporary folder
  // from its start.
  desktop::DesktopApplication app(argc, argv);
  // Lives outside the block below because the message hook keeps a reference to it and stays
  // installed during the disconnect.
  int exitCode = 0;
  {
    desktop::GuiEssentials styles;
    CreateDatabases((home / "LocalData").string());
    tObDate today;
    today.SetToday();
    {
      // This block closes the filling session before the program opens the same databases.
      db::ConnectionParams p;
      p.folder = (home / "LocalData").string();
      db::Session session(p);
      Fill(session.OpenDatabase(kDataAlias), today);
    }
    // The program itself from here: a message would only stop the pictures.
    desktop::SetMessageBoxHook([&exitCode](const desktop::MessageRequest& r) {
      std::fprintf(stderr, "%s\n", r.text.c_str());
      exitCode = 1;
      return desktop::MessageAnswer::Ok;
    });
    wallboard::WallboardStart start = wallboard::StartWallboard(false);
    if (!start.run) return 1;
    start.window->resize(1180, 640);
    // Waits for an idle reader and at least one card, but no longer than 10 s.
    QElapsedTimer clock;
    clock.start();
    while ((start.window->Busy() || start.window->Model().rowCount() == 0) && clock.elapsed() < 10000) ProcessEventsFor(20);
    ProcessEventsFor(300);
    Save(*start.window, "wallboard.png");

    desktop::AboutBox about(desktop::AboutVariant::Wallboard);
    about.show();
    ProcessEventsFor(300);
    Save(about, "about.png");
    about.close();
    // The window goes before the styles and before the databases it reads from.
    start.window.reset();
  }
  // Connections close first, then the data modules go, and the folder with the database files is
  // deleted last.
  DisconnectDatabases();
  DestroyDataModules();
  fs::remove_all(home);
  // Any message box turns this into 1, even if the pictures were written.
  return exitCode;
}
