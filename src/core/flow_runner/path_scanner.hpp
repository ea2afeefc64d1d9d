// File paths in free text.
#pragma once

#include "support/text.hpp"

namespace orvalle::flow_runner {

// `_FILE_EXT_PATTERN`: any number of "/segment"s, a dot and a known extension, in any letter case.
Value file_path_pattern();

struct PathMatch {
  std::size_t start;
  std::size_t stop;
};

// The matches of that pattern, in linear time. The expression itself is quadratic in the length of
// a path, and the texts come from web pages and models.
std::vector<PathMatch> find_file_paths(const Text& text);

// `_SAFE_PATH_RE`
Value safe_segment_pattern();

// `value` if it is made of letters, digits, "_", "." and "-"; ValueError otherwise.
Value safe_path_segment(const Value& value, const Value& field_name);

}  // namespace orvalle::flow_runner
