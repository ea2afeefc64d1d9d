#include "support/module.hpp"

#include "aiskills/web_lookup/advice.hpp"
#include "aiskills/web_lookup/eastmoney/quote.hpp"
#include "aiskills/web_lookup/eastmoney/report.hpp"
#include "aiskills/web_lookup/eastmoney/security.hpp"
#include "aiskills/web_lookup/eastmoney/service.hpp"
#include "aiskills/web_lookup/eastmoney/skill.hpp"
#include "aiskills/web_lookup/engines/engines.hpp"
#include "aiskills/web_lookup/http/error_status.hpp"
#include "aiskills/web_lookup/http/headers.hpp"
#include "aiskills/web_lookup/http/request.hpp"
#include "aiskills/web_lookup/reading/reading.hpp"
#include "aiskills/web_lookup/search/academic_search.hpp"
#include "aiskills/web_lookup/search/health_tracker.hpp"
#include "aiskills/web_lookup/search/web_search.hpp"
#include "aiskills/web_lookup/sources/sources.hpp"
#include "aiskills/web_lookup/yahoo/chart.hpp"
#include "aiskills/web_lookup/yahoo/quote_text.hpp"
#include "aiskills/web_lookup/yahoo/skill.hpp"
#include "aiskills/web_lookup/yahoo/statements.hpp"
#include "host/logger.hpp"
#include "host/utils.hpp"

using namespace orvalle;
using namespace orvalle::web_lookup;

