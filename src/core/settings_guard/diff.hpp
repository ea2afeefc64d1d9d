// The key paths at which two configurations differ.
//
// An added or removed member is one path, however much it holds, and so is a list whose length has
// changed. Other values compare as in Python: 1 equals 1.0 and true.
//
// Where the guard's _diff_recursive is this module's own, a pair of maps or lists is a level of a
// Recursion: nested too deep for Python's recursion limit, they raise RecursionError, and the depth
// takes no native stack: in either build, 32 KiB of thread stack compares 100 nested maps and 1,400
// alike. A level takes 176 bytes of heap. (Through the method, a level took 1,014 bytes of stack
// in the release build and 3,789 in the sanitized one, and two levels of the limit.) A subclass
// that replaces the method and calls super() recurses through its own calls, as the same code in
// Python does: a level then takes two levels of the limit that sys.setrecursionlimit sets, and
// 1,616 bytes of native stack in the release build (4,736 in the sanitized one), from the heap
// where the thread's runs short.
#pragma once

#include "support/containers.hpp"
#include "support/text.hpp"

namespace orvalle::settings_guard {

// The three sorted lists of paths. A file that is missing or cannot be understood counts as empty.
Map diff_with_file(const Value& self, const Value& proposed);

// Appends the differences between two values that lie at `path`, which is empty for the top level.
void diff_values(const Value& self, const Value& before, const Value& after, const Text& path,
                 const List& changed, const List& added, const List& removed);

}  // namespace orvalle::settings_guard
