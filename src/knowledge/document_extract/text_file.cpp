#include "knowledge/document_extract/text_file.hpp"

#include <algorithm>

namespace orvalle::document_extract {
namespace {

constexpr std::size_t kReadSize = 128 * 1024;  // small enough to be counted while still in cache

// Whether a line ends with the byte `c`. Without a branch, so that loops over it are vectorised.
constexpr bool ends_line(char c, char next) { return (c == '\n') | ((c == '\r') & (next != '\n')); }

// The last byte ends a line whatever it is.
std::int64_t count_lines(std::string_view bytes) {
  constexpr std::size_t kStride = 128;  // a fixed length, and a count that fits a byte-wide lane
  std::int64_t count = 1;
  for (; bytes.size() > kStride; bytes.remove_prefix(kStride)) {
    std::uint8_t ends = 0;
    for (std::size_t i = 0; i < kStride; ++i) ends += ends_line(bytes[i], bytes[i + 1]);
    count += ends;
  }
  for (std::size_t i = 1; i < bytes.size(); ++i) count += ends_line(bytes[i - 1], bytes[i]);
  return count;
}

std::size_t first_line_size(std::string_view bytes) {
  const auto end = std::ranges::adjacent_find(bytes, ends_line);
  return end == bytes.end() ? bytes.size() : end - bytes.begin() + 1;
}

}  // namespace

Lines Lines::take(std::int64_t count) {
  const Lines all = *this;
  for (; count > 0 && !empty(); --count, ++position_) bytes_.remove_prefix(first_line_size(bytes_));
  return {all.bytes_.substr(0, all.bytes_.size() - bytes_.size()), all.position_};
}

Text Lines::text() const {
  const Text decoded = text_with_own_line_ends();
  return contains('\r') ? decoded.replace("\r\n", "\n").replace("\r", "\n") : decoded;
}

TextFile::TextFile(const Value& path)
    : file_(builtin("open")(library("os").call("fspath", path), "rb", "buffering"_a = 0)),
      close_([this] { file_.call("close"); }) {}

std::optional<Lines> TextFile::read() {
  buffer_.erase(0, block_size_);
  block_size_ = fill_buffer();
  if (block_size_ == 0) return std::nullopt;
  const std::string_view block(buffer_.data(), block_size_);
  return Lines(block, std::exchange(lines_read_, lines_read_ + count_lines(block)));
}

// Reads until the buffer holds whole lines, and gives their size. A line end counts once the byte
// after it is known, so that a CR is never parted from its LF.
std::size_t TextFile::fill_buffer() {
  while (true) {
    const Bytes more = file_.call("read", kReadSize).as<Bytes>();
    if (more.view().empty()) return buffer_.size();
    const std::size_t searched = std::max<std::size_t>(buffer_.size(), 1);
    buffer_ += more.view();
    for (std::size_t size = buffer_.size() - 1; size >= searched; --size) {
      if (ends_line(buffer_[size - 1], buffer_[size])) return size;
    }
  }
}

std::int64_t TextFile::count_all_lines() {
  while (read()) {
  }
  return lines_read_;
}

}  // namespace orvalle::document_extract
