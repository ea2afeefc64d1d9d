#include "core/vault_store/names.hpp"

#include <algorithm>

#include "support/errors.hpp"
#include "support/unicode.hpp"

namespace orvalle::vault_store {

bool is_secret_name(const Value& name) {
  if (!name.is<Text>() || !name) return false;
  return name.as<Text>().code_points().visit([](auto units) {
    return std::ranges::all_of(units, [](char32_t c) { return unicode::is_word(c) || c == '-'; });
  });
}

void check_path_segment(const Value& segment, const Value& name) {
  const Text text = segment.or_else("").as<Text>();
  if (text.empty() || text.contains("..") || text.contains("/") || text.contains("\\")) {
    throw ValueError(format("Illegal{}: {}", name, segment));
  }
}

}  // namespace orvalle::vault_store
