// The host's language-model library, `core.llm`, which is imported at each use.
#pragma once

#include "support/containers.hpp"

namespace orvalle::host {

Value llm_client_class();   // `LLMClient`, constructed by keyword
Value global_llm_client();  // None when the application has none

// The client that the agent framework chose for the current request. None when there is no such
// client, or no framework.
Value request_llm_client();

Value chat_message(const char* role, const Value& content);  // a `Message`

// The two `Message`s that open an exchange: the system's and the user's.
List chat_messages(const Value& system, const Value& user);

}  // namespace orvalle::host
