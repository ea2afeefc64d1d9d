// The search of every text in a configuration for suspicious content. Keys are not searched.
//
// A map or a list is a level of a Recursion: one nested too deep for Python's recursion limit is
// refused with RecursionError, and the depth takes no native stack: in either build, 32 KiB of
// thread stack scans 100 nested maps or lists and 1,400 alike. A level takes 352 bytes of heap.
// (Scanned recursively, a level took 369 bytes of stack in the release build and 2,038 in the
// sanitized one.)
#pragma once

#include "support/containers.hpp"
#include "support/text.hpp"

namespace orvalle::settings_guard {

void check_content(const Value& self, const Value& config, const List& errors);

// At most one finding for each text in `value`, which lies at `path`, in document order.
List scan_content(const Value& self, const Value& value, const Text& path);

}  // namespace orvalle::settings_guard
