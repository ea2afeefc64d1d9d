// A run's secrets. Templates put them into commands, addresses and prompts, and from there they
// come back in results and errors; they must reach neither the log nor the run record.
#pragma once

#include <memory>

#include "core/flow_runner/spellings.hpp"
#include "support/changes.hpp"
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

  bool empty() const { return !spellings_ || spellings_->empty(); }
  Text hide(const Text& text) const;

  // Hides first and shortens then: a cut through a secret would leave a part that nothing matches.
  Text excerpt(const Value& value, std::int64_t limit) const;

  // Shortens a text that later steps must see as it is, hiding only a secret that the cut splits.
  Text shorten(const Text& text, std::int64_t limit) const;

 private:
  std::vector<Stretch> find_in(const Text& text) const;

  std::shared_ptr<const Spellings> spellings_;
};

// Every log line and every step end of a run needs the mask of its secrets, whose spellings take
// several Python calls each to make. While a RunSecrets lives, the masks of its context share them,
// and they are made again only when the context's secrets change. The masks of any other context
// are made afresh.
class RunSecrets {
 public:
  explicit RunSecrets(Map context);
  ~RunSecrets();
  RunSecrets(const RunSecrets&) = delete;
  RunSecrets& operator=(const RunSecrets&) = delete;

  // The spellings to hide in what `context` gives rise to; null when it has no secrets.
  static std::shared_ptr<const Spellings> spellings_of(const Value& context);

 private:
  static RunSecrets* find(const Value& context);

  Map context_;
  Value secrets_;      // the map that the spellings were made from, or None
  ChangeWatch watch_;  // of that map
  std::shared_ptr<const Spellings> spellings_;
};

}  // namespace orvalle::flow_runner
