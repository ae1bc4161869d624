/*
 * Turns the lists' error codes into exceptions and builds the owned, shortened string that the
 * short text list sorts in.
 */
#include "common/core/collections.h"

#include "platform/utf8.h"

namespace kalvex {

void CollectionError(std::int32_t code, std::int32_t info) {
  switch (code) {
    case coIndexError:
      throw CollException("Speicherlistenfehler, falscher Index: " + std::to_string(info));
    case coOverflow:
      throw CollException("Speicherlistenüberlauf - kann nicht vergrößern!");
    case coUnderflow:
      throw CollException("Speicherlistenunterlauf - kann nicht verkleinern!");
    default:
      break;
  }
}

bool TObShortstringCollection::Insert(std::string_view text) {
  // Cut before the search, so two texts that differ only past the cut have equal keys.
  auto item = std::make_unique<std::string>(utf8::Left(text, 255));
  return TObSortedCollection::Insert(std::move(item));
}

}  // namespace kalvex
