#include "core/settings_guard/word_breaks.hpp"

#include <algorithm>
#include <iterator>

namespace orvalle::settings_guard {
namespace {

// How a letter takes part in a word; Unicode calls the first kind ALetter or Hebrew_Letter.
enum class Kind { alphabetic, katakana, alone };

struct Range {
  char32_t first;
  char32_t last;
  Kind kind;
};

// The letters that are not alphabetic, in order: ideographs, hiragana and katakana, and the
// letters whose line breaking needs a dictionary. Of each block only its letters are ever looked
// up, so a block stands whole.
constexpr Range kRanges[] = {
    {0x0E00, 0x0EFF, Kind::alone},     // Thai, Lao
    {0x1000, 0x109F, Kind::alone},     // Myanmar
    {0x1780, 0x17FF, Kind::alone},     // Khmer
    {0x1950, 0x19FF, Kind::alone},     // Tai Le, New Tai Lue, Khmer symbols
    {0x1A20, 0x1AAF, Kind::alone},     // Tai Tham
    {0x3006, 0x3006, Kind::alone},     // the ideographic closing mark
    {0x3031, 0x3035, Kind::katakana},  // the vertical kana repeat marks
    {0x3040, 0x309F, Kind::alone},     // hiragana
    {0x30A0, 0x30FA, Kind::katakana},  // katakana
    {0x30FC, 0x30FF, Kind::katakana},  // the prolonged sound mark and the katakana iteration marks
    {0x31F0, 0x31FF, Kind::katakana},  // small katakana for Ainu
    {0x3400, 0x4DBF, Kind::alone},     // CJK ideographs, extension A
    {0x4E00, 0x9FFF, Kind::alone},     // CJK ideographs
    {0xA9E0, 0xA9FF, Kind::alone},     // Myanmar, extended B
    {0xAA60, 0xAADF, Kind::alone},     // Myanmar, extended A; Tai Viet
    {0xF900, 0xFAFF, Kind::alone},     // CJK compatibility ideographs
    {0xFF66, 0xFF9D, Kind::katakana},  // halfwidth katakana
    {0x11700, 0x1174F, Kind::alone},   // Ahom
    {0x17000, 0x18D8F, Kind::alone},   // Tangut, Khitan
    {0x1AFF0, 0x1B000, Kind::katakana},  // kana extended B; the first kana supplement
    {0x1B001, 0x1B11F, Kind::alone},     // hiragana and hentaigana
    {0x1B120, 0x1B122, Kind::katakana},  // archaic katakana
    {0x1B132, 0x1B132, Kind::alone},     // small hiragana
    {0x1B150, 0x1B152, Kind::alone},     // small hiragana
    {0x1B155, 0x1B155, Kind::katakana},  // small katakana
    {0x1B164, 0x1B167, Kind::katakana},  // small katakana
    {0x1B170, 0x1B2FF, Kind::alone},     // Nüshu
    {0x20000, 0x3FFFF, Kind::alone},     // CJK ideographs, the later extensions
};

Kind kind_of(char32_t letter) noexcept {
  if (letter < kRanges[0].first) return Kind::alphabetic;
  const auto after =
      std::upper_bound(std::begin(kRanges), std::end(kRanges), letter,
                       [](char32_t c, const Range& range) { return c < range.first; });
  const Range& range = *std::prev(after);
  return letter <= range.last ? range.kind : Kind::alphabetic;
}

}  // namespace

bool letters_join(char32_t before, char32_t after) noexcept {
  const Kind kind = kind_of(before);
  return kind != Kind::alone && kind == kind_of(after);
}

}  // namespace orvalle::settings_guard
