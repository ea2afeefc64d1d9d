#include "core/flow_runner/secrets.hpp"

#include <algorithm>

#include "core/flow_runner/run_log.hpp"
#include "host/utils.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/unicode.hpp"

namespace orvalle::flow_runner {
namespace {

constexpr std::size_t kShortestHidden = 6;
constexpr const char* kHidden = "***";

// Whether no quoting and no encoding changes `secret`, as is true of most keys and tokens.
bool is_plain(const Text& secret) {
  static constexpr std::u32string_view kMarks = U"-_.~+/=:@";
  return secret.code_points().visit([](auto units) {
    return std::ranges::all_of(units, [](char32_t c) {
      return unicode::is_ascii_alnum(c) || kMarks.find(c) != kMarks.npos;
    });
  });
}

// How `secret` reads inside error texts, printed containers, JSON and addresses. Two forms differ
// from the others only for some texts, and are made only for those.
std::vector<Text> escaped_forms(const Text& secret) {
  const auto unquoted = [](const Value& literal) { return literal.as<Text>().slice(1, -1); };
  std::vector<Text> forms{
      unquoted(secret.repr()),
      unquoted(json::dump(secret)),
      library("urllib.parse")
          .call("quote", secret, "safe"_a = "!#$%&'()*+,/:;=?@[]", "errors"_a = "replace")
          .as<Text>(),
  };
  // Next to a double quote, a single one is escaped too.
  if (secret.find("'")) forms.push_back((secret + "\"").repr().slice(1, -2));
  if (!secret.is_ascii()) forms.push_back(unquoted(library("json").call("dumps", secret)));
  return forms;
}

std::size_t common_prefix(const Text& a, const Text& b) {
  const CodePoints left = a.code_points();
  const CodePoints right = b.code_points();
  std::size_t length = 0;
  while (length < left.size() && length < right.size() && left[length] == right[length]) ++length;
  return length;
}

// The runs with a RunSecrets. Only the holder of the GIL uses it, and never across a call to
// Python.
std::vector<RunSecrets*>& runs_under_way() {
  static std::vector<RunSecrets*> runs;
  return runs;
}

// The watch begins before the spellings are made, which calls Python code that could change the
// map. They last only where every value is a str: the text of anything else may change unseen.
struct MadeSpellings {
  std::shared_ptr<const Spellings> spellings;
  ChangeWatch watch;
};

MadeSpellings spellings_of_secrets(const Map& secrets) {
  auto spellings = std::make_shared<Spellings>();
  ChangeWatch watch;
  watch.add(secrets);
  for (const auto& [name, value] : secrets.items()) {
    const Text secret = value.str();
    if (!secret.same_as(value)) watch.give_up();
    if (secret.size() < kShortestHidden) continue;
    spellings->add(secret);
    if (is_plain(secret)) continue;

    const Text trimmed = secret.strip();  // as the shell and code steps give their output
    if (trimmed.size() < kShortestHidden) continue;
    spellings->add(trimmed);
    for (const Text& form : escaped_forms(trimmed)) spellings->add(form);
  }
  return {std::move(spellings), std::move(watch)};
}

}  // namespace

Map load_secrets(const Value& agent) {
  const Map secrets;
  const auto log = [&] { return RunLog(Map{{"secrets", secrets}}); };
  try {
    const Value store = import_from("core.secret_store", "SecretStore")();
    secrets.update(store.call("get_all_secrets", "_global"));
    secrets.update(store.call("get_all_secrets", agent));
    if (!secrets.empty()) {
      log().info("Loaded %d secrets into workflow context (agent=%s)", secrets.size(), agent);
    }
  } catch (const Exception& error) {
    log().warning("Failed to load secret store: %s", error);
  }
  return secrets;
}

SecretMask::SecretMask(const Value& context) : spellings_(RunSecrets::spellings_of(context)) {}

RunSecrets::RunSecrets(Map context) : context_(std::move(context)) {
  runs_under_way().push_back(this);
}

RunSecrets::~RunSecrets() { std::erase(runs_under_way(), this); }

RunSecrets* RunSecrets::find(const Value& context) {
  for (RunSecrets* run : runs_under_way()) {
    if (run->context_.same_as(context)) return run;
  }
  return nullptr;
}

std::shared_ptr<const Spellings> RunSecrets::spellings_of(const Value& context) {
  const Value secrets = context.is<Map>() ? context.get("secrets") : None;
  if (!secrets.is<Map>()) return nullptr;
  if (const RunSecrets* run = find(context);
      run && run->secrets_.same_as(secrets) && !run->watch_.changed()) {
    return run->spellings_;
  }

  // Making them calls Python, which may end a run, so the context's run is looked up again after.
  MadeSpellings made = spellings_of_secrets(secrets.as<Map>());
  RunSecrets* const run = made.watch.changed() ? nullptr : find(context);
  if (run) {
    run->secrets_ = secrets;
    run->watch_ = std::move(made.watch);
    run->spellings_ = made.spellings;
  }
  return made.spellings;
}

std::vector<Stretch> SecretMask::find_in(const Text& text) const {
  return empty() ? std::vector<Stretch>() : spellings_->covered(text);
}

Text SecretMask::hide(const Text& text) const {
  const std::vector<Stretch> stretches = find_in(text);
  if (stretches.empty()) return text;
  TextBuilder hidden;
  std::size_t copied = 0;
  for (const auto& [start, stop] : stretches) {
    hidden.append(text, copied, start);
    hidden += kHidden;
    copied = stop;
  }
  hidden.append(text, copied, text.size());
  return hidden.build();
}

Text SecretMask::excerpt(const Value& value, std::int64_t limit) const {
  return host::truncate_str(hide(value.str()), limit);
}

Text SecretMask::shorten(const Text& text, std::int64_t limit) const {
  const Text shortened = host::truncate_str(text, limit);
  const std::size_t cut = common_prefix(text, shortened);  // the host decides where exactly
  for (const auto& [start, stop] : find_in(text)) {
    if (start < cut && cut < stop) return shortened.head(start) + kHidden + shortened.slice(cut);
  }
  return shortened;
}

}  // namespace orvalle::flow_runner
