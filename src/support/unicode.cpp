#include "support/unicode.hpp"

#include "support/cpython.hpp"

namespace orvalle::unicode::detail {

bool is_space(char32_t c) noexcept { return Py_UNICODE_ISSPACE(c); }
bool is_decimal(char32_t c) noexcept { return Py_UNICODE_ISDECIMAL(c); }
bool is_alpha(char32_t c) noexcept { return Py_UNICODE_ISALPHA(c); }
bool is_alnum(char32_t c) noexcept { return Py_UNICODE_ISALNUM(c); }
bool is_lower(char32_t c) noexcept { return Py_UNICODE_ISLOWER(c); }
bool is_upper(char32_t c) noexcept { return Py_UNICODE_ISUPPER(c); }
char32_t to_lower(char32_t c) noexcept { return Py_UNICODE_TOLOWER(c); }
bool is_printable(char32_t c) noexcept { return Py_UNICODE_ISPRINTABLE(c); }

}  // namespace orvalle::unicode::detail
