#include "core/prompt_budget/json_scan.hpp"

#include <algorithm>

#include "support/unicode.hpp"

namespace orvalle::prompt_budget {
namespace {

constexpr int kDeepest = 32;
constexpr std::size_t kMostDigits = 640;  // the lowest that sys.set_int_max_str_digits accepts
constexpr std::string_view kWords[] = {"true", "false", "null", "NaN", "Infinity", "-Infinity"};

constexpr bool is_one_of(char32_t c, std::string_view characters) {
  return std::ranges::any_of(characters, [c](char32_t listed) { return c == listed; });
}

constexpr bool is_hex_digit(char32_t c) {
  return unicode::is_ascii_digit(c) || is_one_of(unicode::ascii_lower(c), "abcdef");
}

// Walks JSON's grammar without building anything. Each rule moves past what it is named after, or
// gives false.
template <class Unit>
class Scanner {
 public:
  explicit Scanner(std::span<const Unit> text) : text_(text) {}

  std::size_t position() const { return position_; }
  bool at_end() const { return position_ == text_.size(); }

  void skip_blanks() {
    while (peek() == ' ' || peek() == '\n' || peek() == '\t' || peek() == '\r') ++position_;
  }

  bool punctuation(char32_t mark) {
    skip_blanks();
    return take(mark);
  }

  bool value(int depth) {
    if (depth > kDeepest) return false;
    if (punctuation('[')) return sequence(']', [&] { return value(depth + 1); });
    if (take('{')) return sequence('}', [&] { return member(depth + 1); });
    if (peek() == '"') return string();
    return word() || number();
  }

  bool may_begin_value() {
    while (punctuation('[')) continue;
    return is_one_of(peek(), "]{\"-0123456789") || word();
  }

 private:
  // NUL, which is allowed nowhere in JSON, stands for the end.
  char32_t peek() const { return at_end() ? 0 : text_[position_]; }

  bool take(char32_t wanted) {
    return take_if([wanted](char32_t c) { return c == wanted; });
  }

  bool take_if(auto is_wanted) {
    if (!is_wanted(peek())) return false;
    ++position_;
    return true;
  }

  bool sequence(char32_t closer, auto item) {
    if (punctuation(closer)) return true;
    do {
      if (!item()) return false;
    } while (punctuation(','));
    return take(closer);
  }

  bool member(int depth) {
    skip_blanks();
    return string() && punctuation(':') && value(depth);
  }

  bool string() {
    if (!take('"')) return false;
    do {
      while (peek() >= ' ' && peek() != '"' && peek() != '\\') ++position_;
      if (take('"')) return true;
    } while (take('\\') && escape());
    return false;
  }

  bool escape() {
    if (!take('u')) return take_if([](char32_t c) { return is_one_of(c, R"("\/bfnrt)"); });
    for (int digit = 0; digit < 4; ++digit) {
      if (!take_if(is_hex_digit)) return false;
    }
    return true;
  }

  bool word() {
    if (!is_one_of(peek(), "tfnNI-")) return false;  // what the words begin with
    const auto rest = text_.subspan(position_);
    for (const std::string_view word : kWords) {
      if (rest.size() >= word.size() &&
          std::equal(word.begin(), word.end(), rest.begin(), std::equal_to<char32_t>())) {
        position_ += word.size();
        return true;
      }
    }
    return false;
  }

  bool number() {
    take('-');
    if (!take('0') && !digits()) return false;
    if (take('.') && !digits()) return false;
    if (!take('e') && !take('E')) return true;
    if (!take('+')) take('-');
    return digits();
  }

  bool digits() {
    const std::size_t start = position_;
    while (unicode::is_ascii_digit(peek())) ++position_;
    return position_ > start && position_ - start <= kMostDigits;
  }

  std::span<const Unit> text_;
  std::size_t position_ = 0;
};

}  // namespace

bool may_be_json(const Text& text) {
  return text.code_points().visit([](auto units) { return Scanner(units).may_begin_value(); });
}

std::optional<ArrayHead> head_of_array(const Text& text, std::size_t count) {
  return text.code_points().visit([&](auto units) -> std::optional<ArrayHead> {
    Scanner scanner(units);
    if (!scanner.punctuation('[')) return std::nullopt;
    std::size_t total = 0;
    std::size_t head_end = 0;
    do {
      if (!scanner.value(1)) return std::nullopt;
      if (++total == count) head_end = scanner.position();
    } while (scanner.punctuation(','));
    if (total <= count || !scanner.punctuation(']')) return std::nullopt;
    scanner.skip_blanks();
    if (!scanner.at_end()) return std::nullopt;
    return ArrayHead{text.head(head_end) + "]", total};
  });
}

}  // namespace orvalle::prompt_budget
