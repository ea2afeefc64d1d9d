// The host's four ways in. Each picks a worker by the path's extension and calls it through the
// module. They differ in what they make of a failure, and of an extension that nobody serves.
#pragma once

#include "knowledge/document_extract/reader.hpp"

namespace orvalle::document_extract {

// A failure and an unserved extension alike give the record of an unknown type.
Value get_doc_meta(const Value& path);

// A failure reaches the caller, and a file with an unserved extension is read as plain text.
Value extract_text(const Value& path, const Value& offset, const Value& limit,
                   const Value& max_chars);

// An unserved extension gives an empty outline, and a failure one whose only line is the error.
Value extract_structure(const Value& path, const Value& max_depth, const Value& max_items);

// A failure and an unserved extension alike give no matches.
Value search_in_doc(const Value& path, const Text& keyword, const Value& max_matches);

// A Reader's operations with the parameters that Python sees.
namespace worker {

template <const Reader& reader>
Metadata meta(const Value& path) {
  return reader.metadata(path);
}

template <const Reader& reader>
Extract text(const Value& path, std::int64_t offset, std::int64_t limit, std::int64_t max_chars) {
  return reader.text(path, {offset, limit, max_chars});
}

template <const Reader& reader>
Outline structure(const Value& path, std::int64_t max_items) {
  return reader.outline(path, max_items);
}

// Every level of heading is listed, whatever the depth.
inline Outline word_structure(const Value& path, const Value& /*max_depth*/,
                              std::int64_t max_items) {
  return kWord.outline(path, max_items);
}

template <const Reader& reader>
std::vector<Match> search(const Value& path, const Text& keyword_lower, std::int64_t max_matches) {
  Search search(keyword_lower, max_matches);
  reader.search(path, search);
  return search.matches();
}

}  // namespace worker
}  // namespace orvalle::document_extract
