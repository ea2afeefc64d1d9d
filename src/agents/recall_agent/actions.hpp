// The actions that move entries between a context and the store as they are.
#pragma once

#include "agents/recall_agent/request.hpp"

namespace orvalle::recall_agent {

// Stores the whole history anew at each call, then prunes the session to its configured length.
void save_conversation(const Request& request);
void get_context(const Request& request);  // gives "conversation_context"

void save_progress(const Request& request);
void get_progress(const Request& request);  // gives "task_progress"

void search(const Request& request);  // gives "search_results", of this session alone
void record_error(const Request& request);

// Always under the shared namespace, in a group's session too.
void save_preference(const Request& request);

}  // namespace orvalle::recall_agent
