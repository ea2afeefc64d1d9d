// The tokens of a text.
//
// First, for each run of CJK ideographs, its characters and then its pairs of neighbours; after all
// of those, the runs of ASCII letters and digits in the lower-cased text. Anything else separates.
#pragma once

#include <functional>
#include <string_view>

#include "support/containers.hpp"
#include "support/text.hpp"

namespace orvalle::rag {

// Receives a token in UTF-8, valid for the length of the call.
using TokenSink = std::function<void(std::string_view token)>;

void for_each_token(const CodePoints& text, const TokenSink& sink);

List tokenize(const Value& text);

}  // namespace orvalle::rag
