// What stands between the model and the admin server. The constants are only the defaults of the
// skill's class attributes, which are read through the instance at each call.
#pragma once

#include "host/skill.hpp"

namespace orvalle::console_tool {

inline constexpr int kMaxAgents = 5;

inline constexpr const char* kBlockedPaths[] = {"/api/shutdown", "/api/config/export",
                                                "/api/config/import", "/api/config/safe-save"};

inline constexpr const char* kSensitivePrefixes[] = {"/api/shutdown",      "/api/config/export",
                                                     "/api/config/import", "/api/config/safe-save",
                                                     "/api/config/set",    "/api/update/apply"};

// A call as the model made it.
struct Call {
  Text method;
  Text path;
  Text route;  // what `path` comes to on the server
  Value body;
  Value query;

  int traverse(const Visit& visit) const { return visit(method, path, route, body, query); }
};

using Refusal = std::optional<host::SkillResult>;

// Why the call must not be sent, if it must not. Before an agent is created this asks the server
// how many there are; when that cannot be told, the call may go.
Task<Refusal> find_refusal(Value self, Call call);

// Whether a request to `path` carries the admin token.
bool is_sensitive_path(const Value& self, const Text& path);

}  // namespace orvalle::console_tool
