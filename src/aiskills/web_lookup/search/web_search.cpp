#include "aiskills/web_lookup/search/web_search.hpp"

#include <unordered_set>

#include "aiskills/web_lookup/advice.hpp"
#include "aiskills/web_lookup/packages.hpp"
#include "aiskills/web_lookup/search/health_tracker.hpp"
#include "aiskills/web_lookup/search/listing.hpp"

namespace orvalle::web_lookup::web_search {
namespace {

using host::SkillResult;

constexpr int kDefaultEnginesPerQuery = 2;
constexpr Detail kDetails[] = {{"url", "URL"}, {"snippet", "Summary"}};

SkillResult single_result(const Value& self, const Value& query, const Value& hits,
                          const Value& engine) {
  return {.success = true,
          .message = format("Via {} Found {} itemResult", engine, hits.size()),
          .output = self.call("_format_results", query, hits, "engine"_a = engine),
          .data = Map{{"query", query}, {"results", hits}, {"engine", engine}}};
}

SkillResult merged_result(const Value& self, const Value& query, const Value& hits,
                          const List& engines) {
  const Text names = join(", ", engines);
  const Text label = format("Aggregate({})", names);
  return {.success = true,
          .message = format("Via {} AggregateFound {} itemResult", names, hits.size()),
          .output = self.call("_format_results", query, hits, "engine"_a = label),
          .data = Map{{"query", query}, {"results", hits}, {"engine", engines}}};
}

SkillResult nothing_found(const List& tried) {
  if (tried.empty()) return SkillResult::failure(advice("network"));
  return SkillResult::failure(
      format("{}\n\nalreadytry'sSearch engine: {}", advice("no_results"), join(", ", tried)));
}

Task<SkillResult> search_first(Fallback search, Value self, Value query, int count) {
  std::optional<SkillResult> result;
  const auto accept = [&](const Value& engine, const Value& hits) {
    result = single_result(self, query, hits, engine);
    return true;
  };
  co_await search.run(query, count, accept);
  co_return result ? *result : nothing_found(search.tried());
}

Task<SkillResult> search_merged(Fallback search, Value self, Value query, int count) {
  const Value most = search.config().get("max_engines_per_query", kDefaultEnginesPerQuery);
  const List all_hits;
  const List engines;
  const auto accept = [&](const Value& engine, const Value& hits) {
    all_hits.extend(hits);
    engines.append(engine);
    return most <= engines.size();
  };
  co_await search.run(query, count, accept);
  if (all_hits.empty()) co_return nothing_found(search.tried());
  const Value distinct = self.call("_deduplicate_results", all_hits);
  co_return merged_result(self, query, distinct.slice(0, count), engines);
}

}  // namespace

constinit const SearchKind kKind{
    .group = "web",
    .default_names = "DEFAULT_ENGINES",
    .method_map = "ENGINE_METHOD_MAP",
    .queue_method = "_build_engine_list",
    .call_method = "_call_engine",
    .order_key = "engine_order",
    .disabled_key = "disabled_engines",
    .log = {.unknown = "UnknownSearch engine: {}，Fallbackto auto Mode",
            .disabled = "Search engine {} alreadybyDisabled，FallbacktoitsheEngine",
            .balanced = "[Load balancing] Strategy={}, PreferredEngine={}, EngineQueue={}",
            .cooling = "[Load balancing] {} inCooldown period，Skip",
            .found = "{} SearchSuccess: {} itemResult",
            .empty = "{} SearchWeiReturnResult，trydownMon Engine",
            .failed = "{} Search error: {}"}};

host::SkillInfo skill_info() {
  return {
      .name = "web-search",
      .description =
          "【SearchInternetInfo】InputKeywords，ReturnSearchResultList（includingtitle、RealURL、Summary）。"
          "SupportsMultipleSearch engine：DuckDuckGo、Bing、Google、Baidu。"
          "Multi-engine load balancing：autoPollingSelectEngine，AvoidsingleEngineRate Limiting/SealLock；"
          "429/403Hourautocooldownandswitch。"
          "canVia engine ParameterSpecifySearch engine（SpecifyEngineFailedHourwillautoFallbacktoitsheEngine）。"
          "suitableFor：Searchnewnews、QueryMaterials、FetchmostnewInfoetc.。"
          "Searchaftercanuse web-read ReadconcreteWebpage'sDetailedcontent。",
      .category = "search",
      .parameters = {
          {.name = "query", .type = "string", .description = "Search keyword", .required = true},
          count_parameter(),
          {.name = "engine",
           .type = "string",
           .description = "SpecifySearch engine（DefaultautoLoad balancing）: "
                          "auto=Load balancingautoSelect, duckduckgo, bing, google, baidu",
           .fallback = "auto",
           .choices = {"auto", "duckduckgo", "bing", "google", "baidu"}},
      }};
}

Map engine_methods() {
  return {{"duckduckgo", "_duckduckgo_html_search"},
          {"bing", "_bing_search"},
          {"google", "_google_search"},
          {"baidu", "_baidu_search"}};
}

Task<SkillResult> execute(Value self, Value query, Value num, Value engine, Map /*ignored*/) {
  const int count = clamp_count(num);
  constexpr Packages kNeeds = Packages::client_and_parser;
  if (auto failure = install_if_missing(kNeeds, "SearchDependencyMissing: ")) co_return *failure;
  if (auto failure = require(kNeeds)) co_return *failure;

  const Fallback search(kKind, self, engine);
  const bool merging = search.automatic() && search.config().get("aggregate_results");
  const auto find = merging ? search_merged : search_first;
  co_return co_await find(search, self, query, count);
}

Map search_config(const Value& /*self*/) {
  return read_search_config({{"balance_strategy", tracker::kRoundRobin},
                             {"cooldown_seconds", tracker::kDefaultCooldownSeconds},
                             {"fallback_on_failure", true},
                             {"aggregate_results", false},
                             {"max_engines_per_query", kDefaultEnginesPerQuery},
                             {kKind.order_key, List()},
                             {kKind.disabled_key, List()}});
}

List deduplicate(const Value& hits) {
  std::unordered_set<Value, ValueHash> seen;
  const List distinct;
  for (const Value& hit : hits) {
    const Value url = hit.get("url");
    if (!url || seen.insert(url).second) distinct.append(hit);
  }
  return distinct;
}

Text format_results(const Value& query, const Value& hits, const Value& engine) {
  const Text label = engine ? format(" (Search engine: {})", engine) : Text();
  return listing(
      format("Search keyword: {}{}\ntotalFound {} itemResult:", query, label, hits.size()), hits,
      kDetails);
}

}  // namespace orvalle::web_lookup::web_search
