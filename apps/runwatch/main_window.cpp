/*
 * Drives the monitor window: pages of orders, employees and resources that share one result table.
 * After the first show a single-shot timer connects the databases, loads the rights, fills the
 * page and starts the cycle. RunEvaluation empties data_, lets the page's job fill it and rebuilds
 * the models from it. The jobs let the event queue run, so a request to end or a lost connection
 * can arrive in mid-run; it then sets a pending flag and CalcAbortRequested, and RunEvaluation
 * settles it once the job has returned. EndNow and Terminate finish the program, and terminated_
 * stops later calls.
 */
#include "apps/runwatch/main_window.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

#include "common/base/event_log.h"
#include "apps/desktop/about_box.h"
#include "apps/desktop/desktop_application.h"
#include "apps/desktop/editor_delegates.h"
#include "apps/desktop/editor_formats.h"
#include "apps/desktop/message_boxes.h"
#include "apps/runwatch/jm_settings.h"
#include "apps/runwatch/job_views.h"
#include "apps/runwatch/page_delegates.h"
#include "apps/runwatch/page_tree_view.h"
#include "apps/runwatch/production_evaluation.h"
#include "apps/runwatch/runwatch_state.h"
#include "apps/runwatch/status_texts.h"
#include "common/base/base_ini.h"
#include "common/base/global_state.h"
#include "common/base/program_profile.h"
#include "connection/db_connect.h"
#include "connection/startup_prep.h"
#include "model/settings/benutzer.h"
#include "model/settings/mandant.h"
#include "model/settings/rights.h"
#include "model/settings/settings_bde.h"
#include "model/settings/system_flags.h"
#include "platform/db/db_error.h"
#include "platform/trace.h"
#include "platform/held_locks.h"

