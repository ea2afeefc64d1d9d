#include "aiskills/market_client/record.hpp"

#include "support/errors.hpp"
#include "support/files.hpp"
#include "support/module.hpp"
#include "support/system.hpp"

namespace orvalle::market_client {
namespace {

Path record_file() { return Path(this_module().attr("INSTALLED_META_FILE")); }

}  // namespace

Map load_record(const Client&) {
  try {
    return read_json(record_file()).as<Map>();
  } catch (const Exception&) {
    return {};
  }
}

void save_record(const Client& self) {
  const Path file = record_file();
  file.parent().make_directories();
  write_json(file, self.record());
}

void record_install(const Client& self, const Value& slug, const Value& version,
                    const Value& source) {
  self.record().set(slug, Map{{"slug", slug},
                              {"version", version},
                              {"source", source},
                              {"installed_at", unix_time()},
                              {"path", (self.skills_dir() / slug).str()}});
  self.call("_save_installed_meta");
}

void forget_install(const Client& self, const Value& slug) {
  self.record().call("pop", slug, None);
  self.call("_save_installed_meta");
}

}  // namespace orvalle::market_client
