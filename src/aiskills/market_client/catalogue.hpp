// Reading the marketplace. No coroutine here raises: a failure gives an empty list or None.
#pragma once

#include "aiskills/market_client/client.hpp"
#include "support/task.hpp"

namespace orvalle::market_client {

// Through the tool when there is one, else through the registry; never both.
Task<Value> search(Client self, Value query, Value limit);
Task<Value> explore(Client self, Value sort, Value limit);

Task<Value> search_with_tool(Client self, Value query, Value limit);
Task<Value> search_with_aiohttp(Client self, Value query, Value limit);
Task<Value> search_with_urllib(Client self, Value query, Value limit);

// One item for each line that is JSON, or a slug followed by more words.
List parse_search_output(const Client& self, const Text& output);

// From the tool, and from the registry when the tool is missing or fails.
Task<Value> skill_details(Client self, Value slug);

// The registry's security verdict.
Task<Value> moderation(Client self, Value slug);

}  // namespace orvalle::market_client
