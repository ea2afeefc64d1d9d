// Keeps a request's credentials out of the log.
#pragma once

#include "support/text.hpp"

namespace orvalle::web_lookup {

// The line with "***" for the login in every address, and for the value of a header that the client
// has refused, which is typically a token pasted with its line break.
Text without_credentials(const Text& line);

}  // namespace orvalle::web_lookup
