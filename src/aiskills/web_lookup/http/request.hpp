// The one place where a request leaves the module.
#pragma once

#include "support/value.hpp"

namespace orvalle::web_lookup {

// `_safe_request`: makes one blocking request and gives its response. Any failure, an error status
// included, is logged and gives None; it throws only when requests cannot be imported.
//
// `headers` replace the browser's rather than add to them. A certificate that cannot be verified
// is a connection failure like any other: the request may carry credentials, so it is never sent
// again unverified. A private authority is trusted through REQUESTS_CA_BUNDLE.
Value safe_request(const Value& url, const Value& headers, const Value& params,
                   const Value& timeout, const Value& method, const Value& data,
                   const Value& json_data);

}  // namespace orvalle::web_lookup