namespace kalvex::runwatch {

// Either flag keeps CheckForcedLogout quiet. ForcedExitShown is not reset in this code, so the
// forced logout is announced once.
bool MainModulesCreating = false;
bool ForcedExitShown = false;

namespace {

constexpr int kForcedLogoutSeconds = 5;
constexpr int kLostConnectionSeconds = 10;
// Tested against AppRechte for users without HasAlleProd; it decides whether they see costs and
// rates.
constexpr std::int32_t kCostRightBit = 32;

// Runs whatever waits in the queue, slots of this window included. Callers must therefore look at
// terminated_ or endPending_ again after it.
void ProcessMessages() { QCoreApplication::processEvents(); }

bool IsConnectionLost(const std::exception_ptr& error) {
  return desktop::IsDbErrorKind(error, db::ErrorKind::ConnectionLost);
}

// Drawn in code, so no picture file is needed. The three bars share a bottom edge: 20 + 6, 13 + 13
// and 6 + 20 all give 26.
QIcon TrayPicture() {
  QPixmap picture(32, 32);
  picture.fill(QColor("#2F5F8F"));
  QPainter painter(&picture);
  painter.fillRect(6, 20, 5, 6, QColor("#80FF80"));
  painter.fillRect(13, 13, 5, 13, QColor("#80FF80"));
  painter.fillRect(20, 6, 5, 20, QColor("#FF7575"));
  return QIcon(picture);
}

PageTreeView* MakeMasterView(QWidget* parent, QAbstractItemModel& model, const char* name) {
  auto* view = new PageTreeView(parent);
  view->setObjectName(QString::fromLatin1(name));
  view->setModel(&model);
  view->setAlternatingRowColors(false);
  // With equal row heights Qt measures one row instead of all of them, which matters for large
  // trees.
  view->setUniformRowHeights(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return view;
}

QString FooterText(const ProjFooter& f) {
  using desktop::FormatDecimal;
  // The calls to arg fill the markers in steps: the first takes %1, the second with its eight
  // texts takes %2 to %9, the last takes %10. QString::arg has no escape for a percent sign, so
  // the doubled signs pass through untouched and replace turns them into single ones at the end.
  return QStringLiteral("Anzahl: %1   Planstunden: %2 h   Iststunden: %3 h   Ø %% Planzeit: %4 %   "
                        "Min. Sollmenge: %5   Min. Istmenge: %6   Ø %% fertig: %7 %   "
                        "Sollkosten: %8 €   Istkosten: %9 €   Ø %% Kostenabw.: %10 %")
      .arg(f.Count)
      .arg(FormatDecimal(f.Sollzeit, 2), FormatDecimal(f.IstZeit, 2), FormatDecimal(f.ZeitProzent, 0),
           FormatDecimal(f.SollQty, 3), FormatDecimal(f.IstQty, 3), FormatDecimal(f.FertigProzent, 0),
           FormatDecimal(f.SollKosten, 2), FormatDecimal(f.IstKosten, 2))
      .arg(FormatDecimal(f.KostenProzent, 0))
      .replace(QStringLiteral("%%"), QStringLiteral("%"));
}

}  // namespace

MainWindow::MainWindow(std::string firstParameter, QWidget* parent)
    : QMainWindow(parent),
      firstParameter_(std::move(firstParameter)),
      handlerScope_([this](std::exception_ptr error) { OnException(error); }),
      overlay_(this),
      cycleTimer_([this] { OnCycleTimer(); }) {
  setObjectName(QStringLiteral("frm_Main_Jobmon"));
  resize(1100, 700);
  // The detail view shows the filter, not ergModel_ itself, so choosing another master row changes
  // only the filter and needs no new fill.
  ergFilter_.setSourceModel(&ergModel_);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  pages_ = new QTabWidget(central);
  pages_->setObjectName(QStringLiteral("JMPages"));
  const char* sheetNames[3] = {"ProjSheet", "MitSheet", "RessSheet"};
  const QString sheetCaptions[3] = {QStringLiteral("&Projekte"), QStringLiteral("&Mitarbeiter"),
                                    QStringLiteral("&Ressourcen")};
  QAbstractItemModel* masterModels[3] = {&projModel_, &mitModel_, &ressModel_};
  const char* viewNames[3] = {"ProjGridTV1", "MitGridTV", "RessGridTV"};
  for (int page = 0; page < 3; ++page) {
    auto* sheet = new QWidget(pages_);
    sheet->setObjectName(QString::fromLatin1(sheetNames[page]));
    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(2, 2, 2, 2);
    splitters_[page] = new QSplitter(Qt::Vertical, sheet);
    auto* masterBox = new QWidget(splitters_[page]);
    auto* masterLayout = new QVBoxLayout(masterBox);
    masterLayout->setContentsMargins(0, 0, 0, 0);
    masterViews_[page] = MakeMasterView(masterBox, *masterModels[page], viewNames[page]);
    // Employees and resources are flat lists; only the orders form a tree.
    masterViews_[page]->setRootIsDecorated(page == kProjPage);
    masterLayout->addWidget(masterViews_[page], 1);
    if (page == kProjPage) {
      projFooter_ = new QLabel(masterBox);
      projFooter_->setObjectName(QStringLiteral("ProjFooter"));
      masterLayout->addWidget(projFooter_);
    }
    // The master box goes in first, so the result table that AttachDetailView adds later lands
    // below it.
    splitters_[page]->addWidget(masterBox);
    sheetLayout->addWidget(splitters_[page]);
    pages_->addTab(sheet, sheetCaptions[page]);
    // The selection model belongs to the model set in MakeMasterView; connecting before that would
    // attach to nothing.
    connect(masterViews_[page]->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, page](const QModelIndex& current) { ShowMasterRow(page, current); });
  }
  // The order page's number columns and bars.
  QTreeView* proj = masterViews_[kProjPage];
  auto* percent = new PercentBarDelegate(proj);
  for (int column : {kProjZeitProzent, kProjFertigProzent, kProjKostenProzent}) {
    proj->setItemDelegateForColumn(column, percent);
  }
  // These delegates serve the order tree and the result table alike. Views do not take ownership
  // of column delegates, so the window is their parent.
  auto* hours = new desktop::EditorDelegate(desktop::EditorKind::DecTime, this);
  auto* quantity = new desktop::EditorDelegate(desktop::EditorKind::Qty, this);
  auto* money = new desktop::EditorDelegate(desktop::EditorKind::CurrencyDisp, this);
  proj->setItemDelegateForColumn(kProjSollzeit, hours);
  proj->setItemDelegateForColumn(kProjIstZeit, hours);
  proj->setItemDelegateForColumn(kProjSollQty, quantity);
  proj->setItemDelegateForColumn(kProjIstQty, quantity);
  proj->setItemDelegateForColumn(kProjSollKosten, money);
  proj->setItemDelegateForColumn(kProjIstKosten, money);

