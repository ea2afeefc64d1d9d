#include "core/settings_guard/patterns.hpp"

#include <bit>

#include "support/unicode.hpp"

namespace orvalle::settings_guard {
namespace {

using Found = std::optional<Span>;
using Words = std::initializer_list<std::string_view>;

enum class Case { exact, ignored };

// Beyond ASCII, `re` folds only the long s onto a letter that the patterns use.
constexpr char32_t fold(char32_t c) { return c == U'\u017f' ? U's' : unicode::ascii_lower(c); }

bool starts_at(const CodePoints& text, std::size_t at, std::string_view word, Case rule) {
  if (at + word.size() > text.size()) return false;
  for (const char32_t wanted : word) {
    const char32_t c = text[at++];
    if ((rule == Case::ignored ? fold(c) : c) != wanted) return false;
  }
  return true;
}

// Matches `before` up to `anchor`, and one of `after` from there on.
Found around(const CodePoints& text, std::size_t anchor, std::string_view before, Words after,
             Case rule) {
  if (anchor < before.size()) return std::nullopt;
  const std::size_t start = anchor - before.size();
  if (!starts_at(text, start, before, rule)) return std::nullopt;
  for (const std::string_view word : after) {
    if (starts_at(text, anchor, word, rule)) return Span{start, anchor + word.size()};
  }
  return std::nullopt;
}

// Where one of `commands` ends, if it starts at `at` and no word character follows it.
std::optional<std::size_t> command_end(const CodePoints& text, std::size_t at, Words commands) {
  for (const std::string_view command : commands) {
    if (!starts_at(text, at, command, Case::ignored)) continue;
    const std::size_t stop = at + command.size();
    if (stop == text.size() || !unicode::is_word(text[stop])) return stop;
  }
  return std::nullopt;
}

Found command_after(const CodePoints& text, std::size_t sign, Words commands) {
  std::size_t at = sign + 1;
  while (at < text.size() && unicode::is_space(text[at])) ++at;
  if (const auto stop = command_end(text, at, commands)) return Span{sign, *stop};
  return std::nullopt;
}

Found call_of(const CodePoints& text, std::size_t parenthesis, std::string_view name) {
  std::size_t name_end = parenthesis;
  while (name_end > 0 && unicode::is_space(text[name_end - 1])) --name_end;
  const Found found = around(text, name_end, name, {""}, Case::exact);
  return found ? Found({found->start, parenthesis + 1}) : std::nullopt;
}

// The matchers. Each is called at its anchor, a character that every match of its pattern holds,
// and never reads on across the next or the previous anchor by more than a word.

Found chained_command(const CodePoints& text, std::size_t at) {
  return command_after(text, at,
                       {"rm", "sudo", "chmod", "chown", "sh", "bash", "curl", "wget", "nc",
                        "python", "perl", "ruby", "php"});
}

Found piped_command(const CodePoints& text, std::size_t at) {
  return command_after(text, at, {"rm", "sudo", "chmod", "sh", "bash", "curl", "wget", "nc"});
}

// Greedy: the match runs to the last command before the next backtick. No word boundary is
// needed in front of a command, so "sh" stands for "bash" as well.
Found backtick_command(const CodePoints& text, std::size_t backtick) {
  Found found;
  for (std::size_t at = backtick + 1; at < text.size() && text[at] != '`'; ++at) {
    if (const char32_t initial = fold(text[at]); initial != 'r' && initial != 's') continue;
    if (const auto stop = command_end(text, at, {"rm", "sudo", "sh"})) found = {backtick, *stop};
  }
  return found;
}

// Read backwards from the closing parenthesis, so that openings never closed cost nothing.
Found substitution(const CodePoints& text, std::size_t closing) {
  Found found;
  for (std::size_t at = closing; at > 0 && text[at - 1] != ')'; --at) {
    if (text[at - 1] == '$' && text[at] == '(') found = Span{at - 1, closing + 1};
  }
  return found;
}

Found parent_step(const CodePoints& text, std::size_t at) {
  return around(text, at, ".", {"./", ".\\"}, Case::exact);
}

Found system_file(const CodePoints& text, std::size_t at) {
  return around(text, at, "/etc", {"/passwd", "/shadow", "/hosts"}, Case::exact);
}

Found eval_call(const CodePoints& text, std::size_t at) { return call_of(text, at, "eval"); }
Found exec_call(const CodePoints& text, std::size_t at) { return call_of(text, at, "exec"); }

Found dynamic_import(const CodePoints& text, std::size_t at) {
  return around(text, at, "", {"__import__"}, Case::exact);
}

Found os_call(const CodePoints& text, std::size_t at) {
  return around(text, at, "os", {".system", ".popen", ".exec"}, Case::ignored);
}

Found subprocess_call(const CodePoints& text, std::size_t at) {
  return around(text, at, "subprocess", {".call", ".run", ".popen"}, Case::ignored);
}

struct Pattern {
  const char* expression;
  Case rule;
  char32_t anchor;
  Found (*match)(const CodePoints& text, std::size_t anchor);
};

constexpr Pattern kPatterns[] = {
    {R"(;\s*(rm|sudo|chmod|chown|sh|bash|curl|wget|nc|python|perl|ruby|php)\b)", Case::ignored, ';',
     chained_command},
    {R"(\|\s*(rm|sudo|chmod|sh|bash|curl|wget|nc)\b)", Case::ignored, '|', piped_command},
    {R"(`[^`]*(rm|sudo|sh|bash)\b)", Case::ignored, '`', backtick_command},
    {R"(\$\([^)]*\))", Case::exact, ')', substitution},
    {R"(\.\.[\\/])", Case::exact, '.', parent_step},
    {R"(/etc/(passwd|shadow|hosts))", Case::exact, '/', system_file},
    {R"(eval\s*\()", Case::exact, '(', eval_call},
    {R"(exec\s*\()", Case::exact, '(', exec_call},
    {R"(__import__)", Case::exact, '_', dynamic_import},
    {R"(os\.(system|popen|exec))", Case::ignored, '.', os_call},
    {R"(subprocess\.(call|run|Popen))", Case::ignored, '.', subprocess_call},
};

// For each ASCII character, the patterns that it anchors: one bit for each, the lowest first.
constexpr auto kAnchored = [] {
  std::array<unsigned, 128> table{};
  for (std::size_t rank = 0; rank < std::size(kPatterns); ++rank) {
    table[kPatterns[rank].anchor] |= 1u << rank;
  }
  return table;
}();

}  // namespace

List suspicious_patterns() {
  const Value re = library("re");
  List compiled;
  for (const Pattern& pattern : kPatterns) {
    const Value flags = re.attr(pattern.rule == Case::ignored ? "IGNORECASE" : "NOFLAG");
    compiled.append(re.call("compile", pattern.expression, flags));
  }
  return compiled;
}

std::optional<Span> find_suspicious(const CodePoints& text) {
  Found best;
  unsigned rivals = ~0u;  // the patterns that take precedence over `best`
  text.visit([&](auto units) {
    for (std::size_t at = 0; at < units.size(); ++at) {
      unsigned untried = units[at] < kAnchored.size() ? kAnchored[units[at]] : 0;
      for (; (untried & rivals) != 0; untried &= untried - 1) {
        const int rank = std::countr_zero(untried);
        if (const Found found = kPatterns[rank].match(text, at)) {
          best = found;
          rivals = (1u << rank) - 1;
        }
      }
    }
  });
  return best;
}

}  // namespace orvalle::settings_guard
