// A run's secrets. Templates put them into commands, addresses and prompts, and from there they
// come back in results and errors; they must reach neither the log nor the run record.
#pragma once

#include "support/containers.hpp"
#include "support/text.hpp"

namespace orvalle::flow_runner {

// The global secrets, overlaid with the agent's own. A failing store costs a warning and whatever
// it had not yet given.
Map load_secrets(const Value& agent);

// Replaces secrets by "***", also where a step or a library has trimmed, quoted or URL-encoded one.
// Those under 6 characters are left alone: they turn up in ordinary text.
class SecretMask {
 public:
  explicit SecretMask(const Value& context);  // of the run context's "secrets"

  bool empty() const { return spellings_.empty(); }
  Text hide(const Text& text) const;

  // Hides first and shortens then: a cut through a secret would leave a part that nothing matches.
  Text excerpt(const Value& value, std::int64_t limit) const;

  // Shortens a text that later steps must see as it is, hiding only a secret that the cut splits.
  Text shorten(const Text& text, std::int64_t limit) const;

 private:
  struct Stretch {
    std::size_t start;
    std::size_t stop;
  };

  // In order, and joined where they overlap.
  std::vector<Stretch> find_in(const Text& text) const;

  void add(const Text& spelling);

  std::vector<Text> spellings_;
};

}  // namespace orvalle::flow_runner
