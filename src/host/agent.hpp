// The host's agent framework, `agents.base`.
//
// The views read the host's objects at each use. A service that an agent lacks tests false.
#pragma once

#include "support/classes.hpp"

namespace orvalle::host {

// One request to an agent. Its inputs are in `metadata` and its results go to `working_memory`.
class AgentContext : public Value {
 public:
  static constexpr const char* kTypeName = "AgentContext";
  static bool accepts(const Value&) noexcept { return true; }  // whatever has the attributes

  AgentContext(Unchecked, Value context) : Value(std::move(context)) {}

  Value session_id() const { return attr("session_id"); }
  Value task_id() const { return attr("task_id"); }
  Value user_message() const { return attr("user_message"); }
  Value history() const { return attr("conversation_history"); }
  Value working_memory() const { return attr("working_memory"); }

  // A key that is present gives its value, however empty.
  Value input(const char* key, const Value& fallback = "") const {
    return attr("metadata").get(key, fallback);
  }
  void set_result(const char* key, const Value& value) const { working_memory().set(key, value); }
};

// An instance of a subclass of `BaseAgent`.
class Agent : public Value {
 public:
  static constexpr const char* kTypeName = "BaseAgent";
  static bool accepts(const Value&) noexcept { return true; }

  Agent(Unchecked, Value agent) : Value(std::move(agent)) {}

  Value config() const { return attr("config"); }
  Value memory() const { return attr("memory"); }
  Value llm() const { return attr("llm"); }
  Value executor() const { return attr("executor"); }
  Value skills() const { return attr("skills"); }

  // An awaitable for the model's answer as a map, in which the key "error" marks a failure.
  Value ask_for_json(const List& messages) const;
  Value ask_for_json(const List& messages, const List& required_fields) const;
};

// Begins a subclass of `BaseAgent` with its class attributes; add `process` and publish it.
Class agent_class(const Module& module, const char* class_name, const char* name,
                  const char* description);

}  // namespace orvalle::host
