// Reading a step's parameters. A placeholder always renders as text, so numbers may arrive as text.
#pragma once

#include <algorithm>

#include "support/containers.hpp"
#include "support/errors.hpp"

namespace orvalle::flow_runner {

// The parameter `key`; a ValueError with `complaint` when it is absent or empty.
inline Value required(const Map& params, const char* key, const char* complaint) {
  Value value = params.get(key);
  if (!value) throw ValueError(complaint);
  return value;
}

// Python's int(value), held within 64 bits.
inline std::int64_t whole_number(const Value& value) {
  return builtin("int")(value).as<std::int64_t>();
}

struct TimeLimit {
  std::int64_t fallback;
  std::int64_t least;
  std::int64_t most;

  // The parameter "timeout", in seconds.
  std::int64_t read(const Map& params) const {
    return std::clamp(whole_number(params.get("timeout", fallback)), least, most);
  }
};

}  // namespace orvalle::flow_runner
