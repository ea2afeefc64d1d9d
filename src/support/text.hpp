// Text: a Python string with C++ manners. Lengths, positions and cuts count code points, and a lone
// surrogate passes through unharmed. Bytes and ByteArray: Python's bytes and bytearray.
#pragma once

#include "support/value.hpp"

namespace orvalle {

class Bytes;

// A read-only view of a Text's code points, for hot loops. It must not outlive the Text.
class CodePoints {
 public:
  CodePoints(const void* data, std::size_t size, int width) noexcept
      : data_(data), size_(size), width_(width) {}

  std::size_t size() const noexcept { return size_; }

  // Calls `scan` with a span of 8-, 16- or 32-bit code points, whichever the text is stored in.
  template <class Scan>
  decltype(auto) visit(Scan&& scan) const {
    if (width_ == 1) return scan(units<std::uint8_t>());
    if (width_ == 2) return scan(units<std::uint16_t>());
    return scan(units<std::uint32_t>());
  }

  char32_t operator[](std::size_t index) const noexcept {
    return visit([index](auto units) -> char32_t { return units[index]; });
  }

 private:
  template <class Unit>
  std::span<const Unit> units() const noexcept {
    return {static_cast<const Unit*>(data_), size_};
  }

  const void* data_;
  std::size_t size_;
  int width_;
};

class Text : public Value {
 public:
  static constexpr const char* kTypeName = "str";
  static bool accepts(const Value& value) noexcept;

  Text() : Value("") {}
  Text(const char* utf8) : Value(utf8 ? utf8 : "") {}
  Text(std::string_view utf8) : Value(utf8) {}
  Text(const std::string& utf8) : Value(utf8) {}
  explicit Text(std::u32string_view code_points);
  explicit Text(const CodePoints& code_points);
  Text(Unchecked, Value text) : Value(std::move(text)) {}

  std::size_t size() const noexcept;
  bool empty() const noexcept { return size() == 0; }
  bool is_ascii() const noexcept;  // known to the interpreter, so it costs no scan
  CodePoints code_points() const noexcept;
  std::string utf8() const;  // surrogates included, so that Text(text.utf8()) == text
  Bytes encode() const;      // strict UTF-8

  bool starts_with(const Text& prefix) const;
  bool ends_with(const Text& suffix) const;
  std::optional<std::size_t> find(const Text& part, std::size_t from = 0) const;
  std::optional<std::size_t> rfind(const Text& part) const;
  std::size_t count(const Text& part) const;

  Text slice(std::int64_t start, std::int64_t stop = INT64_MAX) const;  // Python's [start:stop]
  Text head(std::int64_t count) const { return slice(0, count); }
  Text tail(std::size_t count) const { return slice(count < size() ? size() - count : 0); }

  // Without an argument these remove white space, otherwise any of the given characters.
  Text strip(const Value& characters = None) const;
  Text lstrip(const Value& characters = None) const;
  Text rstrip(const Value& characters = None) const;
  Text lower() const;
  Text upper() const;
  Text replace(const Text& old, const Text& replacement, std::int64_t most = -1) const;
  Text repeat(std::int64_t times) const;
  Text or_else(const Text& fallback) const { return empty() ? fallback : *this; }

  std::vector<Text> split() const;  // at runs of white space
  std::vector<Text> split(const Text& separator, std::int64_t most = -1) const;
  std::vector<Text> lines() const;  // str.splitlines

  Text& operator+=(const Text& more) { return *this = *this + more; }
  friend Text operator+(const Text& a, const Text& b) { return a.concat(b); }

 private:
  Text concat(const Text& more) const;
};

class Bytes : public Value {
 public:
  static constexpr const char* kTypeName = "bytes";
  static bool accepts(const Value& value) noexcept;

  explicit Bytes(std::string_view data = "");
  Bytes(Unchecked, Value bytes) : Value(std::move(bytes)) {}

  std::string_view view() const noexcept;            // must not outlive the Bytes
  Text decode(const char* errors = "strict") const;  // as UTF-8
};

// A Python bytearray, or an instance of a subclass.
class ByteArray : public Value {
 public:
  static constexpr const char* kTypeName = "bytearray";
  static bool accepts(const Value& value) noexcept;

  ByteArray(Unchecked, Value array) : Value(std::move(array)) {}

  std::string_view view() const noexcept;  // valid until the array is resized or dropped
};

// The length in bytes of an object that has the buffer protocol (bytes, bytearray, memoryview,
// array.array...), read from the buffer itself rather than through len(); nothing for any other.
std::optional<std::size_t> buffer_size(const Value& object);

// The text form of a value, except that None gives the empty text.
inline Text text_or_empty(const Value& value) { return value.is_none() ? Text() : value.str(); }

// Decodes UTF-8 with one of Python's error handlers, such as "replace".
Text decode_utf8(std::string_view bytes, const char* errors);

// `separator.join(texts)`, for a std::vector<Text> or any Python iterable of strings.
Text join(const Text& separator, const Value& texts);

namespace detail {
Text format_fields(const Text& pattern, std::span<const Value> values);  // format.cpp
}

// `format("{} of {:.1f}", a, b)` is Python's str.format. It is an object rather than a function so
// that argument-dependent lookup can never prefer std::format.
inline constexpr auto format = []<class... Args>(const Text& pattern, Args&&... args) {
  if constexpr ((std::same_as<std::remove_cvref_t<Args>, Argument> || ...)) {
    return pattern.call("format", std::forward<Args>(args)...).template as<Text>();
  } else {
    const std::array<Value, sizeof...(Args)> values{Value(std::forward<Args>(args))...};
    return detail::format_fields(pattern, values);
  }
};

// Assembles a Text from many small pieces in linear time.
class TextBuilder {
 public:
  TextBuilder& operator+=(char32_t code_point);
  TextBuilder& operator+=(const Text& text);
  void append(const Text& text, std::size_t start, std::size_t stop);

  std::size_t size() const noexcept { return narrow_.size() + wide_.size(); }
  Text build() const;
  void clear() noexcept;  // keeps the memory for the next text

 private:
  template <class Unit>
  void append(std::span<const Unit> units);

  // The text is in one of the two: most texts never need more than a byte for a code point.
  std::vector<std::uint8_t> narrow_;
  std::vector<char32_t> wide_;
};

}  // namespace orvalle
