#include "knowledge/rag/tokenizer.hpp"

#include "support/unicode.hpp"

namespace orvalle::rag {
namespace {

constexpr std::size_t kIdeographBytes = 3;

// The two characters beyond ASCII that lower-case into it.
constexpr char32_t kKelvinSign = U'\u212a';      // "k"
constexpr char32_t kDottedCapitalI = U'\u0130';  // "i" and a combining dot, which ends the word

constexpr bool is_ideograph(char32_t c) { return c >= U'\u4e00' && c <= U'\u9fff'; }

void append_ideograph(std::string& utf8, char32_t c) {
  utf8 += static_cast<char>(0xE0 | c >> 12);
  utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
  utf8 += static_cast<char>(0x80 | (c & 0x3F));
}

void emit_characters_and_pairs(std::string_view run, const TokenSink& sink) {
  for (const std::size_t width : {kIdeographBytes, 2 * kIdeographBytes}) {
    for (std::size_t at = 0; at + width <= run.size(); at += kIdeographBytes) {
      sink(run.substr(at, width));
    }
  }
}

template <class Unit>
void scan_ideographs(std::span<const Unit> text, const TokenSink& sink) {
  std::string run;
  for (const char32_t c : text) {
    if (is_ideograph(c)) {
      append_ideograph(run, c);
    } else if (!run.empty()) {
      emit_characters_and_pairs(run, sink);
      run.clear();
    }
  }
  emit_characters_and_pairs(run, sink);
}

template <class Unit>
void scan_words(std::span<const Unit> text, const TokenSink& sink) {
  std::string word;
  const auto end_word = [&] {
    if (!word.empty()) sink(word);
    word.clear();
  };
  for (const char32_t c : text) {
    if (unicode::is_ascii_alnum(c)) {
      word += static_cast<char>(unicode::ascii_lower(c));
    } else if (c == kKelvinSign) {
      word += 'k';
    } else {
      if (c == kDottedCapitalI) word += 'i';
      end_word();
    }
  }
  end_word();
}

}  // namespace

void for_each_token(const CodePoints& text, const TokenSink& sink) {
  text.visit([&](auto units) {
    scan_ideographs(units, sink);
    scan_words(units, sink);
  });
}

List tokenize(const Value& text) {
  const Text source = text.or_else("").as<Text>();
  List tokens;
  for_each_token(source.code_points(), [&](std::string_view token) { tokens.append(token); });
  return tokens;
}

}  // namespace orvalle::rag
