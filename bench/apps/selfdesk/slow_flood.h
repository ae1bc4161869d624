// A flood of slow connections from a child process, for measuring what a
// server keeps of it in memory: the child's sockets, buffers and pages are
// not the server's, so the server's resident size is its own.
//
// The child is forked at construction, before the server's threads exist,
// and waits for rounds. In a round it opens the connections to 127.0.0.1,
// each from a loopback source address of its own group (127.77.x.y, so that
// a per-address limit does not refuse them), sends every one what its kind
// of flood sends, holds them until told, and closes them all:
//   HeaderLine  the first line of a request; at the close one header line
//               more and a second's wait. The header is never finished.
//   Silent      nothing at all (for TLS: no ClientHello).
//   LargeBody   a whole header announcing 128 000 bytes and 127 000 of
//               them, as far as the server takes them; then nothing. The
//               call given at construction, if any, is header lines more
//               (a key).
//   HalfHello   for TLS: the start of a ClientHello (a record announcing
//               512 bytes, 20 of them); then nothing.
//   ReturningHalfHello   the same, and a connection the server closes
//               connects again at once from its address with another half
//               ClientHello, until the close: a flood that comes back.
//   Calls       a whole request given at construction, sent again on its
//               keep-alive connection as soon as its answer has come, until
//               the close: a client that keeps the server as busy as it
//               lets it. The answers are counted by their status.
#pragma once

#include <sys/types.h>

#include <string>

namespace kalvex::bench {

class SlowFlood {
 public:
  enum class Kind { HeaderLine, Silent, LargeBody, HalfHello, ReturningHalfHello, Calls };

  // call: the request a connection of Kind::Calls sends, again and again;
  // for Kind::LargeBody header lines more.
  SlowFlood(int connections, int perAddress, Kind kind = Kind::HeaderLine, std::string call = {});
  ~SlowFlood();  // ends the child
  SlowFlood(const SlowFlood&) = delete;
  SlowFlood& operator=(const SlowFlood&) = delete;

  // Empty when the child runs; else why not.
  const std::string& Error() const { return error_; }

  // Opens the connections to port and answers how many stand, each with
  // the partial header sent; -1 when the child failed (Error says why).
  int Open(int port);
  // Sends the next header line on each, waits a second and closes them
  // all; false when the child failed.
  bool Close();

  // What the connections of Kind::Calls met in the round that Close ended:
  // answers by status, and connections the server closed (for
  // Kind::ReturningHalfHello the times one came back).
  struct Answers {
    int ok = 0;     // 200
    int busy = 0;   // 503
    int other = 0;  // any other status
    int closed = 0;
  };
  const Answers& LastAnswers() const { return answers_; }

 private:
  int Ask(int command);

  pid_t child_ = -1;
  int channel_ = -1;  // a socket pair's end: commands down, answers up
  std::string error_;
  Answers answers_;
};

}  // namespace kalvex::bench
