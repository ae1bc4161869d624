#include "platform/http/body_budget.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/debug_check.h"

namespace kalvex::http {

BodyBudget::Ticket BodyBudget::Take(std::size_t bytes, std::function<void()> granted) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Nobody overtakes the line: a small share does not starve a large one.
  if (line_.empty() && Fits(bytes)) {
    inUse_ += bytes;
    return 0;
  }
  const Ticket ticket = nextTicket_++;
  line_.push_back({ticket, bytes, std::move(granted)});
  return ticket;
}

bool BodyBudget::Cancel(Ticket ticket) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = std::find_if(line_.begin(), line_.end(), [&](const Waiter& w) { return w.ticket == ticket; });
  if (it == line_.end()) return false;
  line_.erase(it);
  return true;
}

void BodyBudget::Give(std::size_t bytes) {
  std::vector<std::function<void()>> granted;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    KALVEX_CHECK_RULE(bytes <= inUse_, "Body budget: no more bytes are given back than were taken");
    inUse_ -= std::min(bytes, inUse_);
    while (!line_.empty() && Fits(line_.front().bytes)) {
      inUse_ += line_.front().bytes;
      granted.push_back(std::move(line_.front().granted));
      line_.pop_front();
    }
  }
  for (auto& call : granted) call();
}

std::size_t BodyBudget::InUse() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return inUse_;
}

std::size_t BodyBudget::Waiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return line_.size();
}

}  // namespace kalvex::http