  // The result view, one for the three pages.
  detailView_ = new QTableView(this);
  detailView_->setObjectName(QStringLiteral("vrJMDetailTV"));
  detailView_->setModel(&ergFilter_);
  detailView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  detailView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  detailView_->verticalHeader()->hide();
  detailView_->setWordWrap(false);
  detailView_->setItemDelegateForColumn(kErgDauer, hours);
  for (int column : {kErgQtyGood, kErgQtyBad, kErgQtyRedo}) detailView_->setItemDelegateForColumn(column, quantity);
  detailView_->setItemDelegateForColumn(kErgSatzMit, money);
  detailView_->setItemDelegateForColumn(kErgSatzGem, money);
  layout->addWidget(pages_, 1);

  // The bottom row: cycle, buttons, auto-expand and the work indicator.
  auto* bottom = new QWidget(central);
  auto* bottomLayout = new QHBoxLayout(bottom);
  auto* cycleLabel = new QLabel(QStringLiteral("Zykluszeit"), bottom);
  cycleEdit_ = new QSpinBox(bottom);
  cycleEdit_->setObjectName(QStringLiteral("CycleEdit"));
  cycleEdit_->setRange(1, 60);
  cycleEdit_->setSuffix(QStringLiteral(" min"));
  cycleLabel->setBuddy(cycleEdit_);
  btnActual_ = new QPushButton(QStringLiteral("Jetzt aktualisieren"), bottom);
  btnStart_ = new QPushButton(QStringLiteral("Start"), bottom);
  btnStop_ = new QPushButton(QStringLiteral("Stop"), bottom);
  btnStart_->setCheckable(true);
  btnStop_->setCheckable(true);
  cbAutoExpand_ = new QCheckBox(QStringLiteral("Anzeige automatisch aufklappen"), bottom);
  workIndicator_ = new QProgressBar(bottom);
  workIndicator_->setObjectName(QStringLiteral("WorkIndicator"));
  workIndicator_->setRange(0, 1);
  workIndicator_->setValue(0);
  workIndicator_->setTextVisible(true);
  workIndicator_->setFormat(QStringLiteral("Leerlauf"));
  workIndicator_->setMinimumWidth(160);
  bottomLayout->addWidget(cycleLabel);
  bottomLayout->addWidget(cycleEdit_);
  bottomLayout->addWidget(btnActual_);
  bottomLayout->addWidget(btnStart_);
  bottomLayout->addWidget(btnStop_);
  bottomLayout->addWidget(cbAutoExpand_);
  bottomLayout->addStretch(1);
  bottomLayout->addWidget(workIndicator_);
  layout->addWidget(bottom);
  setCentralWidget(central);

  // The status bar: server, date, user, client, the cache indicator and a
  // progress bar the evaluation may use.
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("mainStatusBar"));
  serverPanel_ = new QLabel(bar);
  serverPanel_->setMinimumWidth(200);
  datePanel_ = new QLabel(bar);
  datePanel_->setMinimumWidth(200);
  userPanel_ = new QLabel(bar);
  userPanel_->setMinimumWidth(120);
  clientPanel_ = new QLabel(bar);
  clientPanel_->setMinimumWidth(120);
  cachePanel_ = new QLabel(QStringLiteral("Cache"), bar);
  statusProgress_ = new QProgressBar(bar);
  statusProgress_->hide();
  bar->addWidget(serverPanel_);
  bar->addWidget(datePanel_);
  bar->addWidget(userPanel_);
  bar->addWidget(clientPanel_);
  bar->addWidget(cachePanel_);
  bar->addWidget(statusProgress_, 1);

