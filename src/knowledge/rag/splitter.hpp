// Cuts a text into chunks of about `chunk_size` characters.
//
// Paragraphs are packed into a chunk for as long as they fit, and the next chunk opens with the
// last `overlap` characters of the one before. A paragraph too long for a chunk is packed line by
// line, unless it opens the text. No line is ever cut, so the size is a target and not a bound.
#pragma once

#include "support/containers.hpp"

namespace orvalle::rag {

List split_text(const Value& self, const Value& text);

}  // namespace orvalle::rag