namespace {

void define_tracker(const Module& m) {
  using namespace tracker;
  define_stats(m);
  Class(m, "EngineHealthTracker")
      .attr("_instance", None)
      .attr("_lock", new_lock())
      .attr("STRATEGY_ROUND_ROBIN", kRoundRobin)
      .attr("STRATEGY_WEIGHTED", kWeighted)
      .attr("STRATEGY_LEAST_RECENT", kLeastRecent)
      .attr("STRATEGY_RANDOM", kRandom)
      .def("__init__", &construct)
      .def_class("get_instance", &get_instance)
      .def("record_success", &record_success, "engine"_a)
      .def("record_failure", &record_failure, "engine"_a, "status_code"_a = 0)
      .def("_get_cooldown_duration", &cooldown_duration, "consecutive_fails"_a)
      .def("is_available", &is_available, "engine"_a)
      .def("get_available_engines", &available_engines, "engines"_a)
      .def("pick_engine", &pick_engine, "engines"_a, "strategy"_a = kRoundRobin, "group"_a = "web")
      .def("_pick_round_robin", &pick_round_robin, "engines"_a, "group"_a)
      .def("_pick_weighted", &pick_weighted, "engines"_a)
      .def("_pick_least_recent", &pick_least_recent, "engines"_a)
      .def("get_health_report", &health_report)
      .def("reset", &reset, "engine"_a = "")
      .publish();
}

void define_web_search(const Module& m) {
  using namespace web_search;
  using namespace engines;
  host::skill_class(m, "WebSearchSkill", skill_info())
      .attr("DEFAULT_ENGINES", List::from(engine_methods()))
      .attr("ENGINE_METHOD_MAP", engine_methods())
      .def("execute", &execute, "query"_a = "", "num"_a = 10, "engine"_a = "auto", "**kwargs"_a)
      .def("_get_search_config", &search_config)
      .def("_build_engine_list", &queue_method<kKind>, "engine"_a, "search_cfg"_a)
      .def("_call_engine", &call_method<kKind>, "eng"_a, "query"_a, "num"_a)
      .def_static("_deduplicate_results", &deduplicate, "results"_a)
      .def_static("_format_results", &format_results, "query"_a, "results"_a, "engine"_a = "")
      .def("_duckduckgo_html_search", &provider_method<kDuckDuckGo>, "query"_a, "num"_a)
      .def("_bing_search", &provider_method<kBing>, "query"_a, "num"_a)
      .def("_google_search", &provider_method<kGoogle>, "query"_a, "num"_a)
      .def("_baidu_search", &provider_method<kBaidu>, "query"_a, "num"_a)
      .publish();
}

void define_academic_search(const Module& m) {
  using namespace academic_search;
  using namespace sources;
  host::skill_class(m, "AcademicSearchSkill", skill_info())
      .doc("Academic search — manysourceLoad balancing，SupportsautoFallback")
      .attr("DEFAULT_SOURCES", List::from(source_methods()))
      .attr("SOURCE_METHOD_MAP", source_methods())
      .def("execute", &execute, "query"_a = "", "num"_a = 10, "source"_a = "auto", "**kwargs"_a)
      .def("_get_search_config", &search_config)
      .def("_build_source_list", &queue_method<kKind>, "source"_a, "search_cfg"_a)
      .def("_call_source", &call_method<kKind>, "src"_a, "query"_a, "num"_a)
      .def_static("_format_academic_results", &format_results, "query"_a, "results"_a,
                  "source"_a = "")
      .def("_google_scholar_search", &provider_method<kGoogleScholar>, "query"_a, "num"_a)
      .def("_arxiv_search", &provider_method<kArxiv>, "query"_a, "num"_a)
      .def("_semantic_scholar_search", &provider_method<kSemanticScholar>, "query"_a, "num"_a)
      .publish();
}

void define_readers(const Module& m) {
  host::skill_class(m, "WebReadSkill", web_read::skill_info())
      .def("execute", &web_read::execute, "url"_a = "", "extract_text"_a = true, "**kwargs"_a)
      .publish();
  host::skill_class(m, "URLReadSkill", url_read::skill_info())
      .def("execute", &url_read::execute, "url"_a = "", "method"_a = "GET", "headers"_a = None,
           "body"_a = "", "**kwargs"_a)
      .publish();
}

void define_eastmoney(const Module& m) {
  using namespace eastmoney;
  host::skill_class(m, "EastMoneyStockSkill", skill_info())
      .attr("QUOTE_API", kQuoteApi)
      .attr("SEARCH_API", kSearchApi)
      .attr("FINANCE_API", kFinanceApi)
      .def("execute", &execute, "code"_a = "", "keyword"_a = "", "market"_a = "auto",
           "report_type"_a = "quote", "**kwargs"_a)
      .def("_search_stock_code", &search_stock_code, "keyword"_a)
      .def("_get_stock_quote", &get_stock_quote, "code"_a, "market"_a = "auto")
      .def_static("_build_secid", &build_secid, "code"_a, "market"_a = "auto")
      .def_static("_fmt_large_number", &format_large_number, "val"_a)
      .def_static("_format_quote", &format_quote, "quote"_a)
      .def("_get_financial_report", &get_financial_report, "code"_a, "market"_a, "report_type"_a)
      .def_static("_format_financial_report", &format_financial_report, "report"_a, "report_type"_a)
      .publish();
}

void define_yahoo(const Module& m) {
  using namespace yahoo;
  host::skill_class(m, "YahooFinanceSkill", skill_info())
      .doc("Yahoo FinanceStockQuery")
      .attr("QUOTE_API", kChartApi)
      .def("execute", &execute, "symbol"_a = "", "range"_a = "", "report_type"_a = "quote",
           "**kwargs"_a)
      .def("_get_stock_quote", &get_stock_quote, "symbol"_a)
      .def("_get_stock_history", &get_stock_history, "symbol"_a, "range"_a)
      .def_static("_format_yahoo_quote", &format_quote, "quote"_a)
      .def("_get_financial_report", &get_financial_report, "symbol"_a, "report_type"_a)
      .def_static("_format_financial_report", &format_financial_report, "report"_a, "report_type"_a)
      .publish();
}

}  // namespace

ORVALLE_MODULE(web_lookup, m) {
  m.doc("Skills for the open web: web and academic search, page reading and market data.");
  host::import_utilities(m, {"truncate_str"});
  host::create_logger(m, "orvalle.skills.search");
  define_tracker(m);

  m.set_attr("_HEADERS", browser_headers());
  m.set_attr("_BAIDU_HEADERS", baidu_headers());
  m.set_attr("_GOOGLE_HEADERS", google_headers());
  m.def("_extract_ddg_url", &engines::duckduckgo_target, "raw_url"_a);
  m.def("_build_error_suggestion", &build_error_suggestion, "error_type"_a, "detail"_a = "");
  m.set_attr("_tls", make_status_holder(m));
  m.def("_get_last_error_status", &last_error_status);
  m.def("_safe_request", &safe_request, "url"_a, "headers"_a = None, "params"_a = None,
        "timeout"_a = 15, "method"_a = "GET", "data"_a = "", "json_data"_a = None);

  define_web_search(m);
  define_academic_search(m);
  define_readers(m);
  define_eastmoney(m);
  define_yahoo(m);
}
