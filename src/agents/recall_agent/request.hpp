// What a memory action works on.
#pragma once

#include "host/agent.hpp"

namespace orvalle::recall_agent {

struct Request {
  host::Agent agent;
  host::AgentContext context;
  Value session_id;
  Value store;  // the host's MemoryStore, whose operations are all synchronous
};

}  // namespace orvalle::recall_agent
