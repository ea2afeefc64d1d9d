#include "knowledge/document_extract/reader.hpp"

#include <algorithm>

namespace orvalle::document_extract {

Window::Range Window::among(std::int64_t total) const {
  const std::int64_t begin = offset > 0 ? std::min(offset - 1, total) : 0;
  return {begin, limit > 0 ? begin + std::min(limit, total - begin) : total};
}

}  // namespace orvalle::document_extract
