#include "aiskills/web_lookup/search/academic_search.hpp"

#include "aiskills/web_lookup/advice.hpp"
#include "aiskills/web_lookup/packages.hpp"
#include "aiskills/web_lookup/search/health_tracker.hpp"
#include "aiskills/web_lookup/search/listing.hpp"

namespace orvalle::web_lookup::academic_search {
namespace {

using host::SkillResult;

constexpr Detail kDetails[] = {
    {"authors", "Author"},    {"year", "Yearcopy"},
    {"venue", "sendTableat"}, {.key = "citations", .label = "citeusecount", .shows_zero = true},
    {"url", "URL"},           {"pdf_url", "PDF"},
    {"snippet", "Summary"},
};

SkillResult found(const Value& self, const Value& query, const Value& papers, const Value& source) {
  return {.success = true,
          .message = format("Via {} Found {} itemAcademicResult", source, papers.size()),
          .output = self.call("_format_academic_results", query, papers, "source"_a = source),
          .data = Map{{"query", query}, {"results", papers}, {"source", source}}};
}

}  // namespace

constinit const SearchKind kKind{
    .group = "academic",
    .default_names = "DEFAULT_SOURCES",
    .method_map = "SOURCE_METHOD_MAP",
    .queue_method = "_build_source_list",
    .call_method = "_call_source",
    .order_key = "academic_source_order",
    .disabled_key = "disabled_academic_sources",
    .log = {.unknown = "UnknownAcademic searchsource: {}，Fallbackto auto Mode",
            .disabled = "Academic searchsource {} alreadybyDisabled，Fallbacktoitshesource",
            .balanced =
                "[Load balancing] Academic searchStrategy={}, Preferredsource={}, sourceQueue={}",
            .cooling = "[Load balancing] Academic searchsource {} inCooldown period，Skip",
            .found = "{} Academic searchSuccess: {} itemResult",
            .empty = "{} Academic searchWeiReturnResult",
            .failed = "{} AcademicSearch error: {}"}};

host::SkillInfo skill_info() {
  return {
      .name = "academic-search",
      .description =
          "【AcademicLiteratureSearch】SearchAcademicPaper、Research literature。"
          "SupportsMultipleAcademic searchsource：Google Scholar、arXiv、Semantic Scholar。"
          "manysourceLoad balancing：autoPollingSelectSearchsource，AvoidsinglesourceRate Limiting；"
          "SpecifysourceFailedHourautoFallback。"
          "suitableFor：FindPaper、citeuseInfo、AcademicResearch、Technical preprintetc.。"
          "ReturnResultPackageIncluding paper title、Author、Summary、sendTableYearcopy、citeusecount、"
          "PDFLinketc.。",
      .category = "search",
      .parameters = {
          {.name = "query",
           .type = "string",
           .description = "Search keyword（SuggestionuseuseEnglishFetchmoremanyResult）",
           .required = true},
          count_parameter(),
          {.name = "source",
           .type = "string",
           .description = "Academic searchsource（DefaultautoLoad balancing）: "
                          "auto=Load balancingautoSelect, scholar=Google Scholar, "
                          "arxiv=arXivPreprint, semantic_scholar=Semantic Scholar",
           .fallback = "auto",
           .choices = {"auto", "scholar", "arxiv", "semantic_scholar"}},
      }};
}

Map source_methods() {
  return {{"scholar", "_google_scholar_search"},
          {"arxiv", "_arxiv_search"},
          {"semantic_scholar", "_semantic_scholar_search"}};
}

Task<SkillResult> execute(Value self, Value query, Value num, Value source, Map /*ignored*/) {
  const int count = clamp_count(num);
  if (auto failure = install_if_missing(Packages::client_and_parser)) co_return *failure;
  if (auto failure = require(Packages::client_and_parser)) co_return *failure;

  Fallback search(kKind, self, source);
  std::optional<SkillResult> result;
  const auto accept = [&](const Value& name, const Value& papers) {
    result = found(self, query, papers, name);
    return true;
  };
  co_await search.run(query, count, accept);
  if (result) co_return *result;
  co_return SkillResult::failure(format("{}\n\nalreadytry'sSearchsource: {}",
                                        advice("academic_no_results"), join(", ", search.tried())));
}

Map search_config(const Value& /*self*/) {
  return read_search_config({{"balance_strategy", tracker::kRoundRobin},
                             {"fallback_on_failure", true},
                             {kKind.order_key, List()},
                             {kKind.disabled_key, List()}});
}

Text format_results(const Value& query, const Value& papers, const Value& source) {
  const Text label = source ? format(" (Searchsource: {})", source) : Text();
  return listing(format("AcademicSearch keyword: {}{}\ntotalFound {} itemAcademicResult:", query,
                        label, papers.size()),
                 papers, kDetails);
}

}  // namespace orvalle::web_lookup::academic_search
