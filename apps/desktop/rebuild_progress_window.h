// The window that shows the schema pass of the connect: which database part
// and table are worked on, a bar over the part and one for the table.
//
// The pass reaches it only through the seam of connection/
// schema_pass.h: InstallRebuildProgressWindow() makes the pass create this
// window while the profile's ShowRebuildProgress is set (no program sets
// it), and the pass frees it after the system part, after "Addon" and when
// it ends by an error.
//
// The bar over a part advances once per finished table, which the drivers
// report. They report no percentages between 1 and 99, so the speed line
// stays hidden. The window lets the application process its events on every
// report instead of sleeping.
#pragma once

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <string>
#include <utility>

#include "schema/table_tools.h"

class QLabel;
class QProgressBar;

namespace kalvex::desktop {

class RebuildProgressWindow : public QWidget {
 public:
  explicit RebuildProgressWindow(QWidget* parent = nullptr);
  ~RebuildProgressWindow() override;

  // Prepares and shows the window for one database part.
  void StartPart(const std::string& caption, int tableCount);
  // The progress report of the drivers; never sets abort.
  void ShowTaskProgress(const std::string& table, const schema::TaskStatus& status, bool& abort);

  QString PartCaption() const;
  QString TableName() const;
  int TotalValue() const;
  int TotalMaximum() const;
  int PercentValue() const;
  bool SpeedShown() const;

  // The window while one exists (at most one at a time), else nullptr.
  static RebuildProgressWindow* Current();

  // Called by StartPart once the window shows the part (tests, screenshots).
  void SetPartObserver(std::function<void(RebuildProgressWindow&)> observer) { partObserver_ = std::move(observer); }

 private:
  QLabel* dbName_;
  QProgressBar* total_;
  QLabel* tableName_;
  QProgressBar* percent_;
  QLabel* speedText_;
  QLabel* speed_;
  QDateTime partStart_;
  std::function<void(RebuildProgressWindow&)> partObserver_;
};

// Lets the connect's schema pass show this window while ShowRebuildProgress
// is set. onCreated, when given, sees each window the pass creates (tests,
// screenshots).
void InstallRebuildProgressWindow(std::function<void(RebuildProgressWindow&)> onCreated = {});
// Back to the pass's trace lines.
void UninstallRebuildProgressWindow();

}  // namespace kalvex::desktop
