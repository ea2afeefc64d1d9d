#include "support/regex.hpp"

namespace orvalle {

Text Match::group(int index) const { return call("group", index).or_else("").as<Text>(); }
std::size_t Match::start(int index) const { return call("start", index).as<std::size_t>(); }
std::size_t Match::stop(int index) const { return call("end", index).as<std::size_t>(); }

Value Regex::to_python() const {
  if (!compiled_) compiled_ = library("re").call("compile", pattern_).release();
  return Value::borrow(compiled_);
}

Match Regex::search(const Value& text) const { return Match(to_python().call("search", text)); }
Match Regex::match(const Value& text) const { return Match(to_python().call("match", text)); }
Match Regex::full_match(const Value& text) const {
  return Match(to_python().call("fullmatch", text));
}

std::vector<Match> Regex::find_all(const Value& text) const {
  std::vector<Match> matches;
  for (const Value& match : to_python().call("finditer", text)) matches.emplace_back(match);
  return matches;
}

std::vector<Text> Regex::split(const Value& text) const {
  return to_python().call("split", text).as<std::vector<Text>>();
}

Text Regex::replace(const Value& text, const Value& replacement) const {
  return to_python().call("sub", replacement, text).as<Text>();
}

}  // namespace orvalle
