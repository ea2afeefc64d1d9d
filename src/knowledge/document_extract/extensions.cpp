#include "knowledge/document_extract/extensions.hpp"

#include "support/containers.hpp"
#include "support/module.hpp"

namespace orvalle::document_extract {
namespace {

constexpr const char* kDocExtensions[] = {".docx", ".xlsx", ".xls", ".pptx", ".pdf", ".csv"};

constexpr const char* kTextExtensions[] = {
    ".md",  ".txt", ".json", ".py",  ".js",  ".html", ".css", ".yaml",   ".yml", ".toml",
    ".cfg", ".ini", ".sh",   ".bat", ".xml", ".sql",  ".r",   ".java",   ".c",   ".cpp",
    ".h",   ".go",  ".rs",   ".ts",  ".tsx", ".jsx",  ".vue", ".svelte", ".rb",  ".php",
};

bool is_listed(const Value& path, const char* set_name) {
  return this_module().attr(set_name).contains(extension_of(path));
}

}  // namespace

Text extension_of(const Value& path) {
  const Value root_and_extension = library("os.path").call("splitext", path);
  return root_and_extension[1].as<Text>().lower();
}

Value doc_extensions() { return set_from(list_of(kDocExtensions)); }
Value text_extensions() { return set_from(list_of(kTextExtensions)); }
Value all_extensions() { return doc_extensions().call("union", text_extensions()); }

bool is_doc_file(const Value& path) { return is_listed(path, "DOC_EXTENSIONS"); }
bool is_text_file(const Value& path) { return is_listed(path, "TEXT_EXTENSIONS"); }
bool is_supported_file(const Value& path) { return is_listed(path, "ALL_EXTENSIONS"); }

}  // namespace orvalle::document_extract
