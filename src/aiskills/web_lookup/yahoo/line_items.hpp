// What the rows of a financial statement are called in the text for the model.
#pragma once

#include "support/value.hpp"

namespace orvalle::web_lookup::yahoo {

// The label of a row; its own name when it has none.
Value line_item_label(const Value& name);

}  // namespace orvalle::web_lookup::yahoo
