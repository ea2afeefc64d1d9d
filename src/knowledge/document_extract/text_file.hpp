// A text file read in blocks of whole lines, which are counted at once and decoded only on demand.
//
// The result is that of Python's text mode: a line ends at LF, CR LF or CR, each of which reads as
// LF; bytes that are not UTF-8 read as U+FFFD; a byte-order mark stays. Cutting the bytes at line
// ends first changes nothing, because no UTF-8 sequence, sound or broken, reaches across one.
#pragma once

#include "support/scope.hpp"
#include "support/text.hpp"

namespace orvalle::document_extract {

// Consecutive lines of a file, as its bytes.
class Lines {
 public:
  Lines(std::string_view bytes, std::int64_t position) : bytes_(bytes), position_(position) {}

  bool empty() const { return bytes_.empty(); }
  std::int64_t position() const { return position_; }  // of the first in the file, from 0
  bool contains(char ascii) const { return bytes_.find(ascii) != std::string_view::npos; }

  // Splits off the first `count` lines, or as many as there are.
  Lines take(std::int64_t count);

  Text text() const;
  Text text_with_own_line_ends() const { return decode_utf8(bytes_, "replace"); }  // cheaper

 private:
  std::string_view bytes_;
  std::int64_t position_;
};

class TextFile {
 public:
  explicit TextFile(const Value& path);

  // The next block, valid until the one after it is read. Nothing at the end of the file.
  std::optional<Lines> read();

  std::int64_t lines_read() const { return lines_read_; }

  // Reads on to the end.
  std::int64_t count_all_lines();

 private:
  std::size_t fill_buffer();

  Value file_;
  Finally close_;
  std::string buffer_;  // the current block, then the beginning of the next
  std::size_t block_size_ = 0;
  std::int64_t lines_read_ = 0;
};

}  // namespace orvalle::document_extract
