/*
 * Keeps exceptions inside the event loop and routes them to one replaceable handler. notify()
 * catches what a receiver throws and passes it to HandleException, which calls currentHandler or,
 * when none is set, writes a trace line. ExceptionHandlerScope swaps that shared handler in and
 * out.
 */
#include "apps/desktop/desktop_application.h"

#include <clocale>
#include <string>
#include <utility>

#include <QMetaObject>

#include "apps/service/term_signal.h"
#include "common/base/event_log.h"
#include "platform/trace.h"

namespace kalvex::desktop {

namespace {

// Shared by the whole program and guarded by no lock, so setting and calling it belong on one
// thread.
ExceptionHandler currentHandler;

}  // namespace

// An exception_ptr reveals its type only by being rethrown, hence the throw and catch here and in
// the next two functions. The pointer must not be null.
std::string DescribeException(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unbekannte Ausnahme";
  }
}

bool IsDbErrorKind(const std::exception_ptr& error, db::ErrorKind kind) {
  try {
    std::rethrow_exception(error);
  } catch (const db::DbError& e) {
    return e.Kind() == kind;
  } catch (...) {
    return false;
  }
}

void LogDatabaseError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const db::DbError& e) {
    // Only noted here: the window's handler that called decides what follows.
    WriteEventLog(std::string("database error: ") + e.what());
  } catch (...) {
  }
}

void KeepNumbersInCForm() { std::setlocale(LC_NUMERIC, "C"); }

// The base class is built before this body runs. Set any earlier, the number format would be
// overwritten by Qt's own locale setup.
DesktopApplication::DesktopApplication(int& argc, char** argv) : QApplication(argc, argv) { KeepNumbersInCForm(); }

bool DesktopApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    HandleException(std::current_exception());
  }
  return false;
}

ExceptionHandler SetExceptionHandler(ExceptionHandler handler) {
  return std::exchange(currentHandler, std::move(handler));
}

void HandleException(std::exception_ptr error) {
  if (!error) return;
  if (!currentHandler) {
    Trace("Ausnahme ohne Behandlung: " + DescribeException(error));
    return;
  }
  // A handler that throws itself must not take the program down either.
  try {
    currentHandler(error);
  } catch (...) {
    Trace("Ausnahme in der Fehlerbehandlung: " + DescribeException(std::current_exception()));
  }
}

ExceptionHandlerScope::ExceptionHandlerScope(ExceptionHandler handler)
    : previous_(SetExceptionHandler(std::move(handler))) {}

// Scopes must end in the reverse order of their start, or an outer handler is replaced by one that
// has already ended.
ExceptionHandlerScope::~ExceptionHandlerScope() { SetExceptionHandler(std::move(previous_)); }

int RunEventLoopEndingOnSigterm(const std::function<void()>& endOnSignal) {
  QCoreApplication* app = QCoreApplication::instance();
  TermSignalWatcher term([app, &endOnSignal] {
    // The queued call runs endOnSignal from the event loop on the application's thread, whichever
    // thread the watcher calls from. Capturing by reference works because exec() keeps this
    // function's caller waiting.
    QMetaObject::invokeMethod(app, [&endOnSignal] { endOnSignal(); }, Qt::QueuedConnection);
  });
  return QCoreApplication::exec();
}

}  // namespace kalvex::desktop
