// What a look at a text's characters tells about it as JSON, at a fraction of the cost of parsing.
//
// Python's parser stays the judge: both functions answer only where it is sure to agree.
#pragma once

#include "support/text.hpp"

namespace orvalle::prompt_budget {

// False only for a text that the parser is sure to refuse. Most tool output is prose or opens with
// a tag like "[Execution result]", and learning that from an exception costs more than the cut.
bool may_be_json(const Text& text);

struct ArrayHead {
  Text items;         // the first items, as a JSON array of their own
  std::size_t total;  // how many items the whole array has
};

// The first `count` items of a well-formed array that has more. Nothing for any other text, nor for
// one whose depth or numbers might be too much for the parser.
std::optional<ArrayHead> head_of_array(const Text& text, std::size_t count);

}  // namespace orvalle::prompt_budget
