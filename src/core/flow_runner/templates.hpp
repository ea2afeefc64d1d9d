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
Map render_params(const Engine& self, const Value& params, const Value& context);

}  // namespace orvalle::flow_runner
