// Requests that do not hold up the event loop.
#pragma once

#include <functional>

#include "support/containers.hpp"
#include "support/task.hpp"

namespace orvalle::web_lookup {

// Runs `work` in the loop's thread pool and makes the last error status that it leaves the
// caller's. After `seconds` the wait ends in TimeoutError while the work runs on, so `work` must
// own all that it uses.
Task<Value> off_loop(std::function<Value()> work, int seconds);

// The client's time-out bounds each phase of a request; only the wait bounds the whole.
struct Limits {
  int request_seconds;
  int wait_seconds;
};

struct Request {
  Value url;
  Value params;
  Value headers;
  Limits limits;
  Value method;  // None is a GET
  Value body;

  // Blocks, in the module's `_safe_request`. None when the request failed.
  Value send() const;
};

// Sends the request off the loop and gives what `decode` makes of the response, also off the loop.
// None when the request failed.
Task<Value> fetch(Request request, std::function<Value(const Value& response)> decode);

// Decoders for `fetch`.
Value body_text(const Value& response);
Value json_object(const Value& response);  // None for a body that is anything else, or empty

}  // namespace orvalle::web_lookup
