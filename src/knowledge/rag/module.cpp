#include "support/module.hpp"

#include "host/logger.hpp"
#include "knowledge/rag/chunk.hpp"
#include "knowledge/rag/documents.hpp"
#include "knowledge/rag/reading.hpp"
#include "knowledge/rag/search.hpp"
#include "knowledge/rag/splitter.hpp"
#include "knowledge/rag/tokenizer.hpp"
#include "support/classes.hpp"

using namespace orvalle;
using namespace orvalle::rag;

ORVALLE_MODULE(rag, m) {
  m.doc("TF-IDF search over a directory of text files, held in memory.");
  host::create_logger(m, "orvalle.knowledge.rag");
  m.set_attr("SUPPORTED_EXTENSIONS",
             set_from(List{".md", ".txt", ".json", ".csv", ".py", ".js", ".html"}));

  Class(m, "KnowledgeChunk")
      .doc("Knowledge text chunk")
      .field("chunk_id", builtin("str"), "")
      .field("file_path", builtin("str"), "")
      .field("file_name", builtin("str"), "")
      .field("content", builtin("str"), "")
      .field("chunk_index", builtin("int"), 0)
      .field("score", builtin("float"), 0.0)
      .def("to_dict", &chunk_to_dict)
      .publish();

  Class(m, "KnowledgeRAG")
      .doc(
          "The index of one knowledge-base directory, such as "
          "~/.orvalle/data/organization/knowledge (expand the ~ first).")
      .def("__init__", &construct, "kb_dir"_a = "", "chunk_size"_a = 500, "overlap"_a = 50)
      .def("build_index", &build_index)
      .def("add_document", &add_document, "file_path"_a, "content"_a = "")
      .def("remove_document", &remove_document, "file_path"_a)
      .def("search", &search, "query"_a, "top_k"_a = 5)
      .def("get_all_files", &list_documents)
      .property("total_chunks", &chunk_count)
      .property("total_documents", &document_count)
      .def_static("_tokenize", &tokenize, "text"_a)
      .def_static("_compute_tfidf", &score_documents, "query"_a, "documents"_a)
      .def("_split_text", &split_text, "text"_a)
      .def("_read_file_content", &read_document, "file_path"_a)
      .publish();
}
