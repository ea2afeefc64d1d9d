#include "core/flow_runner/engine.hpp"

#include "support/system.hpp"

namespace orvalle::flow_runner {

void construct(const Engine& self, const Value& storage) {
  self.set_attr("_storage", storage.is_none() ? host::Storage::open() : storage);
}

Text make_id(const char* prefix, const Text& entropy) {
  return format("{}_{}_{}", prefix, static_cast<std::int64_t>(unix_time()), entropy.head(6));
}

}  // namespace orvalle::flow_runner
