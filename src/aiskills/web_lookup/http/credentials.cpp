#include "aiskills/web_lookup/http/credentials.hpp"

#include "support/regex.hpp"

namespace orvalle::web_lookup {
namespace {

constinit const Regex kLogin(R"((?<=://)[^/?#\s]+(?=@))");
constinit const Regex kRefusedHeaderValue(R"((header value:? )b?['"].*)");

}  // namespace

Text without_credentials(const Text& line) {
  return kRefusedHeaderValue.replace(kLogin.replace(line, "***"), R"(\1***)");
}

}  // namespace orvalle::web_lookup
