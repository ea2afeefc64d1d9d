#include "aiskills/web_lookup/advice.hpp"

#include "support/module.hpp"

namespace orvalle::web_lookup {
namespace {

struct Advice {
  const char* kind;
  const char* text;
};

constexpr Advice kAdvice[] = {
    {"network",
     "NetworkConnection failed，Possible reasons and suggestions：\n"
     "  1. CheckNetwork connectionWhether normal\n"
     "  2. Target website may be temporarily unavailable, please retry later\n"
     "  3. If accessing Google etc. foreign websites from China, may require VPN\n"
     "  4. Try using other search engines (e.g. Baidu, Bing)"},
    {"no_results",
     "SearchWeiReturnResult，Suggestion：\n"
     "  1. Try simplifying keywords, use more general terms\n"
     "  2. Use English keywords for search (academic/technical content has more English results)\n"
     "  3. Try other search engines (specify engine parameter: baidu/bing/google/duckduckgo)\n"
     "  4. If academic content, please use academic-search tool"},
    {"timeout",
     "Request timed out，Suggestion：\n"
     "  1. Narrow search scope, reduce number of returned results\n"
     "  2. Retry later\n"
     "  3. tryuseuseitsheSearch engine"},
    {"ssl",
     "SSL CertificateValidationFailed，Suggestion：\n"
     "  1. SystemAlready automatically tried skipping certificate validation\n"
     "  2. If still failing, may be network proxy or firewall issue\n"
     "  3. tryuseuseitsheSearch engine"},
    {"blocked",
     "bygoalWebsiteAnti-crawler mechanism interception，Suggestion：\n"
     "  1. Retry later\n"
     "  2. tryuseuseitsheSearch engine\n"},
    {"deps",
     "SearchDependencyMissing，pleasemanualRun:\n"
     "  pip install requests beautifulsoup4 lxml"},
    {"stock_not_found",
     "Not foundCorresponding toStockInfo，Suggestion：\n"
     "  1. CheckStock codeiswhether1stconfirm\n"
     "  2. Ashareuseuse6PositionNumberCode（if 000001、600519）\n"
     "  3. US stockuseuseStockSymbolnumber（if AAPL、GOOGL）\n"
     "  4. Hong Kong stockuseuse5PositionNumberCode（if 00700、09988）"},
    {"academic_no_results",
     "Academic searchWeiReturnResult，Suggestion：\n"
     "  1. tryuseuseEnglishKeywordsSearch\n"
     "  2. useuseMore precise'sAcademicTerminology\n"
     "  3. SpecifyAcademic searchsource（source: scholar/arxiv/semantic_scholar）\n"
     "  4. tryuseuse web-search ToolSearchAcademiccontent"},
};

}  // namespace

Text build_error_suggestion(const Value& kind, const Value& detail) {
  for (const Advice& entry : kAdvice) {
    if (kind == entry.kind) return entry.text;
  }
  return format("Operation failed: {}", detail);
}

Text advice(const char* kind, const Text& detail) {
  return this_module().call("_build_error_suggestion", kind, detail).str();
}

}  // namespace orvalle::web_lookup
