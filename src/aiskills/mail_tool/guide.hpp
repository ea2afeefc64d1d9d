// The configuration guide, shown on request and with every complaint about missing settings.
#pragma once

#include "support/text.hpp"

namespace orvalle::mail_tool {

Text setup_guide();

}  // namespace orvalle::mail_tool
