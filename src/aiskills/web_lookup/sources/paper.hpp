// One result of an academic search.
#pragma once

#include "support/containers.hpp"
#include "support/text.hpp"

namespace orvalle::web_lookup::sources {

// The fields that are Values are passed on as the source gave them, which may be None.
struct Paper {
  Value title;
  Text authors;
  Text year;
  Value venue = "";
  Value citations = "";  // a count, or the empty text when the source has none
  Value url = "";
  Value pdf_url = "";
  Text abstract;  // whole; the record has its beginning as "snippet"

  Map to_python() const;
};

inline constexpr std::size_t kAuthorsShown = 5;

// The first few names, and "..." when `total` is more than that.
Text author_line(const List& names, std::size_t total);

}  // namespace orvalle::web_lookup::sources
