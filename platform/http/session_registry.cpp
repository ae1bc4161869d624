/*
 * Issues session IDs, recognises them again and keeps a table of the sessions that must be
 * remembered. An ID is an encrypted block holding its own issue time and keep-alive, so Issue
 * stores nothing; Touch can accept an unstored ID by decrypting it through Open, and stores it
 * then. Keep stores one at once. SweepExpired and CloseAll take entries out under mutex_ and pass
 * their IDs to the close hook after letting the lock go. An ID neither used again nor kept runs
 * out without the hook.
 */
#include "platform/http/session_registry.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

#include "platform/trace.h"

namespace kalvex::http {

namespace {

constexpr char kHex[] = "0123456789abcdef";

std::string ToHex(const unsigned char* bytes, std::size_t n) {
  std::string out;
  out.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

bool FromHex(const std::string& text, unsigned char* bytes, std::size_t n) {
  // The exact length keeps the indexing below in range. After a false answer the output may be
  // partly written.
  if (text.size() != 2 * n) return false;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const int hi = digit(text[2 * i]);
    const int lo = digit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[i] = static_cast<unsigned char>(hi << 4 | lo);
  }
  return true;
}

// One AES-128 block, forwards or backwards.
bool Crypt(const std::array<unsigned char, 16>& key, const unsigned char* in, unsigned char* out, bool encrypt) {
  const std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int n = 0;
  // A single block needs no chaining and no IV. Padding must be off: with it, decryption would
  // hold the block back for a final call and n would be 0.
  return ctx && EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0) == 1 &&
         EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 && EVP_CipherUpdate(ctx.get(), out, &n, in, 16) == 1 && n == 16;
}

// The block under the ID: issue time in ms (5 bytes), keep-alive seconds
// (2), counter (7), and two zero bytes that an ID of another key or another
// server run almost never decrypts to.
constexpr std::size_t kLiveAt = 5;
// Bytes 7 to 13 are the counter, 14 and 15 the zeros; Issue and Open must agree on this layout.
constexpr std::size_t kCounterAt = 7;

}  // namespace

// Purely random: unlike the IDs from Issue, it carries no time or keep-alive.
std::string NewSessionId() {
  std::array<unsigned char, 16> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
    throw std::runtime_error("no random bytes for a session ID");
  return ToHex(bytes.data(), bytes.size());
}

SessionRegistry::SessionRegistry() {
  if (RAND_bytes(key_.data(), static_cast<int>(key_.size())) != 1)
    throw std::runtime_error("no random bytes for the session key");
}

void SessionRegistry::SetCloseHook(CloseHook hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  hook_ = std::move(hook);
}

std::string SessionRegistry::Issue(std::chrono::seconds keepAlive, Clock::time_point now) {
  // Counted from epoch_ so that it fits five bytes, which hold about 34 years of milliseconds.
  const auto ms = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - epoch_).count());
  // Two bytes hold 65535 seconds, some 18 hours; a keep-alive of 86400 goes into the ID as 65535,
  // while Keep stores it uncut.
  const auto live = static_cast<std::uint16_t>(std::min<std::int64_t>(keepAlive.count(), 0xffff));
  // Makes IDs issued within the same millisecond differ. Only the uniqueness of the number
  // matters, so relaxed order is enough.
  const std::uint64_t count = counter_.fetch_add(1, std::memory_order_relaxed);
  unsigned char block[16] = {};
  // Lowest byte first: 1000 ms is 0x3E8 and is laid down as E8 03 00 00 00.
  for (std::size_t i = 0; i < kLiveAt; ++i) block[i] = static_cast<unsigned char>(ms >> (8 * i));
  block[kLiveAt] = static_cast<unsigned char>(live);
  block[kLiveAt + 1] = static_cast<unsigned char>(live >> 8);
  for (std::size_t i = 0; i < 7; ++i) block[kCounterAt + i] = static_cast<unsigned char>(count >> (8 * i));
  unsigned char id[16];
  if (!Crypt(key_, block, id, true)) throw std::runtime_error("cannot make a session ID");
  return ToHex(id, sizeof id);
}

std::optional<SessionRegistry::Issued> SessionRegistry::Open(const std::string& id) const {
  unsigned char bytes[16];
  unsigned char block[16];
  if (!FromHex(id, bytes, sizeof bytes) || !Crypt(key_, bytes, block, false)) return std::nullopt;
  if (block[14] != 0 || block[15] != 0) return std::nullopt;
  std::uint64_t ms = 0;
  for (std::size_t i = 0; i < kLiveAt; ++i) ms |= static_cast<std::uint64_t>(block[i]) << (8 * i);
  // The bytes 2C 01 give 0x2C + 0x100 = 300 seconds.
  const auto live = static_cast<std::uint16_t>(block[kLiveAt] | block[kLiveAt + 1] << 8);
  return Issued{epoch_ + std::chrono::milliseconds(ms), std::chrono::seconds(live)};
}

std::string SessionRegistry::Touch(const std::string& requestedId, std::chrono::seconds keepAlive) {
  const Clock::time_point now = Clock::now();
  if (!requestedId.empty()) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = sessions_.find(requestedId);
    if (it != sessions_.end()) {
      // An entry past its time is not revived, nor is Open tried: the caller gets a new ID, and
      // the entry stays for SweepExpired, so that its hook still runs.
      if (it->second.expires > now) {
        // The stored keep-alive counts here; the argument matters only for a newly issued ID.
        it->second.expires = now + it->second.keepAlive;
        return requestedId;
      }
    } else if (const auto issued = Open(requestedId); issued && issued->at + issued->keepAlive > now) {
      // Issued and never stored: had it been stored at its issue it would
      // still be alive, so it is the same session.
      sessions_[requestedId] = Entry{issued->keepAlive, now + issued->keepAlive};
      return requestedId;
    }
  }
  return Issue(keepAlive, now);
}

void SessionRegistry::Keep(const std::string& id, std::chrono::seconds keepAlive) {
  const Clock::time_point now = Clock::now();
  std::lock_guard<std::mutex> lock(mutex_);
  // An entry already there keeps its keep-alive and expiry, which Touch has just restarted.
  sessions_.try_emplace(id, Entry{keepAlive, now + keepAlive});
}

std::size_t SessionRegistry::SweepExpired(Clock::time_point now) {
  std::vector<std::string> closed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      // Expiry at exactly now counts as over, the counterpart of the test in Touch.
      if (it->second.expires <= now) {
        closed.push_back(it->first);
        it = sessions_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Outside the lock, since RunHook takes mutex_ itself and a hook may call back into the
  // registry.
  RunHook(closed);
  return closed.size();
}

void SessionRegistry::CloseAll() {
  std::vector<std::string> closed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [id, entry] : sessions_) closed.push_back(id);
    // Emptied under the same lock as the copying, so a concurrent sweep cannot report these
    // sessions a second time.
    sessions_.clear();
  }
  RunHook(closed);
}

// Counts stored sessions only: expired ones until they are swept, but not IDs issued and never
// stored.
std::size_t SessionRegistry::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sessions_.size();
}

void SessionRegistry::RunHook(const std::vector<std::string>& closed) {
  CloseHook hook;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A copy, so that SetCloseHook can replace the hook while this one runs without the lock.
    hook = hook_;
  }
  if (!hook) return;
  for (const std::string& id : closed) {
    try {
      hook(id);
    } catch (const std::exception& e) {
      // One hook that fails must not keep the other closed sessions from theirs.
      Trace(std::string("Session close hook failed: ") + e.what());
    }
  }
}

}  // namespace kalvex::http
