// Wallboard's window: the presence board with one card per employee who is
// employed today and not hidden from the board, refreshed on a cycle.
//
// Show (first time): connect all databases, run the start-up preparation,
// then set the cycle to 10 seconds, refresh once and start the start timer,
// which after one second switches the cycle timer on. A failed connect shows
// the connection's error and "Datenbankserver nicht gefunden!" and ends; a
// failed preparation shows its error and ends.
//
// Refresh (cycle timer, button "Jetzt aktualisieren"): returns at once while
// a refresh runs; otherwise the button is disabled and the reader thread
// reads the cards (board_reader.h). The result replaces the cards in one
// model reset, also after an error (then with the cards read before it);
// the cycle timer, off during its own refresh, starts again afterwards.
//
// Errors: a lost connection, from the reader or from any event handler,
// reconnects once by the profile; when that fails the program says
// "Verbindung zum Datenbankserver verloren, bitte neu starten!" and ends.
// The first read answering "no right" ends the program with the rights
// message. Every other error is dropped.
//
// Ending: closing asks "Wollen Sie <title> wirklich beenden?"; Ja stops the
// timers, closes the reader and the databases and ends the event loop.
// SIGTERM (EndOnSignal) ends the same way without the question, with 0.
// Terminated() and ExitCode() tell how the window ended, also when that
// happened before the event loop ran.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <exception>

#include "apps/desktop/desktop_application.h"
#include "apps/wallboard/board_model.h"
#include "apps/wallboard/board_reader.h"

class QAction;
class QPushButton;
class QSpinBox;
class QSystemTrayIcon;

namespace kalvex::wallboard {

class CardView;

inline constexpr int kDefaultCycleSeconds = 10;
inline constexpr int kStartTimerMs = 1000;

class BoardWindow : public QMainWindow {
 public:
  explicit BoardWindow(QWidget* parent = nullptr);
  ~BoardWindow() override;

  // Refreshes the board unless a refresh runs (then it returns at once).
  void RefreshDororaz();
  void ShowAbout();
  // The end of a closing answered Ja, without the question (SIGTERM).
  void EndOnSignal();

  bool Busy() const { return busy_; }
  bool Terminated() const { return terminated_; }
  int ExitCode() const { return exitCode_; }
  int CycleSeconds() const { return cycleSeconds_; }

  BoardModel& Model() { return model_; }
  CardView& View() { return *view_; }
  QTimer& StartTimer() { return startTimer_; }
  QTimer& CycleTimer() { return cycleTimer_; }
  QSpinBox& CycleEdit() { return *cycleEdit_; }
  QPushButton& RefreshButton() { return *refreshButton_; }
  QAction& CloseAction() { return *actClose_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Prepare();
  void OnCycleTimer();
  void OnCycleEditChanged(int seconds);
  void OnReadDone(BoardReadResult result, bool firstRead);
  void OnException(std::exception_ptr error);
  void ReconnectAfterLostConnection();
  void Terminate(int exitCode);
  void EndAsClosed();
  void ToggleFromTray();
  void ShowFromTray();

  BoardModel model_;
  BoardReader reader_;
  CardView* view_;
  QSpinBox* cycleEdit_;
  QPushButton* refreshButton_;
  QAction* actClose_;
  QAction* actAbout_;
  QSystemTrayIcon* tray_ = nullptr;
  QTimer startTimer_;
  QTimer cycleTimer_;
  desktop::ExceptionHandlerScope handlerScope_;
  int cycleSeconds_ = kDefaultCycleSeconds;
  bool prepared_ = false;
  bool busy_ = false;
  bool restartCycleAfterRefresh_ = false;
  bool firstReadPending_ = false;
  bool terminated_ = false;
  int exitCode_ = 0;
};

}  // namespace kalvex::wallboard
