// The key paths at which two configurations differ.
//
// An added or removed member is one path, however much it holds, and so is a list whose length has
// changed. Other values compare as in Python: 1 equals 1.0 and true.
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
