// One search for a keyword, ignoring case. A reader walks its document and offers each unit's text.
#pragma once

#include "knowledge/document_extract/records.hpp"

namespace orvalle::document_extract {

// How many characters are shown on either side of the keyword.
inline constexpr std::int64_t kNarrowContext = 80;
inline constexpr std::int64_t kWideContext = 120;

class Search {
 public:
  Search(Text keyword_lower, std::int64_t max_matches)
      : keyword_(std::move(keyword_lower)), max_matches_(max_matches) {}

  const Text& keyword() const { return keyword_; }
  bool occurs_in(const Text& text) const { return text.lower().find(keyword_).has_value(); }

  void record(Text location, std::int64_t number, const Text& text,
              std::int64_t window = kNarrowContext);

  // Asked after each `record`, so that even a limit of 0 yields the first match.
  bool is_complete() const { return std::ssize(matches_) >= max_matches_; }

  const std::vector<Match>& matches() const { return matches_; }

 private:
  Text keyword_;
  std::int64_t max_matches_;
  std::vector<Match> matches_;
};

// The first occurrence of the keyword with `window` characters on either side, and "..." where the
// text goes on. Without an occurrence, the first two windows of the text.
Text context_around(const Text& text, const Text& keyword_lower, std::int64_t window);

}  // namespace orvalle::document_extract