  actClose_ = new QAction(QStringLiteral("Vizuzedora beenden"), this);
  actClose_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
  actAbout_ = new QAction(QStringLiteral("Info über Kalvex Vizuzedora..."), this);
  addAction(actClose_);
  addAction(actAbout_);
  connect(actClose_, &QAction::triggered, this, &QWidget::close);
  connect(actAbout_, &QAction::triggered, this, &MainWindow::ShowAbout);
  // Without a system tray tray_ stays unset, which is why Terminate tests it.
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    tray_ = new QSystemTrayIcon(TrayPicture(), this);
    auto* menu = new QMenu(this);
    menu->addAction(actClose_);
    menu->addAction(actAbout_);
    tray_->setContextMenu(menu);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      if (reason == QSystemTrayIcon::DoubleClick) ToggleFromTray();
    });
    tray_->show();
  }

  connect(btnActual_, &QPushButton::clicked, this, [this] { RunEvaluation(pages_->currentIndex(), true); });
  connect(btnStart_, &QPushButton::clicked, this, &MainWindow::OnStartStop);
  connect(btnStop_, &QPushButton::clicked, this, &MainWindow::OnStartStop);
  connect(cycleEdit_, &QSpinBox::valueChanged, this, &MainWindow::OnCycleEditChanged);
  connect(pages_, &QTabWidget::currentChanged, this, &MainWindow::OnPageChanged);
  connect(cbAutoExpand_, &QCheckBox::toggled, this, &MainWindow::OnAutoExpandChanged);

  startTimer_.setSingleShot(true);
  startTimer_.setInterval(kStartTimerMs);
  connect(&startTimer_, &QTimer::timeout, this, &MainWindow::OnStartTimer);

  // The status bar and the forced-logout check run whenever the event loop
  // is about to wait.
  idleConnection_ = connect(QAbstractEventDispatcher::instance(thread()), &QAbstractEventDispatcher::aboutToBlock,
                            this, &MainWindow::AppIdle);

  // Lets a long recalculation keep the window responsive. The evaluation has to be bound before
  // the window is built, as main does; with none bound the step is skipped.
  if (BoundEvaluation() != nullptr) BoundEvaluation()->SetMessageQueueHook(ProcessMessages);
  // Set before the check box and page are changed below, so that OnPageChanged and
  // OnAutoExpandChanged return early: there is no database connection yet to evaluate with.
  starting_ = true;
  cbAutoExpand_->setChecked(false);
  pages_->setCurrentIndex(kMitPage);
}

MainWindow::~MainWindow() {
  // The dispatcher outlives the window. Cutting the connection first keeps AppIdle from running on
  // members that are already being destroyed.
  disconnect(idleConnection_);
  // The detail view may sit in any page; it belongs to the window.
  detailView_->setParent(nullptr);
  delete detailView_;
}

QTreeView& MainWindow::MasterView(int page) { return *masterViews_[page]; }

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Restoring the window from the tray shows it again; settings and start timer must not be
  // applied a second time.
  if (shownOnce_ || terminated_) return;
  shownOnce_ = true;
  // UpdateStatusBar below ends in CheckForcedLogout, which stays quiet while this is set.
  showing_ = true;
  JMSettings.ReadFromIni("Settings");
  // Applied after the ini values, so the command line wins over them.
  ApplyCommandLineSwitch(JMSettings, firstParameter_);
  cycleMinutes_ = JMSettings.Cycle;
  const std::int32_t start = JMSettings.StartPage;
  // StartPage counts from 1 and the tabs from 0: 3 opens index 2, while 0 or 4 falls back to the
  // order page.
  pages_->setCurrentIndex(start >= 1 && start <= 3 ? start - 1 : kProjPage);
  {
    // Blocked signals keep the loaded settings from being treated as input by the user.
    const QSignalBlocker blockExpand(cbAutoExpand_);
    const QSignalBlocker blockCycle(cycleEdit_);
    cbAutoExpand_->setChecked(JMSettings.Expand);
    cycleEdit_->setValue(cycleMinutes_);
  }
  // Minutes to milliseconds, 5 giving 300000. The cast comes before the multiplication, so the
  // product is formed in 64 bits.
  cycleTimer_.SetIntervalMs(static_cast<std::int64_t>(cycleMinutes_) * 60000);
  // Called directly because OnPageChanged ignores page changes while starting_ is set.
  AttachDetailView(pages_->currentIndex());
  startTimer_.start();
  UpdateCaption();
  UpdateStatusBar();
  showing_ = false;
}

