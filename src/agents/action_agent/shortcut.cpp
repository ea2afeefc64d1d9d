#include "agents/action_agent/shortcut.hpp"

#include "support/containers.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"

namespace orvalle::action_agent {
namespace {

Value parse_params(const Text& text) {
  if (text.starts_with("{")) {
    try {
      return json::parse(text);
    } catch (const ValueError&) {
    } catch (const RecursionError&) {
    }
  }
  return Map{{"query", text}};
}

}  // namespace

std::optional<Shortcut> parse_shortcut(const Text& message) {
  if (!message.starts_with("!")) return std::nullopt;
  const auto parts = message.slice(1).call("split", "maxsplit"_a = 1).as<std::vector<Text>>();
  if (parts.empty()) throw ValueError("no skill name follows the \"!\"");
  return Shortcut{parts[0], parts.size() > 1 ? parse_params(parts[1]) : Map()};
}

}  // namespace orvalle::action_agent
