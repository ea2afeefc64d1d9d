// A provider is a search engine or an academic source: one request, and a way to read its answer.
#pragma once

#include "aiskills/web_lookup/http/fetch.hpp"

namespace orvalle::web_lookup {

struct Provider {
  enum class Format { html, xml, json };

  const char* failure;  // how its warning begins
  Format format;
  Request (*request)(const Value& query, const Value& num);

  // The first `wanted` results in the answer, which is a text or a JSON object and never empty.
  List (*read)(const Value& answer, std::size_t wanted);
};

inline constexpr Limits kResultPageLimits{.request_seconds = 15, .wait_seconds = 30};

// Asks the provider. Every failure ends in a log line and an empty list; only cancellation passes.
Task<List> consult(const Provider* provider, Value query, Value num);

// A provider as a coroutine method of its skill.
template <const Provider& provider>
Task<List> provider_method(Value /*self*/, Value query, Value num) {
  return consult(&provider, std::move(query), std::move(num));
}

// The first `wanted` results that `read` gives for the items; it gives nothing to skip one. The
// items after the last result are not looked at.
template <class Items, class Read>
List first_results(Items&& items, std::size_t wanted, Read read) {
  const List results;
  for (const auto& item : items) {
    const auto result = read(item);
    if (!result) continue;
    results.append(*result);
    if (results.size() >= wanted) break;
  }
  return results;
}

}  // namespace orvalle::web_lookup