void MainWindow::OnStartTimer() {
  // From here on page changes and the auto-expand box take effect.
  starting_ = false;
  startTimer_.stop();
  // The destructor sets startDone_ on every way out, the early returns after a failed start
  // included.
  struct Done {
    bool& flag;
    ~Done() { flag = true; }
  } done{startDone_};
  bool connected = false;
  try {
    connected = ConnectByProfile(true, false, false);
  } catch (const std::exception& e) {
    // The connection's own error text is preferred; the exception's text is used when there is
    // none.
    desktop::ShowErrorMessage(ConnectErrorText().empty() ? e.what() : ConnectErrorText());
    // Asks for a disconnect, since the exception may have come after a connection was made. EndNow
    // still checks DBConnected.
    EndNow(1, true);
    return;
  }
  if (!connected) {
    ShowConnectError();
    EndNow(1, false);
    return;
  }
  try {
    InitSystemData();
    LoadMitRights();
    LoadRessRights();
  } catch (const std::exception& e) {
    // Without its system data the cycle could not run: say why and end.
    desktop::ShowErrorMessage(std::string(kPreparationFailed) + e.what());
    EndNow(1, true);
    return;
  }
  Trace(Profile.ApplicationTitle + ": Datenbank verbunden und vorbereitet");
  ApplyStyleColors(CurrentBenutzer, GlobalSettings_BDE, styles_);
  // Must precede the first fill, because RebuildModels hides columns by the flags set here.
  ApplyCostColumnRights();
  data_.Empty();
  ProcessMessages();
  // The queue may have closed the window in the call above.
  if (terminated_) return;
  RunEvaluation(pages_->currentIndex(), false);
  if (terminated_ || endPending_) return;
  // The cycle starts after the first fill, so it cannot tick into it.
  cycleTimer_.SetOn(true);
  UpdateCaption();
  UpdateStatusBar();
}

void MainWindow::ApplyCostColumnRights() {
  showCosts_ = true;
  showRates_ = false;
  if (!CurrentBenutzer.HasAlleProd()) {
    // Costs and rates hang on the same bit here: AppRechte 33 contains 32 and shows both, 31 does
    // not and hides both.
    showCosts_ = AllBitsSet(CurrentBenutzer.AppRechte, kCostRightBit);
    showRates_ = showCosts_;
  }
  ApplyColumnVisibility();
}

void MainWindow::ApplyColumnVisibility() {
  // A model reset forgets hidden columns: set them after every fill.
  for (int column : {kProjSollKosten, kProjIstKosten, kProjKostenProzent}) {
    masterViews_[kProjPage]->setColumnHidden(column, !showCosts_);
  }
  // From kErgProvisory on, the columns stay hidden whatever the rights, apart from the two rates.
  for (int column = kErgProvisory; column < kErgColumnCount; ++column) {
    const bool rate = column == kErgSatzMit || column == kErgSatzGem;
    detailView_->setColumnHidden(column, rate ? !showRates_ : true);
  }
}

void MainWindow::RunEvaluation(int page, bool recalculate) {
  // Jobs pump the event queue, so a click or timer tick can call this again in mid-run; the inner
  // call must not empty data_ under the outer one.
  if (busy_ || terminated_) return;
  btnActual_->setEnabled(false);
  workIndicator_->setFormat(QStringLiteral("Auswertung"));
  // A range from 0 to 0 makes Qt show a moving busy bar; the range 0 to 1 below brings it to rest.
  workIndicator_->setRange(0, 0);
  busy_ = true;
  data_.Empty();
  // The exception is kept rather than passed on, so that the buttons are restored and waiting
  // requests are settled before it is reported.
  std::exception_ptr error;
  try {
    ProcessMessages();
    RefreshPage(page, recalculate);
  } catch (...) {
    error = std::current_exception();
  }
  workIndicator_->setFormat(QStringLiteral("Leerlauf"));
  workIndicator_->setRange(0, 1);
  workIndicator_->setValue(0);
  btnActual_->setEnabled(true);
  // Cleared before the queue runs again, so that an end requested there happens at once instead of
  // being left pending.
  busy_ = false;
  ProcessMessages();

  // What had to wait for the evaluation.
  if (endPending_) {
    // An end goes before a pending reconnect and before the run's own error; both are dropped
    // because the program is leaving.
    endPending_ = false;
    CalcAbortRequested = false;
    EndNow(pendingExitCode_, pendingDisconnect_);
    return;
  }
  bool reconnected = false;
  if (reconnectPending_) {
    reconnectPending_ = false;
    // Left set, the request would also tell the next evaluation to stop.
    CalcAbortRequested = false;
    ReconnectDatabase();
    reconnected = true;
  }
  // A lost connection the run met itself is answered by the reconnect just
  // made; a second one would drop the fresh connection.
  if (error && !(reconnected && IsConnectionLost(error))) desktop::HandleException(error);
}

