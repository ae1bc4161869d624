#include "apps/service/term_signal.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace kalvex {

namespace {

// The pipe from the handler to the watcher's thread. Globals, because the
// handler cannot reach an object.
int g_wakeRead = -1;
int g_wakeWrite = -1;
struct sigaction g_previous;

constexpr char kTerm = 't';
constexpr char kQuit = 'q';

void OnTerm(int) {
  const int saved = errno;
  const char c = kTerm;
  (void)!::write(g_wakeWrite, &c, 1);
  errno = saved;
}

}  // namespace

TermSignalWatcher::TermSignalWatcher(std::function<void()> onTerm) : onTerm_(std::move(onTerm)) {
  if (g_wakeWrite >= 0) throw std::logic_error("a SIGTERM watcher is already installed");
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe for SIGTERM failed");
  // The handler's write must never block: a flood of signals while the
  // watcher is busy would fill the pipe and hang the interrupted thread,
  // the main thread as likely as any. One byte waiting is enough to wake it.
  if (::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK) != 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    throw std::runtime_error("pipe for SIGTERM failed");
  }
  g_wakeRead = fds[0];
  g_wakeWrite = fds[1];
  try {
    thread_ = std::thread([this] { Watch(); });
  } catch (...) {
    ::close(g_wakeRead);
    ::close(g_wakeWrite);
    g_wakeRead = g_wakeWrite = -1;
    throw;
  }
  struct sigaction action = {};
  action.sa_handler = OnTerm;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, &g_previous);
}

TermSignalWatcher::~TermSignalWatcher() {
  ::sigaction(SIGTERM, &g_previous, nullptr);
  // Not a handler: this write may wait, for the watcher to drain a pipe
  // that a flood of signals filled.
  const char c = kQuit;
  for (;;) {
    const ssize_t n = ::write(g_wakeWrite, &c, 1);
    if (n == 1 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
    ::usleep(1000);
  }
  thread_.join();
  ::close(g_wakeRead);
  ::close(g_wakeWrite);
  g_wakeRead = g_wakeWrite = -1;
}

void TermSignalWatcher::Watch() {
  for (;;) {
    char c = 0;
    const ssize_t n = ::read(g_wakeRead, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == kQuit) return;
    // A second SIGTERM while the first stop runs asks for nothing new.
    if (!signalled_.exchange(true) && onTerm_) onTerm_();
  }
}

}  // namespace kalvex
