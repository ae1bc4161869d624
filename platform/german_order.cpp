#include "platform/german_order.h"

#include <unicode/ucol.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace kalvex {

namespace {

struct CollatorCloser {
  void operator()(UCollator* c) const { ucol_close(c); }
};

// One collator per thread: ICU's collators may be shared only read-only,
// and a thread of its own costs one open, which ICU serves from its cache.
UCollator* GermanCollator() {
  thread_local std::unique_ptr<UCollator, CollatorCloser> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, CollatorCloser> c(ucol_open("de_DE", &status));
    if (U_FAILURE(status) || c == nullptr) throw std::runtime_error("ICU collator de_DE not available");
    ucol_setStrength(c.get(), UCOL_TERTIARY);
    return c;
  }();
  return collator.get();
}

int CompareBytes(std::string_view a, std::string_view b) {
  const int c = std::memcmp(a.data(), b.data(), a.size() < b.size() ? a.size() : b.size());
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

int CompareGerman(std::string_view a, std::string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult r = ucol_strcollUTF8(GermanCollator(), a.data(), static_cast<int32_t>(a.size()), b.data(),
                                              static_cast<int32_t>(b.size()), &status);
  if (U_SUCCESS(status) && r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
  return CompareBytes(a, b);
}

}  // namespace kalvex
