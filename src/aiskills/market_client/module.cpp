#include "support/module.hpp"

#include "aiskills/market_client/catalogue.hpp"
#include "aiskills/market_client/client.hpp"
#include "aiskills/market_client/install.hpp"
#include "aiskills/market_client/links.hpp"
#include "aiskills/market_client/listing.hpp"
#include "aiskills/market_client/record.hpp"
#include "aiskills/market_client/tool.hpp"
#include "aiskills/market_client/upkeep.hpp"
#include "host/config.hpp"
#include "host/logger.hpp"
#include "support/classes.hpp"

using namespace orvalle;
using namespace orvalle::market_client;

ORVALLE_MODULE(market_client, m) {
  m.doc("The client of the ClawHub skill marketplace, through its tool or its registry.");
  host::create_logger(m, "orvalle.clawhub");

  const Path skills = host::app_directory() / "skills";
  m.set_attr("CLAWHUB_REGISTRY", "https://clawhub.ai");
  m.set_attr("EXTERNAL_SKILLS_DIR", skills);
  m.set_attr("INSTALLED_META_FILE", skills / kRecordFileName);
  m.def("_get_clawhub_cmd", &find_tool);

  Class(m, "ClawHubClient")
      .doc("ClawHub Skill marketplace client")
      .def("__init__", &construct, "skills_dir"_a = None)
      .def("_load_installed_meta", &load_record)
      .def("_save_installed_meta", &save_record)
      .def("_record_install", &record_install, "slug"_a, "version"_a = "", "source"_a = "clawhub")
      .def("_remove_install_record", &forget_install, "slug"_a)
      .def("search", &search, "query"_a, "limit"_a = 20)
      .def("_search_cli", &search_with_tool, "query"_a, "limit"_a)
      .def("_search_api", &search_with_aiohttp, "query"_a, "limit"_a)
      .def("_search_urllib", &search_with_urllib, "query"_a, "limit"_a)
      .def("_parse_search_output", &parse_search_output, "output"_a)
      .def("explore", &explore, "sort"_a = "newest", "limit"_a = 20)
      .def("get_skill_info", &skill_details, "slug"_a)
      .def("get_moderation", &moderation, "slug"_a)
      .def("install", &install, "slug"_a, "version"_a = "", "force"_a = false)
      .def("_install_cli", &install_with_tool, "slug"_a, "version"_a, "force"_a)
      .def("_install_api", &install_from_registry, "slug"_a, "version"_a, "force"_a)
      .def("_link_to_aiskills", &link_skill, "slug"_a, "target_dir"_a)
      .def("uninstall", &uninstall, "slug"_a)
      .def("update", &update, "slug"_a = "")
      .def("list_installed", &list_installed)
      .def("_parse_skill_md_header", &parse_front_matter, "content"_a)
      .def("get_all_external_skills", &external_skills)
      .publish();
}
