// Character classes exactly as Python's str and re define them, for hand-written scanners.
// ASCII is decided inline; the rest comes from the interpreter's own tables. No GIL is needed.
#pragma once

namespace orvalle::unicode {

namespace detail {
bool is_space(char32_t c) noexcept;
bool is_decimal(char32_t c) noexcept;
bool is_alpha(char32_t c) noexcept;
bool is_alnum(char32_t c) noexcept;
bool is_lower(char32_t c) noexcept;
bool is_upper(char32_t c) noexcept;
char32_t to_lower(char32_t c) noexcept;
bool is_printable(char32_t c) noexcept;
}  // namespace detail

constexpr bool is_ascii_digit(char32_t c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_lower(char32_t c) noexcept { return c >= 'a' && c <= 'z'; }
constexpr bool is_ascii_upper(char32_t c) noexcept { return c >= 'A' && c <= 'Z'; }
constexpr bool is_ascii_letter(char32_t c) noexcept { return is_ascii_lower(c | 0x20); }
constexpr bool is_ascii_alnum(char32_t c) noexcept {
  return is_ascii_letter(c) || is_ascii_digit(c);
}
constexpr char32_t ascii_lower(char32_t c) noexcept { return is_ascii_upper(c) ? c | 0x20 : c; }

// str.isspace, and \s
inline bool is_space(char32_t c) noexcept {
  return c < 0x80 ? (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) : detail::is_space(c);
}

// str.isdecimal, and \d
inline bool is_decimal(char32_t c) noexcept {
  return c < 0x80 ? is_ascii_digit(c) : detail::is_decimal(c);
}

inline bool is_alpha(char32_t c) noexcept {
  return c < 0x80 ? is_ascii_letter(c) : detail::is_alpha(c);
}

inline bool is_alnum(char32_t c) noexcept {
  return c < 0x80 ? is_ascii_alnum(c) : detail::is_alnum(c);
}

inline bool is_lower(char32_t c) noexcept {
  return c < 0x80 ? is_ascii_lower(c) : detail::is_lower(c);
}

inline bool is_upper(char32_t c) noexcept {
  return c < 0x80 ? is_ascii_upper(c) : detail::is_upper(c);
}

// str.isprintable: what repr() writes as it is rather than as an escape
inline bool is_printable(char32_t c) noexcept {
  return c < 0x80 ? c >= 0x20 && c < 0x7F : detail::is_printable(c);
}

// The first character of str.lower for `c` standing alone.
inline char32_t to_lower(char32_t c) noexcept {
  return c < 0x80 ? ascii_lower(c) : detail::to_lower(c);
}

// \w
inline bool is_word(char32_t c) noexcept { return c == '_' || is_alnum(c); }

}  // namespace orvalle::unicode
