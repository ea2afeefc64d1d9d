#include "aiskills/market_client/client.hpp"

#include "aiskills/market_client/record.hpp"
#include "support/module.hpp"
#include "support/regex.hpp"

namespace orvalle::market_client {
namespace {

// An option's hyphen, URL syntax, and what an HTTP client drops from a URL: ".\t." would be "..".
constinit const Regex kUnsafeInSlug(R"(^-|[?#%\t\r\n\ud800-\udfff])");

}  // namespace

void construct(const Client& self, const Value& skills_dir) {
  const Value module = this_module();
  const Path directory(skills_dir.or_else(module.attr("EXTERNAL_SKILLS_DIR")));
  self.set_attr("skills_dir", directory);
  directory.make_directories();
  self.set_attr("_cli", module.call("_get_clawhub_cmd"));
  self.set_attr("_installed_meta", self.call("_load_installed_meta"));
}

bool is_safe_slug(const Value& slug) {
  return slug.is<Text>() && is_plain_file_name(slug.as<Text>()) && slug != kRecordFileName &&
         !kUnsafeInSlug.search(slug);
}

}  // namespace orvalle::market_client
