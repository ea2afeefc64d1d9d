// The files of the knowledge base. They are read and never written.
#pragma once

#include "support/path.hpp"

namespace orvalle::rag {

// The files of a supported kind at any depth below `directory`, in path order. Linked directories
// are not entered.
std::vector<Path> supported_files(const Path& directory);

// The file that a caller's `path` names below `directory`, unless nothing is there, its text leads
// outside, or a ".." leads outside through a link.
std::optional<Path> locate(const Path& directory, const Text& path);

// A file's text, with JSON laid out anew; empty, with a warning, when it cannot be read.
Text read_document(const Value& self, const Value& file_path);

}  // namespace orvalle::rag
