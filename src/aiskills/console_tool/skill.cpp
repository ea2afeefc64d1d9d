#include "aiskills/console_tool/skill.hpp"

#include "aiskills/console_tool/guards.hpp"
#include "aiskills/console_tool/route.hpp"
#include "aiskills/console_tool/server.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"

namespace orvalle::console_tool {
namespace {

// Models often write an object as JSON text. Text that is not JSON stays text.
Value decode_if_json(Value argument) {
  if (argument.is<Text>()) ignore_errors([&] { argument = json::parse(argument); });
  return argument;
}

Call read_call(const Map& arguments) {
  const Text method = arguments.get("method", "GET").as<Text>().upper();
  const Text path = arguments.get("path").or_else("").as<Text>();
  return {.method = method,
          .path = path,
          .route = route_of(path),
          .body = decode_if_json(arguments.get("body")),
          .query = decode_if_json(arguments.get("query"))};
}

}  // namespace

host::SkillInfo skill_info() {
  return {.name = "admin-api",
          .description =
              "Call Orvalle Admin API，Implement all admin management operations。Supports agent "
              "management, model configuration, department management, permission management, "
              "system configuration, workflow management, etc.。Parameters: method(HTTP method), "
              "path(API path), body(request body), query(query parameters)",
          .category = "admin",
          .dangerous = false,
          .parameters = {
              {.name = "method",
               .type = "string",
               .description = "HTTP Method: GET, POST, PUT, DELETE",
               .required = true,
               .choices = {"GET", "POST", "PUT", "DELETE"}},
              {.name = "path",
               .type = "string",
               .description = "API path, e.g. /api/agents, /api/models, /api/config/set",
               .required = true},
              {.name = "body",
               .type = "object",
               .description = "Request body（JSON object, used for POST/PUT）"},
              {.name = "query",
               .type = "object",
               .description = "Query parameters（JSON object, optional）"},
          }};
}

void construct(const Value& self) {
  super("AdminApiSkill", self).call("__init__");
  self.set_attr("_base_url", None);
}

Task<host::SkillResult> execute(Value self, Map arguments) {
  const Call call = read_call(arguments);
  const Refusal refusal = co_await find_refusal(self, call);
  if (refusal) co_return *refusal;
  co_return co_await send(self, call);
}

}  // namespace orvalle::console_tool
