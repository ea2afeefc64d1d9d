// The four things that can be asked of a document, and a Reader for each format in formats/.
//
// A Reader keeps nothing between calls, imports its library at each one, and throws when the file
// or the library fails.
#pragma once

#include "knowledge/document_extract/records.hpp"
#include "knowledge/document_extract/search.hpp"

namespace orvalle::document_extract {

// The part of a document that a caller wants, in the format's units: lines, slides and so on.
struct Window {
  struct Range {
    std::int64_t begin;  // from 0
    std::int64_t end;
  };

  // The positions that it covers among `total` units.
  Range among(std::int64_t total) const;

  std::int64_t offset;  // the first unit, from 1; 0 or less is the first too
  std::int64_t limit;   // how many units; 0 or less is all
  std::int64_t max_chars;
};

struct Reader {
  Metadata (*metadata)(const Value& path);
  Extract (*text)(const Value& path, Window window);
  Outline (*outline)(const Value& path, std::int64_t max_items);
  void (*search)(const Value& path, Search& search);
};

extern const Reader kPlainText;  // CSV too, and its metadata is that of a CSV file
extern const Reader kWord;
extern const Reader kExcel;
extern const Reader kPowerPoint;
extern const Reader kPdf;

}  // namespace orvalle::document_extract
