#include "core/settings_guard/names.hpp"

#include "support/module.hpp"
#include "support/text.hpp"

namespace orvalle::settings_guard {
namespace {

Value member(const Value& map, const char* key) { return map.is<Map>() ? map.get(key) : None; }
Value elements(const Value& list) { return list.is<List>() ? list : List(); }

// A full match, because "$" alone would let a final line feed through.
void check_name(const Text& path, const Value& name, const List& errors) {
  if (!name.is<Text>() || this_module().attr("AGENT_NAME_RE").call("fullmatch", name)) return;
  errors.append(
      format("{} '{}' Contains illegal characters (only allow letters, numbers, underscores, "
             "hyphens, Chinese)",
             path, name));
}

}  // namespace

Value agent_name_pattern() { return library("re").call("compile", R"(^[\w\u4e00-\u9fff\-]+$)"); }

void check_names(const Value& config, const List& errors) {
  std::size_t index = 0;
  for (const Value& entry : elements(config.get("chat_platforms"))) {
    const Value name = member(entry, "platform");
    if (name != "") check_name(format("chat_platforms[{}].platform", index), name, errors);
    ++index;
  }
  for (const Value& name : elements(member(config.get("organization"), "knowledge_admins"))) {
    check_name("organization.knowledge_admins", name, errors);
  }
}

}  // namespace orvalle::settings_guard