void MainWindow::RefreshPage(int page, bool recalculate) {
  QTreeView* view = masterViews_[page];
  view->collapseAll();
  ProcessMessages();
  view->setUpdatesEnabled(false);
  JobContext context{data_, BoundEvaluation(), ProcessMessages};
  // Switches painting on again even when a job throws; otherwise the view would stay frozen.
  // Painting is off meanwhile because the jobs process events while the data is incomplete.
  struct Resume {
    QTreeView* view;
    ~Resume() { view->setUpdatesEnabled(true); }
  } resume{view};
  switch (page) {
    case kProjPage:
      FillProjekteView(context, recalculate);
      break;
    case kMitPage:
      FillMitarbeiterView(context, recalculate);
      break;
    default:
      FillRessourcenView(context, recalculate);
      break;
  }
  // Runs whatever the job answered, so an empty result also replaces the rows of the previous
  // fill.
  RebuildModels(page);
  if (cbAutoExpand_->isChecked()) view->expandAll();
}

void MainWindow::RebuildModels(int page) {
  switch (page) {
    case kProjPage:
      FillProjModel(projModel_, data_);
      // The footer counts the first level only, not the orders below it.
      projFooter_->setText(FooterText(CalcProjFooter(data_.Proj[0])));
      // The key names the result column that ties a row to its master row: order, employee or
      // resource, according to the page.
      FillErgModel(ergModel_, data_, ErgKey::ProjID, styles_);
      break;
    case kMitPage:
      FillMitModel(mitModel_, data_, styles_);
      FillErgModel(ergModel_, data_, ErgKey::MitID, styles_);
      break;
    default:
      FillRessModel(ressModel_, data_, styles_);
      FillErgModel(ergModel_, data_, ErgKey::RessID, styles_);
      break;
  }
  ApplyColumnVisibility();
  // Numbers and names in full, the tree's indentation included, as the
  // expanded tree would size them; the tree stays collapsed.
  for (int column : {0, 1}) masterViews_[page]->FitColumnToContents(column);
  // No master row is chosen after a fill, so a record number from the previous data must not stay
  // in the filter.
  ergFilter_.SetMasterRecNo(-1);
}

void MainWindow::ShowMasterRow(int page, const QModelIndex& index) {
  // The result table is shared, so a selection change on a hidden page must not alter its filter.
  if (page != pages_->currentIndex()) return;
  // The record number is read from column 0, whichever column holds the current cell. An invalid
  // index has no valid sibling and ends as -1.
  const QModelIndex first = index.sibling(index.row(), 0);
  ergFilter_.SetMasterRecNo(first.isValid() ? first.data(kRecNoRole).toInt() : -1);
  if (ergFilter_.rowCount() > 0) detailView_->resizeColumnsToContents();
}

void MainWindow::AttachDetailView(int page) {
  if (page < 0 || page > 2) return;
  // Adding the view to a splitter takes it out of its former one, so the single table moves from
  // page to page.
  if (detailView_->parentWidget() != splitters_[page]) splitters_[page]->addWidget(detailView_);
  detailView_->show();
  ShowMasterRow(page, masterViews_[page]->currentIndex());
}

void MainWindow::OnCycleTimer() {
  // Off for the whole run, since the job processes events and a run longer than the cycle would
  // otherwise be ticked again from inside itself.
  cycleTimer_.SetOn(false);
  if (!busy_) RunEvaluation(pages_->currentIndex(), true);
  if (!terminated_ && !endPending_) cycleTimer_.SetOn(true);
}

// Both buttons lead here and toggle the timer. That works because UpdateCaption leaves only the
// button of the opposite state enabled.
void MainWindow::OnStartStop() {
  btnStart_->setEnabled(false);
  btnStop_->setEnabled(false);
  cycleTimer_.SetOn(!cycleTimer_.On());
  UpdateCaption();
  // Starting refills the page at once but without recalculation; the timer ticks bring that.
  if (cycleTimer_.On()) RunEvaluation(pages_->currentIndex(), false);
}

