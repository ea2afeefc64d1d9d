// Engine: the `self` of WorkflowEngine's methods. Its one attribute is the storage: runs overlap,
// so nothing of a run may live here.
#pragma once

#include "host/storage.hpp"
#include "support/text.hpp"

namespace orvalle::flow_runner {

class Engine : public Value {
 public:
  static constexpr const char* kTypeName = "WorkflowEngine";
  static bool accepts(const Value&) noexcept { return true; }
  Engine(Unchecked, Value self) : Value(std::move(self)) {}

  host::Storage storage() const { return host::Storage(attr("_storage")); }
};

// Opens the host's own storage when none is given.
void construct(const Engine& self, const Value& storage);

// An id such as "wf_1767225600_3fa2c1": the prefix, the Unix time and the start of `entropy`.
Text make_id(const char* prefix, const Text& entropy);

}  // namespace orvalle::flow_runner
