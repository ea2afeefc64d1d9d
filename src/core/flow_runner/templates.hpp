// Placeholders in step parameters:
//
//   {{steps.N.result}}  {{variables.name}}  {{secrets.name}}  {{agentid}}  {{now}}  {{context_key}}
//
// A placeholder ends at the first "}}" on its line, and blanks around its key do not count. What it
// names is inserted as it is: not quoted, and not scanned again. An unknown one gives the empty
// text.
#pragma once

#include "core/flow_runner/engine.hpp"

namespace orvalle::flow_runner {

Value render_template(const Engine& self, const Value& text, const Value& context);

// A new map in which texts are rendered: those in maps at any depth, and those directly in a list.
// A map is a level of a Recursion: nested too deep for Python's recursion limit, maps raise
// RecursionError, and the depth takes no native stack: the least thread stack that renders 100
// nested maps, 32 KiB in the release build and 36 KiB in the sanitized one, renders 1,400 too. A
// level takes 192 bytes of heap. (Rendered recursively, a level took 195 bytes of stack in the
// release build and 696 in the sanitized one.) A subclass whose _render_params calls super()
// recurses through its own calls, as the same code in Python does: a level then takes two levels
// of the limit that sys.setrecursionlimit sets, and 1,568 bytes of native stack in the release
// build (4,656 in the sanitized one), from the heap where the thread's runs short.
Map render_params(const Engine& self, const Value& params, const Value& context);

}  // namespace orvalle::flow_runner
