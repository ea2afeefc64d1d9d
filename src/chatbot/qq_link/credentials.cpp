#include "chatbot/qq_link/credentials.hpp"

#include "support/regex.hpp"

namespace orvalle::qq_link {
namespace {

// In each, the first group is what leads up to the secret. A final quote is the error text's own.
constinit const Regex kAccessToken(R"(([?&]access_token=)[^&]+?(?=&|['"]?\Z))");
constinit const Regex kPassword(R"((://[^/?#:]*:)[^/?#]+(?=@))");

}  // namespace

Text without_credentials(const Value& quoted) {
  constexpr const char* kMasked = R"(\1***)";
  return kPassword.replace(kAccessToken.replace(quoted.str(), kMasked), kMasked);
}

}  // namespace orvalle::qq_link
