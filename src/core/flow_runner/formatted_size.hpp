// The length of `pattern % operand` before it is made: Python's printf-style formatting of a text
// or of bytes, read field by field.
#pragma once

#include "core/flow_runner/printed_size.hpp"

namespace orvalle::flow_runner {

// An estimate from above: the pattern's own length, and for each field the larger of its width and
// what it writes of the value that it takes, as Python hands the values out. A precision cuts a
// text short but lengthens a number; a value that is not a text yet is counted whole, since it is
// printed whole before it is cut. The pattern is a text, bytes or a bytearray. Where Python would
// refuse the pattern or its values, the count stops, and so it may past `limit`.
double formatted_size(const Value& pattern, const Value& operand, const PrintedSize& sizes,
                      double limit);

}  // namespace orvalle::flow_runner