void MainWindow::OnCycleEditChanged(int minutes) {
  cycleMinutes_ = minutes;
  // The spin box allows 1 to 60, so the interval lies between 60000 and 3600000 ms.
  cycleTimer_.SetIntervalMs(static_cast<std::int64_t>(minutes) * 60000);
}

void MainWindow::OnPageChanged(int page) {
  if (starting_ || startTimer_.isActive()) return;
  AttachDetailView(page);
  RunEvaluation(page, false);
}

void MainWindow::OnAutoExpandChanged(bool checked) {
  if (starting_) return;
  QTreeView* view = masterViews_[pages_->currentIndex()];
  checked ? view->expandAll() : view->collapseAll();
}

void MainWindow::UpdateCaption() {
  const bool on = cycleTimer_.On();
  setWindowTitle(QString::fromStdString(
      CaptionText(Profile.ApplicationTitle, on, JMSettings.RunCalc, JMSettings.RunShow)));
  // The button of the state the timer is in shows pressed and cannot be used.
  btnStart_->setEnabled(!on);
  // A click flips the mark of a checkable button by itself; setting both marks here ties them to
  // the timer again.
  btnStart_->setChecked(on);
  btnStop_->setEnabled(on);
  btnStop_->setChecked(!on);
}

void MainWindow::AppIdle() {
  // Work done here can bring the event loop to another wait, which would enter this method again.
  if (inIdle_ || terminated_) return;
  inIdle_ = true;
  try {
    UpdateStatusBar();
  } catch (...) {
    // The dispatcher's signal is no place for an exception: hand it on later.
    std::exception_ptr error = std::current_exception();
    // The pointer is captured by value and keeps the exception alive until the timer fires. With
    // this as context, the call is dropped if the window has gone by then.
    QTimer::singleShot(0, this, [error] { desktop::HandleException(error); });
  }
  inIdle_ = false;
}

void MainWindow::UpdateStatusBar() {
  tObDate today;
  today.SetToday();
  // This runs before each wait of the event loop, so labels are touched only when their text
  // differs, to spare needless updates.
  const auto set = [](QLabel* label, const std::string& text) {
    const QString q = QString::fromStdString(text);
    if (label->text() != q) label->setText(q);
  };
  set(serverPanel_, ServerPanelText(BaseIni));
  set(datePanel_, DatePanelText(today));
  set(userPanel_, "Benutzer: " + CurrentBenutzer.UserName);
  set(clientPanel_, "Mandant: " + CurrentMandant.Bezeichnung);
  const bool cache = CacheActive;
  if (cachePanel_->isEnabled() != cache) cachePanel_->setEnabled(cache);
  cachePanel_->setStyleSheet(cache ? QStringLiteral("color: #00A000; font-weight: bold") : QString());
  CheckForcedLogout();
}

void MainWindow::CheckForcedLogout() {
  // The flags come from the database, so there is nothing to ask without a connection.
  if (!DBConnected) return;
  RefreshSystemFlags();
  if (!SystemFlags.ForceMainAppLogout || CurrentBenutzer.IsAdmin || MainModulesCreating || ForcedExitShown ||
      showing_) {
    return;
  }
  // Set before the message is queued: the idle call comes again while the message is open and
  // would queue another.
  ForcedExitShown = true;
  // The message box runs an event loop of its own: not inside the
  // dispatcher's signal.
  QTimer::singleShot(0, this, [this] {
    desktop::ShowTimedErrorMessage(kForcedLogoutMessage, kForcedLogoutSeconds);
    // Qt deletes a posted event after delivery, hence the bare new. The event reaches OnForcedExit
    // through event().
    QCoreApplication::postEvent(this, new QEvent(kForcedExitEvent));
    ProcessMessages();
  });
}

bool MainWindow::event(QEvent* event) {
  if (event->type() == kForcedExitEvent) {
    OnForcedExit();
    return true;
  }
  return QMainWindow::event(event);
}

void MainWindow::OnForcedExit() {
  // A second announcement may be queued already: it must not end twice.
  QCoreApplication::removePostedEvents(this, kForcedExitEvent);
  ForcedExitShown = true;
  if (terminated_) return;
  // If an evaluation is running, this only marks the end, and RunEvaluation carries it out.
  RequestEnd(0, true);
}

