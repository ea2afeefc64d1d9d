#include "support/module.hpp"

#include "host/logger.hpp"
#include "knowledge/document_extract/entries.hpp"
#include "knowledge/document_extract/extensions.hpp"

using namespace orvalle;
using namespace orvalle::document_extract;

ORVALLE_MODULE(document_extract, m) {
  m.doc("Summaries, text, outlines and keyword search for office, PDF, CSV and text files.");
  host::create_logger(m, "orvalle.document_extract");
  m.set_attr("DOC_EXTENSIONS", doc_extensions());
  m.set_attr("TEXT_EXTENSIONS", text_extensions());
  m.set_attr("ALL_EXTENSIONS", all_extensions());

  const Keyword path = "path"_a;
  m.def("is_doc_file", &is_doc_file, path);
  m.def("is_text_file", &is_text_file, path);
  m.def("is_supported_file", &is_supported_file, path);

  m.def("get_doc_meta", &get_doc_meta, path);
  m.def("_meta_docx", &worker::meta<kWord>, path);
  m.def("_meta_xlsx", &worker::meta<kExcel>, path);
  m.def("_meta_pptx", &worker::meta<kPowerPoint>, path);
  m.def("_meta_pdf", &worker::meta<kPdf>, path);
  m.def("_meta_csv", &worker::meta<kPlainText>, path);

  const Keyword offset = "offset"_a, limit = "limit"_a, max_chars = "max_chars"_a;
  m.def("extract_text", &extract_text, path, offset = 0, limit = 0, max_chars = 50000);
  m.def("_extract_text_plain", &worker::text<kPlainText>, path, offset, limit, max_chars);
  m.def("_extract_text_docx", &worker::text<kWord>, path, offset, limit, max_chars);
  m.def("_extract_text_xlsx", &worker::text<kExcel>, path, offset, limit, max_chars);
  m.def("_extract_text_pptx", &worker::text<kPowerPoint>, path, offset, limit, max_chars);
  m.def("_extract_text_pdf", &worker::text<kPdf>, path, offset, limit, max_chars);

  const Keyword max_depth = "max_depth"_a, max_items = "max_items"_a;
  m.def("extract_structure", &extract_structure, path, max_depth = 3, max_items = 100);
  m.def("_structure_text", &worker::structure<kPlainText>, path, max_items);
  m.def("_structure_docx", &worker::word_structure, path, max_depth, max_items);
  m.def("_structure_xlsx", &worker::structure<kExcel>, path, max_items);
  m.def("_structure_pptx", &worker::structure<kPowerPoint>, path, max_items);
  m.def("_structure_pdf", &worker::structure<kPdf>, path, max_items);

  const Keyword keyword_lower = "keyword_lower"_a, max_matches = "max_matches"_a;
  m.def("search_in_doc", &search_in_doc, path, "keyword"_a, max_matches = 5);
  m.def("_context_around", &context_around, "text"_a, keyword_lower, "window"_a = kNarrowContext);
  m.def("_search_text", &worker::search<kPlainText>, path, keyword_lower, max_matches);
  m.def("_search_docx", &worker::search<kWord>, path, keyword_lower, max_matches);
  m.def("_search_xlsx", &worker::search<kExcel>, path, keyword_lower, max_matches);
  m.def("_search_pptx", &worker::search<kPowerPoint>, path, keyword_lower, max_matches);
  m.def("_search_pdf", &worker::search<kPdf>, path, keyword_lower, max_matches);
}
