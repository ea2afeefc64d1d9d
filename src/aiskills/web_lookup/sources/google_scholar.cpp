#include "aiskills/web_lookup/html.hpp"
#include "aiskills/web_lookup/http/headers.hpp"
#include "aiskills/web_lookup/sources/paper.hpp"
#include "aiskills/web_lookup/sources/sources.hpp"

namespace orvalle::web_lookup::sources {
namespace {

using html::Node;
using html::tag;

constinit const Regex kKindMarker(R"(\[(PDF|HTML|CITATION|BOOK|CITE)\]\s*)");
constinit const Regex kYear(R"(\b(19|20)\d{2}\b)");
constinit const Regex kCitedBy("(?i)byciteuse|Cited by|被引用");
constinit const Regex kNumber(R"(\d+)");

Request request(const Value& query, const Value& num) {
  return {.url = "https://scholar.google.com/scholar",
          .params = Map{{"q", query}, {"num", num}, {"hl", "zh-CN"}},
          .headers =
              with_header(module_headers("_GOOGLE_HEADERS"), "Accept-Language", "en-US,en;q=0.9"),
          .limits = kResultPageLimits};
}

// "authors - venue, year - publisher", with a no-break space before the first hyphen.
void read_byline(const Text& byline, Paper& paper) {
  const std::vector<Text> parts = byline.replace("\u00A0", " ").split(" - ");
  paper.authors = parts[0].strip();
  if (parts.size() > 1) paper.venue = parts[1].strip();
  if (const Match year = kYear.search(byline)) paper.year = year.group();
}

Value citations_of(const Node& block) {
  for (const Node& link : block.find_all(tag("a"))) {
    const std::optional<Text> text = link.single_text();
    if (!text || !kCitedBy.search(*text)) continue;
    const Match count = kNumber.search(*text);
    return count ? builtin("int")(count.group()) : "";
  }
  return "";
}

std::optional<Paper> read_block(const Node& block) {
  const Node* heading = block.find(tag("h3").with_class("gs_rt"));
  if (!heading) return std::nullopt;
  Paper paper{.title = kKindMarker.replace(heading->text(), "").strip(),
              .citations = citations_of(block),
              .url = heading->href_of(tag("a")),
              .abstract = block.text_of(tag("div").with_class("gs_rs"))};
  read_byline(block.text_of(tag("div").with_class("gs_a")), paper);
  if (const Node* full_text = block.find(tag("div").with_class("gs_or_ggsm"))) {
    paper.pdf_url = full_text->href_of(tag("a"));
  }
  return paper;
}

List read(const Value& markup, std::size_t wanted) {
  const html::Document page(markup);
  return first_results(page.root().find_all(tag("div").with_class("gs_r gs_or gs_scl")), wanted,
                       read_block);
}

}  // namespace

constinit const Provider kGoogleScholar{"Google Scholar Search failed: ", Provider::Format::html,
                                        request, read};

}  // namespace orvalle::web_lookup::sources