void MainWindow::OnException(std::exception_ptr error) {
  // Logged before the cases part, so a lost connection is recorded too.
  desktop::LogDatabaseError(error);
  if (IsConnectionLost(error)) {
    if (busy_) {
      // The evaluation is told to stop; the reconnect follows its return.
      reconnectPending_ = true;
      CalcAbortRequested = true;
      return;
    }
    ReconnectDatabase();
    return;
  }
  // Other errors are only traced; the window stays and the cycle can go on.
  Trace(Profile.ApplicationTitle + ": " + desktop::DescribeException(error));
}

void MainWindow::ReconnectDatabase() {
  if (terminated_) return;
  Trace(Profile.ApplicationTitle + ": Verbindung verloren, neuer Verbindungsaufbau");
  WriteEventLog("reconnect after a lost connection");
  DisconnectDatabases();
  bool connected = false;
  try {
    connected = ConnectByProfile(true, false, false);
    // The new connection's rights tables are empty: fill them again, or the
    // pages would lose their employees and resources.
    if (connected) {
      LoadMitRights();
      LoadRessRights();
    }
  } catch (const std::exception& e) {
    // A reconnect that fails, by its answer or by an error, ends the program below.
    Trace(Profile.ApplicationTitle + ": " + e.what());
    connected = false;
  }
  if (!connected) {
    desktop::ShowTimedErrorMessage(kLostConnectionMessage, kLostConnectionSeconds);
    // Not EndNow: the timed message runs an event loop, so an evaluation may be active by now.
    RequestEnd(1, true);
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (terminated_) {
    event->accept();
    return;
  }
  // Refused at first, because the window may go only once the end has really happened.
  event->ignore();
  if (endPending_) return;
  // Keeps a tick from starting an evaluation behind the open question.
  cycleTimer_.SetOn(false);
  if (!desktop::AskYesNo("Wollen Sie " + Profile.ApplicationTitle + " wirklich beenden?")) {
    if (terminated_ || endPending_) return;  // a SIGTERM ended it inside the question
    cycleTimer_.SetOn(true);
    UpdateCaption();
    return;
  }
  RequestEnd(0, true);
  // During a run RequestEnd only parks the end, so the event stays refused and the window remains
  // until the job has returned.
  if (terminated_) event->accept();
}

// Ends without the question closeEvent asks, since a signal may come with nobody there to answer.
void MainWindow::EndOnSignal() {
  if (terminated_ || endPending_) return;
  cycleTimer_.SetOn(false);
  RequestEnd(0, true);
}

void MainWindow::RequestEnd(int exitCode, bool disconnect) {
  if (busy_) {
    // Ending under a running evaluation would cut its writes off: ask it to
    // stop and end once it has returned.
    endPending_ = true;
    pendingExitCode_ = exitCode;
    // A disconnect once asked for is kept, while the latest exit code wins: (0, true) followed by
    // (1, false) ends with code 1 and a disconnect.
    pendingDisconnect_ = pendingDisconnect_ || disconnect;
    CalcAbortRequested = true;
    cycleTimer_.SetOn(false);
    return;
  }
  EndNow(exitCode, disconnect);
}

void MainWindow::EndNow(int exitCode, bool disconnect) {
  if (terminated_) return;
  // Stops the order tree from painting while its data is emptied.
  masterViews_[kProjPage]->setUpdatesEnabled(false);
  data_.Empty();
  if (disconnect && DBConnected) DisconnectDatabases();
  Terminate(exitCode);
}

void MainWindow::Terminate(int exitCode) {
  // Set first, so that events caused by the steps below find the program already ended.
  terminated_ = true;
  exitCode_ = exitCode;
  startTimer_.stop();
  cycleTimer_.SetOn(false);
  if (tray_ != nullptr) tray_->hide();
  hide();
  // Has no effect when no event loop is running, which is why exitCode_ holds the code for main as
  // well.
  QCoreApplication::exit(exitCode);
}

void MainWindow::ShowAbout() {
  desktop::AboutBox box(desktop::AboutVariant::Runwatch, this);
  // The box stays open as long as the user likes, and a lock held here would last just as long.
  CheckNoLockHeld("about box");
  box.exec();
}

void MainWindow::ToggleFromTray() {
  if (isMinimized()) {
    // Comes back maximized, whatever size the window had before.
    showMaximized();
    raise();
    activateWindow();
    QApplication::setActiveWindow(this);
  } else {
    showMinimized();
  }
}

}  // namespace kalvex::runwatch
