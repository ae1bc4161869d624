// The application object of the desktop programs (Runwatch, Wallboard).
//
// No exception may leave the event loop: notify() catches every exception
// that an event handler, slot or timer throws and hands it to the current
// exception handler. A window installs its handler for as long as it lives
// (ExceptionHandlerScope) and decides there what an error means, e.g. a
// lost database connection; without a handler the exception is written as a
// trace line and dropped.
//
//   DesktopApplication app(argc, argv);
//   BoardWindow window;   // installs its handler in its constructor
//   return app.exec();
#pragma once

#include <QApplication>
#include <exception>
#include <functional>
#include <string>

#include "platform/db/db_error.h"

namespace kalvex::desktop {

using ExceptionHandler = std::function<void(std::exception_ptr error)>;

class DesktopApplication : public QApplication {
 public:
  // Takes the user's locale as Qt does, but keeps numbers in the C form
  // (KeepNumbersInCForm).
  DesktopApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Sets the C library's number format back to "C" after a Qt application
// object was made. Qt takes the whole locale from the environment, so under
// a German locale strtod stopped at the "." of "1.5" and printf wrote "1,5":
// values parsed from texts, doubles sent to PostgreSQL and read back from it
// went wrong. Every conversion here writes and reads the "." form (display
// texts put the user's separator in themselves); dates, texts and sorting
// keep the user's locale.
void KeepNumbersInCForm();

// Runs the application's event loop until it ends and answers its exit
// code. A SIGTERM meanwhile (the session's end, systemd, kill) runs
// endOnSignal on this thread, once: the window ends as its closing
// answered Ja does, without the question, instead of the default action
// ending the process with 143 and the databases without their
// "disconnected" line.
int RunEventLoopEndingOnSigterm(const std::function<void()>& endOnSignal);

// Replaces the current handler; answers the previous one.
ExceptionHandler SetExceptionHandler(ExceptionHandler handler);

// The exception's text for a trace line ("unbekannte Ausnahme" for one that
// is no std::exception).
std::string DescribeException(const std::exception_ptr& error);
// Whether the exception is a database error of that kind.
// A database error that reached the program's handler, for the event log
// (nothing for other errors).
void LogDatabaseError(const std::exception_ptr& error);
bool IsDbErrorKind(const std::exception_ptr& error, db::ErrorKind kind);

// Hands an exception to the current handler, as notify() does. For errors
// that reach the GUI thread by other ways (a worker's result).
void HandleException(std::exception_ptr error);

// Installs a handler for a scope and restores the previous one.
class ExceptionHandlerScope {
 public:
  explicit ExceptionHandlerScope(ExceptionHandler handler);
  ~ExceptionHandlerScope();
  ExceptionHandlerScope(const ExceptionHandlerScope&) = delete;
  ExceptionHandlerScope& operator=(const ExceptionHandlerScope&) = delete;

 private:
  ExceptionHandler previous_;
};

}  // namespace kalvex::desktop
