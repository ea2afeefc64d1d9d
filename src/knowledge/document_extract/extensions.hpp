// Telling formats apart by their file names. The file system is never consulted.
#pragma once

#include "support/text.hpp"

namespace orvalle::document_extract {

// Lower-cased and with its dot; empty when there is none, as in "README" and ".md".
Text extension_of(const Value& path);

// New Python sets, for DOC_EXTENSIONS, TEXT_EXTENSIONS and ALL_EXTENSIONS.
Value doc_extensions();
Value text_extensions();
Value all_extensions();

// These consult the module's sets as they are at the call.
bool is_doc_file(const Value& path);
bool is_text_file(const Value& path);
bool is_supported_file(const Value& path);

}  // namespace orvalle::document_extract
