#include "support/text.hpp"

#include <algorithm>

#include "support/cpython.hpp"

namespace orvalle {
namespace {

using cpython::check;

Text own_text(PyObject* result) { return Value::own(result).as<Text>(); }

std::vector<Text> own_texts(PyObject* list) { return Value::own(list).as<std::vector<Text>>(); }

std::optional<std::size_t> search(const Text& text, const Text& part, std::size_t from, int way) {
  if (from > text.size()) return std::nullopt;
  const Py_ssize_t found = PyUnicode_Find(text.ptr(), part.ptr(), from, PY_SSIZE_T_MAX, way);
  if (found == -1) return std::nullopt;
  return check(found);
}

}  // namespace

bool Text::accepts(const Value& value) noexcept { return PyUnicode_Check(value.ptr()); }

Text::Text(std::u32string_view code_points)
    : Value(own(PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, code_points.data(),
                                          std::ssize(code_points)))) {}

Text::Text(const CodePoints& code_points)
    : Value(own(code_points.visit([](auto units) {
        return PyUnicode_FromKindAndData(sizeof(units[0]), units.data(), std::ssize(units));
      }))) {}

std::size_t Text::size() const noexcept { return PyUnicode_GET_LENGTH(ptr()); }
bool Text::is_ascii() const noexcept { return PyUnicode_IS_ASCII(ptr()); }

CodePoints Text::code_points() const noexcept {
  return {PyUnicode_DATA(ptr()), size(), static_cast<int>(PyUnicode_KIND(ptr()))};
}

std::string Text::utf8() const {
  if (PyUnicode_IS_ASCII(ptr())) return {static_cast<const char*>(PyUnicode_DATA(ptr())), size()};
  const Value bytes = own(PyUnicode_AsEncodedString(ptr(), "utf-8", "surrogatepass"));
  return std::string(bytes.as<Bytes>().view());
}

Bytes Text::encode() const { return own(PyUnicode_AsUTF8String(ptr())).as<Bytes>(); }

bool Text::starts_with(const Text& prefix) const {
  return check(PyUnicode_Tailmatch(ptr(), prefix.ptr(), 0, PY_SSIZE_T_MAX, -1));
}

bool Text::ends_with(const Text& suffix) const {
  return check(PyUnicode_Tailmatch(ptr(), suffix.ptr(), 0, PY_SSIZE_T_MAX, +1));
}

std::optional<std::size_t> Text::find(const Text& part, std::size_t from) const {
  return search(*this, part, from, +1);
}

std::optional<std::size_t> Text::rfind(const Text& part) const {
  return search(*this, part, 0, -1);
}

std::size_t Text::count(const Text& part) const {
  return check(PyUnicode_Count(ptr(), part.ptr(), 0, PY_SSIZE_T_MAX));
}

Text Text::slice(std::int64_t start, std::int64_t stop) const {
  Py_ssize_t first = start;
  Py_ssize_t last = stop;
  PySlice_AdjustIndices(size(), &first, &last, 1);
  return own_text(PyUnicode_Substring(ptr(), first, last));
}

Text Text::strip(const Value& characters) const { return call("strip", characters).as<Text>(); }
Text Text::lstrip(const Value& characters) const { return call("lstrip", characters).as<Text>(); }
Text Text::rstrip(const Value& characters) const { return call("rstrip", characters).as<Text>(); }
Text Text::lower() const { return call("lower").as<Text>(); }
Text Text::upper() const { return call("upper").as<Text>(); }

Text Text::replace(const Text& old, const Text& replacement, std::int64_t most) const {
  return own_text(PyUnicode_Replace(ptr(), old.ptr(), replacement.ptr(), most));
}

Text Text::repeat(std::int64_t times) const { return own_text(PySequence_Repeat(ptr(), times)); }
Text Text::concat(const Text& more) const { return own_text(PyUnicode_Concat(ptr(), more.ptr())); }

std::vector<Text> Text::split() const { return own_texts(PyUnicode_Split(ptr(), nullptr, -1)); }
std::vector<Text> Text::split(const Text& separator, std::int64_t most) const {
  return own_texts(PyUnicode_Split(ptr(), separator.ptr(), most));
}
std::vector<Text> Text::lines() const { return own_texts(PyUnicode_Splitlines(ptr(), 0)); }

bool Bytes::accepts(const Value& value) noexcept { return PyBytes_Check(value.ptr()); }

Bytes::Bytes(std::string_view data)
    : Value(own(PyBytes_FromStringAndSize(data.data(), std::ssize(data)))) {}

std::string_view Bytes::view() const noexcept {
  return {PyBytes_AS_STRING(ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(ptr()))};
}

Text Bytes::decode(const char* errors) const { return decode_utf8(view(), errors); }

bool ByteArray::accepts(const Value& value) noexcept { return PyByteArray_Check(value.ptr()); }

std::string_view ByteArray::view() const noexcept {
  return {PyByteArray_AS_STRING(ptr()), static_cast<std::size_t>(PyByteArray_GET_SIZE(ptr()))};
}

std::optional<std::size_t> buffer_size(const Value& object) {
  if (!PyObject_CheckBuffer(object.ptr())) return std::nullopt;
  Py_buffer buffer;
  if (PyObject_GetBuffer(object.ptr(), &buffer, PyBUF_FULL_RO) != 0) cpython::throw_pending();
  const auto size = static_cast<std::size_t>(buffer.len);
  PyBuffer_Release(&buffer);
  return size;
}

Text decode_utf8(std::string_view bytes, const char* errors) {
  return own_text(PyUnicode_DecodeUTF8(bytes.data(), std::ssize(bytes), errors));
}

Text join(const Text& separator, const Value& texts) {
  return own_text(PyUnicode_Join(separator.ptr(), texts.ptr()));
}

template <class Unit>
void TextBuilder::append(std::span<const Unit> units) {
  if (sizeof(Unit) == 1 && wide_.empty()) {
    narrow_.insert(narrow_.end(), units.begin(), units.end());
    return;
  }
  wide_.insert(wide_.end(), narrow_.begin(), narrow_.end());
  narrow_.clear();
  wide_.insert(wide_.end(), units.begin(), units.end());
}

TextBuilder& TextBuilder::operator+=(char32_t code_point) {
  if (!wide_.empty()) {
    wide_.push_back(code_point);
  } else if (code_point <= 0xFF) {
    narrow_.push_back(code_point);
  } else {
    append(std::span<const char32_t>(&code_point, 1));
  }
  return *this;
}

TextBuilder& TextBuilder::operator+=(const Text& text) {
  text.code_points().visit([&](auto units) { append(units); });
  return *this;
}

void TextBuilder::append(const Text& text, std::size_t start, std::size_t stop) {
  stop = std::min(stop, text.size());
  if (start >= stop) return;
  text.code_points().visit([&](auto units) { append(units.subspan(start, stop - start)); });
}

Text TextBuilder::build() const {
  if (wide_.empty()) return Text(CodePoints(narrow_.data(), narrow_.size(), 1));
  return Text(std::u32string_view(wide_.data(), wide_.size()));
}

void TextBuilder::clear() noexcept {
  narrow_.clear();
  wide_.clear();
}

}  // namespace orvalle
