// Key combinations as users write them, such as "Ctrl + Enter", in the names that a web page and X
// know them by. A name that is not in the table is passed on as it is.
#pragma once

#include "support/text.hpp"

namespace orvalle::flow_runner {

struct PageKeystroke {
  Text key;  // the first key that is no modifier, or else "Enter"
  std::vector<Text> modifiers;
};

PageKeystroke page_keystroke(const Text& combination);
Text x11_keystroke(const Text& combination);

}  // namespace orvalle::flow_runner
