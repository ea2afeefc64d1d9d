// Presentations, through python-pptx. The unit is the slide.

#include "knowledge/document_extract/reader.hpp"

namespace orvalle::document_extract {
namespace {

constexpr const char* kType = "ppt";
constexpr std::int64_t kLongestTitle = 100;
constexpr std::int64_t kLongestItem = 80;
constexpr int kItemsPerSlide = 3;

Value open_slides(const Value& path) {
  return import_from("pptx", "Presentation")(path).attr("slides");
}

// Pictures, tables and groups have none.
Text text_of(const Value& shape) { return text_or_empty(shape.attr("text", None)); }

// Stripped, and without those that are then empty.
std::vector<Text> visible_texts(const Value& slide) {
  std::vector<Text> texts;
  for (const Value& shape : slide.attr("shapes")) {
    if (const Text text = text_of(shape).strip(); !text.empty()) texts.push_back(text);
  }
  return texts;
}

Metadata metadata(const Value& path) {
  return {kType, format("{}slides", open_slides(path).size())};
}

Extract text(const Value& path, Window window) {
  const Value slides = open_slides(path);
  const std::int64_t total = std::ssize(slides);
  std::vector<Text> blocks;
  for (auto [position, end] = window.among(total); position < end; ++position) {
    const std::vector<Text> texts = visible_texts(slides[position]);
    if (texts.empty()) continue;
    blocks.push_back(format("--- Slide {} ---\n{}", position + 1, join("\n", texts)));
  }
  return Extract{join("\n", blocks), total, kType}.cut(
      window.max_chars, format("\n\n... [File truncated, total {} slides]", total));
}

// A slide's first text is taken for its title.
void add_slide(Outline& outline, const Value& slide, std::int64_t number) {
  const std::vector<Text> texts = visible_texts(slide);
  const Text title = texts.empty() ? Text() : texts.front().head(kLongestTitle);
  if (number == 1) outline.title = title;
  outline.add(format("📽️ Slide {}: {}", number, title.or_else("(No title)")));
  for (int items = 0; const Text& text : texts) {
    if (text == title) continue;
    outline.add(format("  - {}", text.head(kLongestItem)));
    if (++items == kItemsPerSlide) break;
  }
}

Outline outline(const Value& path, std::int64_t max_items) {
  const Value slides = open_slides(path);
  Outline outline{.doc_type = kType, .stats = {{"slides", slides.size()}}};
  for (std::int64_t number = 0; const Value& slide : slides) {
    add_slide(outline, slide, ++number);
    if (outline.has_reached(max_items)) break;
  }
  return outline;
}

void search(const Value& path, Search& search) {
  for (std::int64_t number = 0; const Value& slide : open_slides(path)) {
    ++number;
    for (const Value& shape : slide.attr("shapes")) {
      const Text text = text_of(shape);
      if (text.empty() || !search.occurs_in(text)) continue;
      search.record(format("Slide{}", number), number, text, kWideContext);
      if (search.is_complete()) return;
    }
  }
}

}  // namespace

const Reader kPowerPoint{metadata, text, outline, search};

}  // namespace orvalle::document_extract
