// Reading a CSV file through Python's `csv`, in its default dialect.
#pragma once

#include "support/scope.hpp"

namespace orvalle::tables {

// The file is UTF-8, with or without a byte-order mark; other bytes read as U+FFFD. It stays open
// for as long as this lives.
class CsvFile {
 public:
  explicit CsvFile(const Value& path);

  // An iterable of rows, each a list of texts. An empty line is an empty row.
  Value rows() const { return library("csv").call("reader", file_); }

 private:
  Value file_;
  Finally close_;
};

}  // namespace orvalle::tables
