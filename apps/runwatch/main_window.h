// Runwatch's main window: three pages (orders, employees, resources) with
// their result rows as detail, the cycle of recalculation and display, the
// status bar, the forced logout, the lost connection and closing.
//
// Show: reads the settings (jm_settings.h), applies the command-line switch,
// sets page, cycle and auto-expand and starts the start timer (200 ms),
// which connects by the profile, prepares the databases, loads the user's
// rights and colours, evaluates the page once without recalculation and
// switches the cycle on. A failed start connect, one that raises, or a
// failed preparation says why and ends.
//
// Cycle: every Cycle minutes the page on show is evaluated with a
// recalculation first. Everything runs on the GUI thread; Busy() blocks
// re-entry and the cycle timer is off while its own evaluation runs.
//
// Ending: closing asks first ("Nein" switches the cycle on again); message
// 1858 (the forced logout) and a failed reconnect end without a question.
// While an evaluation runs, ending sets CalcAbortRequested and happens once
// the evaluation has returned, so that no write is cut off by the
// disconnect.
#pragma once

#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <exception>
#include <memory>
#include <string>

#include "apps/desktop/desktop_application.h"
#include "apps/desktop/modal_overlay.h"
#include "apps/runwatch/cycle_timer.h"
#include "apps/runwatch/job_data.h"
#include "apps/runwatch/page_models.h"
#include "apps/runwatch/style_colors.h"

class QAction;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QSplitter;
class QSystemTrayIcon;
class QTabWidget;
class QTableView;
class QTreeView;

namespace kalvex::runwatch {

class PageTreeView;

inline constexpr int kStartTimerMs = 200;
inline constexpr QEvent::Type kForcedExitEvent = static_cast<QEvent::Type>(QEvent::User + 834);
inline constexpr const char* kForcedLogoutMessage =
    "Der Systemadministrator hat die Zwangsabmeldung aktiviert, die Anwendung muß leider sofort beendet werden!";
inline constexpr const char* kLostConnectionMessage = "Verbindung zum Datenbankserver verloren, bitte neu starten!";
inline constexpr const char* kPreparationFailed = "Die Vorbereitung der Datenbank ist fehlgeschlagen: ";

enum Page { kProjPage = 0, kMitPage = 1, kRessPage = 2 };

class MainWindow : public QMainWindow {
 public:
  // firstParameter: the program's first command-line parameter ("/SLAVE",
  // "/MASTER" or anything else).
  explicit MainWindow(std::string firstParameter, QWidget* parent = nullptr);
  ~MainWindow() override;

  void RunEvaluation(int page, bool recalculate);
  void UpdateCaption();
  void UpdateStatusBar();
  void AttachDetailView(int page);
  void ReconnectDatabase();
  void ShowAbout();
  // The end of a closing answered Ja, without the question (SIGTERM): the
  // cycle off, the tables closed, the databases disconnected, exit code 0;
  // after a running evaluation has stopped.
  void EndOnSignal();

  bool Busy() const { return busy_; }
  // The start timer has run to its end (also when it ended the program).
  bool StartDone() const { return startDone_; }
  bool Terminated() const { return terminated_; }
  int ExitCode() const { return exitCode_; }

  JobMonData& Data() { return data_; }
  const JMStyles& Styles() const { return styles_; }
  ProjTreeModel& ProjModel() { return projModel_; }
  MitListModel& MitModel() { return mitModel_; }
  RessListModel& RessModel() { return ressModel_; }
  ErgListModel& ErgModel() { return ergModel_; }
  ErgDetailFilter& DetailFilter() { return ergFilter_; }
  QTabWidget& Pages() { return *pages_; }
  QTreeView& MasterView(int page);
  QTableView& DetailView() { return *detailView_; }
  QLabel& ProjFooterLabel() { return *projFooter_; }
  QTimer& StartTimer() { return startTimer_; }
  CycleTimer& Cycle() { return cycleTimer_; }
  QSpinBox& CycleEdit() { return *cycleEdit_; }
  QPushButton& ActualButton() { return *btnActual_; }
  QPushButton& StartButton() { return *btnStart_; }
  QPushButton& StopButton() { return *btnStop_; }
  QCheckBox& AutoExpand() { return *cbAutoExpand_; }
  QProgressBar& WorkIndicator() { return *workIndicator_; }
  QLabel& ServerPanel() { return *serverPanel_; }
  QLabel& UserPanel() { return *userPanel_; }
  QLabel& ClientPanel() { return *clientPanel_; }
  QAction& CloseAction() { return *actClose_; }
  QAction& AboutAction() { return *actAbout_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void OnStartTimer();
  void OnCycleTimer();
  void OnStartStop();
  void OnCycleEditChanged(int minutes);
  void OnPageChanged(int page);
  void OnAutoExpandChanged(bool checked);
  void OnException(std::exception_ptr error);
  void OnForcedExit();
  void AppIdle();
  void CheckForcedLogout();
  void RefreshPage(int page, bool recalculate);
  void RebuildModels(int page);
  void ShowMasterRow(int page, const QModelIndex& index);
  void ApplyCostColumnRights();
  void ApplyColumnVisibility();
  void RequestEnd(int exitCode, bool disconnect);
  void EndNow(int exitCode, bool disconnect);
  void Terminate(int exitCode);
  void ToggleFromTray();

  std::string firstParameter_;
  desktop::ExceptionHandlerScope handlerScope_;
  desktop::ModalOverlayGuard overlay_;
  JobMonData data_;
  JMStyles styles_;
  ProjTreeModel projModel_;
  MitListModel mitModel_;
  RessListModel ressModel_;
  ErgListModel ergModel_;
  ErgDetailFilter ergFilter_;

  QTabWidget* pages_;
  PageTreeView* masterViews_[3];
  QSplitter* splitters_[3];
  QTableView* detailView_;
  QLabel* projFooter_;
  QSpinBox* cycleEdit_;
  QPushButton* btnActual_;
  QPushButton* btnStart_;
  QPushButton* btnStop_;
  QCheckBox* cbAutoExpand_;
  QProgressBar* workIndicator_;
  QLabel* serverPanel_;
  QLabel* datePanel_;
  QLabel* userPanel_;
  QLabel* clientPanel_;
  QLabel* cachePanel_;
  QProgressBar* statusProgress_;
  QAction* actClose_;
  QAction* actAbout_;
  QSystemTrayIcon* tray_ = nullptr;
  QTimer startTimer_;
  CycleTimer cycleTimer_;
  QMetaObject::Connection idleConnection_;

  bool busy_ = false;
  bool starting_ = true;
  bool startDone_ = false;
  // The cost columns of the order page and the two rate columns of the results.
  bool showCosts_ = true;
  bool showRates_ = false;
  bool showing_ = false;
  bool shownOnce_ = false;
  bool inIdle_ = false;
  bool terminated_ = false;
  int exitCode_ = 0;
  std::int32_t cycleMinutes_ = 0;
  // An end or a reconnect asked for while an evaluation ran.
  bool endPending_ = false;
  int pendingExitCode_ = 0;
  bool pendingDisconnect_ = false;
  bool reconnectPending_ = false;
};

}  // namespace kalvex::runwatch
