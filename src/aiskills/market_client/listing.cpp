#include "aiskills/market_client/listing.hpp"

#include "aiskills/market_client/package.hpp"
#include "aiskills/market_client/scratch.hpp"
#include "support/errors.hpp"
#include "support/function.hpp"

namespace orvalle::market_client {
namespace {

constexpr const char* kFence = "---";

struct Heading {
  Value name;
  Value description;
};

Path directory_of(const Client& self, const Value& slug, const Value& entry) {
  return entry.contains("path") ? Path(entry["path"]) : self.skills_dir() / slug;
}

Value installed_at(const Value& entry) { return entry.get("installed_at", 0); }

Heading read_heading(const Client& self, const Value& slug, const Path& directory) {
  try {
    const Text content = (directory / kSkillFileName).read_text();
    const Value header = self.call("_parse_skill_md_header", content);
    return {header[0].or_else(slug), header[1].or_else("")};
  } catch (const Exception&) {
    return {slug, ""};
  }
}

}  // namespace

Value list_installed(const Client& self) {
  List items;
  for (const auto& [slug, entry] : self.record().items()) {
    const Map item = Map::from(entry.as<Map>());
    restore_set_aside(self.skills_dir(), slug);
    const Path directory = directory_of(self, slug, entry);
    const bool exists = directory.exists();
    const Heading heading =
        exists ? read_heading(self, slug, directory) : Heading{slug, "(Deleted)"};
    item.set("exists", exists);
    item.set("skill_name", heading.name);
    item.set("description", heading.description);
    items.append(item);
  }
  // Python's sort, because the file is not validated and its times need not have an order.
  const Value key = make_function("installed_at", &installed_at, "entry"_a);
  return builtin("sorted")(items, "key"_a = key, "reverse"_a = true);
}

List external_skills(const Client& self) {
  List skills;
  for (const auto& [slug, entry] : self.record().items()) {
    const Path directory = directory_of(self, slug, entry.as<Map>());
    if (!directory.exists()) continue;
    const Heading heading = read_heading(self, slug, directory);
    skills.append(Map{{"name", heading.name},
                      {"slug", slug},
                      {"description", heading.description},
                      {"category", "clawhub"},
                      {"skill_type", "clawhub"},
                      {"source", entry.get("source", "clawhub")},
                      {"version", entry.get("version", "")},
                      {"installed_at", installed_at(entry)},
                      {"path", directory.str()},
                      {"disabled", false}});
  }
  return skills;
}

Value parse_front_matter(const Client&, const Value& content) {
  Heading heading{"", ""};
  ignore_errors([&] {
    const std::vector<Text> parts = content.as<Text>().split(kFence, 2);
    if (parts.size() < 3 || !parts[0].empty()) return;
    const Value fields = import_module("yaml").call("safe_load", parts[1]).or_else(Map());
    heading = {fields.get("name", ""), fields.get("description", "")};
    if (heading.description.is<List>()) heading.description = join("\n", heading.description);
  });
  return tuple_of(heading.name, heading.description);
}

}  // namespace orvalle::market_client
