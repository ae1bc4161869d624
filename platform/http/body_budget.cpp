/*
 * Shares one byte budget among peers, with a total and a count per peer under one mutex. Take
 * books the bytes at once or queues the caller in its peer's line; Give and Cancel then let Grant
 * book shares for waiters whose turn has come. Callbacks are collected under the lock and run
 * after its release, so they can call the budget again without deadlock.
 */
#include "platform/http/body_budget.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/debug_check.h"

namespace kalvex::http {

BodyBudget::Ticket BodyBudget::Take(const std::string& peer, std::size_t bytes, std::function<void()> granted) {
  if (Small(bytes)) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  Peer& p = peers_[peer];
  // Nobody overtakes the line: a small share does not starve a large one.
  if (ready_.empty() && p.line.empty() && Fits(bytes) && PeerFits(p, bytes)) {
    inUse_ += bytes;
    p.inUse += bytes;
    return 0;
  }
  const Ticket ticket = nextTicket_++;
  p.line.push_back({ticket, bytes, std::move(granted)});
  ++waiting_;
  // No Grant is needed: a peer listed here stands behind others, or its share has just failed to
  // fit the budget.
  MarkReady(peer, p);
  return ticket;
}

bool BodyBudget::Cancel(const std::string& peer, Ticket ticket) {
  std::vector<std::function<void()>> granted;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = peers_.find(peer);
    if (it == peers_.end()) return false;
    Peer& p = it->second;
    const auto w = std::find_if(p.line.begin(), p.line.end(), [&](const Waiter& x) { return x.ticket == ticket; });
    if (w == p.line.end()) return false;
    const bool first = w == p.line.begin();
    p.line.erase(w);
    --waiting_;
    if (first && p.ready) {
      // Its next waiter waits for the budget as well, or for its part.
      ready_.erase(std::find(ready_.begin(), ready_.end(), peer));
      p.ready = false;
      MarkReady(peer, p);
    }
    // The one left may have stood in front of others that fit.
    Grant(granted);
    // Grant neither adds nor erases peers, so the iterator is still valid.
    Forget(it);
  }
  for (auto& call : granted) call();
  return true;
}

void BodyBudget::Give(const std::string& peer, std::size_t bytes) {
  if (Small(bytes)) return;
  std::vector<std::function<void()>> granted;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = peers_.find(peer);
    KALVEX_CHECK_RULE(bytes <= inUse_ && it != peers_.end() && bytes <= it->second.inUse,
                      "Body budget: no more bytes are given back than the peer took");
    // The clamp keeps the unsigned count from wrapping round to a huge value.
    inUse_ -= std::min(bytes, inUse_);
    if (it != peers_.end()) {
      it->second.inUse -= std::min(bytes, it->second.inUse);
      MarkReady(peer, it->second);
    }
    Grant(granted);
    if (it != peers_.end()) Forget(it);
  }
  for (auto& call : granted) call();
}

void BodyBudget::MarkReady(const std::string& address, Peer& peer) {
  // With a budget of 64 MiB a peer's part is 8: while it holds 6, a first waiter for 4 is not
  // listed until 2 are given back.
  if (peer.ready || peer.line.empty() || !PeerFits(peer, peer.line.front().bytes)) return;
  peer.ready = true;
  ready_.push_back(address);
}

void BodyBudget::Grant(std::vector<std::function<void()>>& granted) {
  while (!ready_.empty()) {
    Peer& p = peers_.find(ready_.front())->second;
    Waiter& w = p.line.front();
    // Stops rather than trying the next peer, whose smaller share would otherwise overtake this
    // one.
    if (!Fits(w.bytes)) break;
    inUse_ += w.bytes;
    p.inUse += w.bytes;
    granted.push_back(std::move(w.granted));
    p.line.pop_front();
    --waiting_;
    // The peer's next waiter, if its part lets it, queues behind the
    // other peers'.
    std::string address = std::move(ready_.front());
    ready_.pop_front();
    p.ready = false;
    MarkReady(address, p);
  }
}

void BodyBudget::Forget(std::unordered_map<std::string, Peer>::iterator it) {
  const Peer& p = it->second;
  if (p.inUse == 0 && p.line.empty() && !p.ready) peers_.erase(it);
}

std::size_t BodyBudget::InUse() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return inUse_;
}

std::size_t BodyBudget::Waiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_;
}

}  // namespace kalvex::http
