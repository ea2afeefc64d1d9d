// A `ClawHubClient` as C++ sees it. Its state is in ordinary attributes, read at each use.
#pragma once

#include "support/containers.hpp"
#include "support/path.hpp"

namespace orvalle::market_client {

class Client : public Value {
 public:
  static constexpr const char* kTypeName = "ClawHubClient";
  static bool accepts(const Value&) noexcept { return true; }  // whatever has the attributes
  Client(Unchecked, Value client) : Value(std::move(client)) {}

  Path skills_dir() const { return Path(attr("skills_dir")); }
  Value tool() const { return attr("_cli"); }  // false when the tool was not found
  Value record() const { return attr("_installed_meta"); }
};

void construct(const Client& self, const Value& skills_dir);

// A slug becomes a directory's name, a part of a URL and an argument of the tool. This tells
// whether it is inert in all three; the public operations refuse any other before they act.
bool is_safe_slug(const Value& slug);

// The answer of a changing operation that failed.
inline Map failure(const Text& error) { return {{"ok", false}, {"error", error}}; }

}  // namespace orvalle::market_client
