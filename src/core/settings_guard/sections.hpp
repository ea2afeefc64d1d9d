// The rules for the sections `llm`, `executor`, `agent` and `models_library`.
//
// Nothing is required: a section or a key that is absent or null passes, as does an unknown key.
#pragma once

#include "support/containers.hpp"

namespace orvalle::settings_guard {

Value sandbox_memory_pattern();

void check_llm(const Value& llm, const List& errors);
void check_executor(const Value& executor, const List& errors);
void check_agent(const Value& agent, const List& errors);

// No two models may share an id.
void check_models(const Value& models, const List& errors);

}  // namespace orvalle::settings_guard
