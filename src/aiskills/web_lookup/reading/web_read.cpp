#include "aiskills/web_lookup/advice.hpp"
#include "aiskills/web_lookup/http/credentials.hpp"
#include "aiskills/web_lookup/http/headers.hpp"
#include "aiskills/web_lookup/packages.hpp"
#include "aiskills/web_lookup/reading/page_content.hpp"
#include "aiskills/web_lookup/reading/reading.hpp"
#include "host/logger.hpp"
#include "host/utils.hpp"

namespace orvalle::web_lookup::web_read {
namespace {

using host::SkillResult;

constexpr int kMarkupLimit = 50'000;
constexpr int kMostLinks = 50;

// Servers declare the wrong character set too often for the declaration to be believed.
Task<Value> fetch_markup(const Value& url) {
  const auto decode = [url](const Value& response) -> Value {
    try {
      response.set_attr("encoding", response.attr("apparent_encoding"));
      return body_text(response);
    } catch (const Exception& error) {
      const Text line = format("web-read Read responsecontentFailed ({}): {}", url, error);
      host::logger().error(without_credentials(line));
      return None;
    }
  };
  return fetch({.url = url, .headers = module_headers(), .limits = kReadLimits}, decode);
}

SkillResult read_page(const Value& url, const Text& markup, bool extract_text) {
  const html::Document document(markup);
  const html::Node& page = document.root();
  const Text title = page.text_of(html::tag("title"));
  const Text content = extract_text ? host::truncate_str(readable_text(page), kReadTextLimit)
                                    : markup.head(kMarkupLimit);
  return {.success = true,
          .message = format("alreadyRead: {} ({} characters)", title, content.size()),
          .output = format("title: {}\nURL: {}\n\n{}", title, url, content),
          .data = Map{{"url", url},
                      {"title", title},
                      {"content", content},
                      {"links", absolute_links(page, kMostLinks)}}};
}

}  // namespace

host::SkillInfo skill_info() {
  return {
      .name = "web-read",
      .description =
          "【ReadWebpageBodycontent】InputURL，ExtractWebpage'stitle、BodyTextandLinkList。"
          "suitableFor：alreadyVia web-search ObtaingetURLafter，ReadconcreteWebpage'sDetailedcontent。",
      .category = "search",
      .parameters = {
          {.name = "url", .type = "string", .description = "Webpage URL", .required = true},
          {.name = "extract_text",
           .type = "boolean",
           .description = "iswhetherExtractPlain text（Default true）",
           .fallback = true},
      }};
}

Task<SkillResult> execute(Value /*self*/, Value url, bool extract_text, Map /*ignored*/) {
  if (!url.is<Text>() || !url.as<Text>().starts_with("http")) {
    co_return SkillResult::failure(
        format("InvalidURL: {!r}。URL Requiredby http:// or https:// openhead。", url));
  }
  const auto failure =
      install_if_missing(Packages::client_and_parser, "WebpageReadDependencyMissing: ");
  if (failure) co_return *failure;

  try {
    const Value markup = co_await fetch_markup(url);
    if (markup.is<Text>() && markup) co_return read_page(url, markup.as<Text>(), extract_text);
    co_return SkillResult::failure(advice("network", format("CannotFetchWebpagecontent: {}", url)));
  } catch (const TimeoutError&) {
    co_return SkillResult::failure(format("{}\n\nURL: {}", advice("timeout"), url));
  } catch (const Exception& error) {
    const Text line = format("web-read Exception ({}): {}", url, error);
    host::logger().error_with_trace(without_credentials(line), error);
    co_return SkillResult::failure(advice("network", error.text()));
  }
}

}  // namespace orvalle::web_lookup::web_read
