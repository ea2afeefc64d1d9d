#include "knowledge/document_extract/entries.hpp"

#include "host/logger.hpp"
#include "knowledge/document_extract/extensions.hpp"
#include "support/errors.hpp"

namespace orvalle::document_extract {
namespace {

// The names of a format's workers in the module; null where it has none.
struct Workers {
  const char* meta;
  const char* text;
  const char* structure;
  const char* search;
  bool structure_takes_depth = false;
};

constexpr Workers kUnserved{nullptr, "_extract_text_plain", nullptr, nullptr};
constexpr Workers kText{nullptr, "_extract_text_plain", "_structure_text", "_search_text"};
constexpr Workers kXlsx{"_meta_xlsx", "_extract_text_xlsx", "_structure_xlsx", "_search_xlsx"};

constexpr std::pair<const char*, Workers> kDocuments[] = {
    {".csv", {"_meta_csv", kText.text, kText.structure, kText.search}},
    {".docx", {"_meta_docx", "_extract_text_docx", "_structure_docx", "_search_docx", true}},
    {".xlsx", kXlsx},
    {".xls", kXlsx},
    {".pptx", {"_meta_pptx", "_extract_text_pptx", "_structure_pptx", "_search_pptx"}},
    {".pdf", {"_meta_pdf", "_extract_text_pdf", "_structure_pdf", "_search_pdf"}},
};

Workers workers_for(const Value& path) {
  if (is_text_file(path)) return kText;
  const Text extension = extension_of(path);
  for (const auto& [served, workers] : kDocuments) {
    if (extension == served) return workers;
  }
  return kUnserved;
}

}  // namespace

Value get_doc_meta(const Value& path) {
  const Workers workers = workers_for(path);
  if (!workers.meta) return Metadata();
  try {
    return this_module().call(workers.meta, path);
  } catch (const Exception& error) {
    host::logger().debug(format("Failed to extract document metadata {}: {}", path, error));
    return Metadata();
  }
}

Value extract_text(const Value& path, const Value& offset, const Value& limit,
                   const Value& max_chars) {
  return this_module().call(workers_for(path).text, path, offset, limit, max_chars);
}

Value extract_structure(const Value& path, const Value& max_depth, const Value& max_items) {
  const Workers workers = workers_for(path);
  if (!workers.structure) return Outline();
  try {
    const Value build = this_module().attr(workers.structure);
    return workers.structure_takes_depth ? build(path, max_depth, max_items)
                                         : build(path, max_items);
  } catch (const Exception& error) {
    host::logger().warning(format("Failed to extract document structure {}: {}", path, error));
    return Outline{.lines = {format("[Structure extraction failed: {}]", error)}};
  }
}

Value search_in_doc(const Value& path, const Text& keyword, const Value& max_matches) {
  const Workers workers = workers_for(path);
  if (!workers.search) return List();
  try {
    return this_module().call(workers.search, path, keyword.lower(), max_matches);
  } catch (const Exception& error) {
    host::logger().debug(format("Failed to search document {}: {}", path, error));
    return List();
  }
}

}  // namespace orvalle::document_extract
