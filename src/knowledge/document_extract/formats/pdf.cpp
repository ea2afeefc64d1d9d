// PDF files, through pypdf or else PyPDF2. The unit is the page. Without either library each
// operation has an answer of its own, and the file is not touched.

#include "knowledge/document_extract/reader.hpp"
#include "support/errors.hpp"

namespace orvalle::document_extract {
namespace {

constexpr const char* kType = "pdf";
constexpr const char* kLibraries[] = {"pypdf", "PyPDF2"};
constexpr const char* kBlankPage = "(Blank page)";
constexpr std::int64_t kLongestFirstLine = 100;

// Owns the reader, to which its pages only refer.
class Pdf {
 public:
  Pdf(const Value& library, const Value& path)
      : reader_(library.call("PdfReader", path)), pages_(reader_.attr("pages")) {}

  std::int64_t page_count() const { return std::ssize(pages_); }

  Text page_text(std::int64_t position) const {
    return text_or_empty(pages_[position].call("extract_text"));
  }

 private:
  Value reader_;
  Value pages_;
};

std::optional<Pdf> open(const Value& path) {
  for (const char* name : kLibraries) {
    Value library;
    try {
      library = import_module(name);
    } catch (const ImportError&) {
      continue;
    }
    return Pdf(library, path);
  }
  return std::nullopt;
}

// Also passes over a library that loads but misses something that it needs for this file.
Metadata metadata(const Value& path) {
  for (const char* name : kLibraries) {
    try {
      return {kType, format("{}pages", Pdf(import_module(name), path).page_count())};
    } catch (const ImportError&) {
    }
  }
  return {kType, "PDF document"};
}

Extract text(const Value& path, Window window) {
  const std::optional<Pdf> pdf = open(path);
  if (!pdf) return {.content = "[Error] Need to install pypdf or PyPDF2", .doc_type = kType};
  const std::int64_t total = pdf->page_count();
  std::vector<Text> blocks;
  for (auto [position, end] = window.among(total); position < end; ++position) {
    const Text text = pdf->page_text(position);
    if (text.strip().empty()) continue;
    blocks.push_back(format("--- Page {} pages ---\n{}", position + 1, text));
  }
  return Extract{join("\n\n", blocks), total, kType}.cut(
      window.max_chars, format("\n\n... [File truncated, total {} pages]", total));
}

Text first_line(const Text& page) {
  return page.strip().split("\n", 1).front().strip().head(kLongestFirstLine).or_else(kBlankPage);
}

Outline outline(const Value& path, std::int64_t max_items) {
  const std::optional<Pdf> pdf = open(path);
  if (!pdf) return {.doc_type = kType, .lines = {"[Need to install pypdf or PyPDF2]"}};
  const std::int64_t total = pdf->page_count();
  Outline outline{.doc_type = kType, .stats = {{"total_pages", total}}};
  for (std::int64_t number = 1; number <= total; ++number) {
    const Text line = first_line(pdf->page_text(number - 1));
    if (number == 1 && line != kBlankPage) outline.title = line;
    outline.add(format("📄 Page {} pages: {}", number, line));
    if (outline.has_reached(max_items)) break;
  }
  return outline;
}

void search(const Value& path, Search& search) {
  const std::optional<Pdf> pdf = open(path);
  if (!pdf) return;
  for (std::int64_t number = 1, total = pdf->page_count(); number <= total; ++number) {
    const Text text = pdf->page_text(number - 1);
    if (!search.occurs_in(text)) continue;
    search.record(format("Page{}pages", number), number, text, kWideContext);
    if (search.is_complete()) return;
  }
}

}  // namespace

const Reader kPdf{metadata, text, outline, search};

}  // namespace orvalle::document_extract
