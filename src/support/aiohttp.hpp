// HTTP requests through aiohttp, which is imported at each use: ImportError when it is missing.
#pragma once

#include "support/containers.hpp"
#include "support/task.hpp"
#include "support/text.hpp"

namespace orvalle::aiohttp {

// A finished exchange: the body has been read and the connection released. A body that did not
// arrive is an error only for those who ask for it, since the status may be all that matters.
class Response : public Value {
 public:
  Response(Value response, Value read_error)
      : Value(std::move(response)), read_error_(std::move(read_error)) {}

  int status() const { return attr("status").as<int>(); }

  // Decoded by aiohttp's rules, content-type check included. Neither waits for the network.
  Task<Text> text() const;
  Task<Value> json() const;

  int traverse(const Visit& visit) const {
    return visit(static_cast<const Value&>(*this), read_error_);
  }

 private:
  Value read_error_;  // None when the body is whole
};

Value new_session();
Value total_timeout(const Value& seconds);  // for the option "timeout"

// `options` are the keywords of ClientSession.request: "params", "json", "headers" and so on.
Task<Response> request(Value session, Text method, Value url, Map options);

// The same in a session of its own, which is closed on every way out.
Task<Response> request_once(Text method, Value url, Map options);

}  // namespace orvalle::aiohttp
