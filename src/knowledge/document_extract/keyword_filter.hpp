// Rules out texts that cannot contain a keyword once they are lower-cased, without lower-casing
// them: Horspool's search over case-folded code points, which looks at only a few of them.
//
// It can be wrong in one direction only, so a text that passes still needs the exact test.
#pragma once

#include "support/text.hpp"

namespace orvalle::document_extract {

class KeywordFilter {
 public:
  explicit KeywordFilter(const Text& keyword_lower);

  bool may_occur_in(const Text& text) const;

 private:
  template <class Unit>
  bool scan(std::span<const Unit> text) const;

  std::u32string probe_;                 // the beginning of the keyword, folded
  std::array<std::uint8_t, 256> shift_;  // by the low byte of the character under the probe's last
};

}  // namespace orvalle::document_extract
