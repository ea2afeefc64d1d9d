// The layout of a financial report, which is the same for both services.
#pragma once

#include "support/text.hpp"

namespace orvalle::web_lookup::market {

struct PeriodText {
  struct Figure {
    Value label;
    Text amount;
  };

  std::optional<Value> heading;  // without one, the period is numbered
  std::vector<Figure> figures;
};

// A title and the source, then a section for each of the report's "periods".
Text report_text(const Text& title, const char* source, const Value& report,
                 PeriodText (*describe)(const Value& period));

}  // namespace orvalle::web_lookup::market
