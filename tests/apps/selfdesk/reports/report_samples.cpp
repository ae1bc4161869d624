// Makes the sample reports of docs/reports from the sample month
// (sample_month.h) in a fresh embedded database; the script adds the first
// pages as PNG. Run by scripts/report_samples.sh.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "model/tree/selection.h"
#include "platform/db/main_database.h"
#include "platform/db/session.h"
#include "tests/apps/selfdesk/reports/sample_month.h"

namespace fs = std::filesystem;
using namespace kalvex;

namespace {

bool Write(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  // Qt picks its platform plugin while QGuiApplication is constructed, so the variable has to be
  // set before that. The last argument replaces a value already set, so the tool runs without a
  // display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  const fs::path out = argv[1];
  fs::create_directories(out);
  // The process id keeps the databases of two runs at the same time apart.
  const fs::path data = fs::temp_directory_path() / ("kalvex_samples_" + std::to_string(getpid()));
  fs::create_directories(data);
  int code = 0;
  {
    db::ConnectionParams p;
    p.folder = data.string();
    p.createIfMissing = true;
    db::Session session(p);
    db::Database& db = session.OpenDatabase("kalvex_data");
    testing::CreateSampleTables(db);
    const testing::SampleIds ids = testing::FillSampleMonth(db);
    db::ThreadMainDatabaseScope scope(db);
    std::vector<std::pair<std::string, std::string>> pdfs;
    // A failure does not end the run: reports finished before it are still written below, and the
    // exit code becomes 1.
    if (!testing::MakeSampleReports(db, ids, pdfs)) code = 1;
    for (const auto& [name, bytes] : pdfs) {
      if (!Write(out / (name + ".pdf"), bytes)) code = 1;
    }
    // Runs while the session and the main database scope still exist; both end with this block.
    ReleaseSelectionTables();
  }
  // Comes after the block, so that the session is gone before its folder is deleted.
  fs::remove_all(data);
  if (code != 0) std::fprintf(stderr, "a sample report could not be made\n");
  return code;
}
