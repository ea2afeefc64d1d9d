#include "knowledge/document_extract/keyword_filter.hpp"

#include <algorithm>

#include "support/unicode.hpp"

namespace orvalle::document_extract {
namespace {

constexpr std::size_t kLongestProbe = 32;  // bounds the worst case

// str.lower maps each character to one other by itself, with two exceptions. A capital sigma
// depends on its neighbours, so both small ones are taken for the same. U+0130 becomes "i" and a
// combining dot, which shifts what follows, so the probe ends before any such dot.
constexpr char32_t kSigma = U'σ';
constexpr char32_t kFinalSigma = U'ς';
constexpr char32_t kCombiningDot = 0x0307;

char32_t fold(char32_t c) {
  const char32_t lower = unicode::to_lower(c);
  return lower == kFinalSigma ? kSigma : lower;
}

}  // namespace

KeywordFilter::KeywordFilter(const Text& keyword_lower) {
  const CodePoints keyword = keyword_lower.code_points();
  const std::size_t most = std::min(keyword.size(), kLongestProbe);
  for (std::size_t i = 0; i < most && keyword[i] != kCombiningDot; ++i) probe_ += fold(keyword[i]);

  shift_.fill(probe_.size());
  for (std::size_t i = 0; i + 1 < probe_.size(); ++i) {
    shift_[probe_[i] & 0xFF] = probe_.size() - 1 - i;
  }
}

template <class Unit>
bool KeywordFilter::scan(std::span<const Unit> text) const {
  const std::size_t length = probe_.size();
  const char32_t wanted = probe_.back();
  for (std::size_t end = length; end <= text.size();) {
    char32_t last = fold(text[end - 1]);
    // The usual step has a loop of its own, in which no address has to wait for the table.
    while (shift_[last & 0xFF] == length && last != wanted) {
      if ((end += length) > text.size()) return false;
      last = fold(text[end - 1]);
    }
    if (last == wanted &&
        std::ranges::equal(text.subspan(end - length, length), probe_, {}, fold)) {
      return true;
    }
    end += shift_[last & 0xFF];
  }
  return false;
}

bool KeywordFilter::may_occur_in(const Text& text) const {
  return probe_.empty() || text.code_points().visit([this](auto units) { return scan(units); });
}

}  // namespace orvalle::document_extract
