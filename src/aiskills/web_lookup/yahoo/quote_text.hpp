// A quote as the model reads it.
#pragma once

#include "support/text.hpp"

namespace orvalle::web_lookup::yahoo {

// `_format_yahoo_quote`: the quote, then its 52-week range and its "history" where it has them.
Text format_quote(const Value& quote);

}  // namespace orvalle::web_lookup::yahoo
