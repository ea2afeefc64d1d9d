// Where the East Money data services are, and what every request to them has in common.
#pragma once

#include "aiskills/web_lookup/http/fetch.hpp"

namespace orvalle::web_lookup::eastmoney {

inline constexpr const char* kName = "East Money";

inline constexpr const char* kQuoteApi = "https://push2.eastmoney.com/api/qt/stock/get";
inline constexpr const char* kSearchApi = "https://searchapi.eastmoney.com/api/suggest/get";
inline constexpr const char* kFinanceApi = "https://datacenter-web.eastmoney.com/api/data/v1/get";

// Fixed query parameters that the service's public pages send. They are no one's secret.
inline constexpr const char* kSearchToken = "D43BF722C8E33BDC906FB84D85E326E8";
inline constexpr const char* kDataToken = "fa5fd1943c7b386f172d6893dbfba10b";

inline constexpr Limits kLookupLimits{.request_seconds = 10, .wait_seconds = 20};
inline constexpr Limits kReportLimits{.request_seconds = 15, .wait_seconds = 30};

}  // namespace orvalle::web_lookup::eastmoney
