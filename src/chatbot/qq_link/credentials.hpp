// A OneBot server's credentials can only be configured inside its address, and addresses are
// logged: by the channel itself, and in aiohttp's error texts.
#pragma once

#include "support/text.hpp"

namespace orvalle::qq_link {

// The text form of an address, or of an error that ends with one, with "***" for the password and
// for the value of `access_token`. Any other text is unchanged.
Text without_credentials(const Value& quoted);

}  // namespace orvalle::qq_link
