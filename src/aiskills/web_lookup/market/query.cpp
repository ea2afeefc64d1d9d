#include "aiskills/web_lookup/market/query.hpp"

#include "aiskills/web_lookup/advice.hpp"
#include "aiskills/web_lookup/packages.hpp"
#include "host/logger.hpp"

namespace orvalle::web_lookup::market {

using host::SkillResult;

Task<SkillResult> run_query(const char* service, Task<SkillResult> query) {
  if (auto failure = install_if_missing(Packages::client)) co_return *failure;
  try {
    co_return co_await std::move(query);
  } catch (const Exception& error) {
    host::logger().error_with_trace(format("{}QueryException: {}", service, error), error);
    co_return SkillResult::failure(format("{}QueryFailed: {}", service, error));
  }
}

Text normalised_report_type(const Value& report_type) {
  return report_type.or_else("quote").str().lower().strip();
}

SkillResult found(const Value& subject, Value text, Value data) {
  return {.success = true,
          .message = format("Query successful: {}", subject),
          .output = std::move(text),
          .data = std::move(data)};
}

SkillResult not_found(const Text& explanation) {
  return SkillResult::failure(format("{}\n\n{}", advice("stock_not_found"), explanation));
}

SkillResult unsupported(const Text& report_type, const char* supported) {
  return SkillResult::failure(
      format("Not supported'sQueryType: {}。Supports: {}", report_type, supported));
}

}  // namespace orvalle::web_lookup::market
