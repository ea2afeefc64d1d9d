// Where Unicode's word boundaries (UAX #29) fall between two letters.
//
// Letters of the alphabets, such as Latin, Greek, Cyrillic, Armenian, Hebrew, Arabic, Devanagari
// and Hangul, run on into one word, whichever of them meet; so do katakana among themselves. An
// ideograph, a hiragana and a letter of the scripts written without spaces between words (Thai,
// Lao, Khmer, Myanmar and their neighbours) stands alone, so a boundary falls on each side of it:
// 服务port is 服|务|port, サーバーport is サーバー|port, but сервисport and 서버port are one word
// each.
#pragma once

namespace orvalle::settings_guard {

// Both characters are letters, by str.isalpha.
bool letters_join(char32_t before, char32_t after) noexcept;

}  // namespace orvalle::settings_guard
