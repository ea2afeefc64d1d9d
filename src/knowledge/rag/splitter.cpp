#include "knowledge/rag/splitter.hpp"

#include "support/regex.hpp"
#include "support/text.hpp"

namespace orvalle::rag {
namespace {

constinit const Regex kBlankLines(R"(\n\s*\n)");

class Packer {
 public:
  Packer(std::int64_t chunk_size, std::size_t overlap)
      : chunk_size_(chunk_size), overlap_(overlap) {}

  void add_paragraph(const Text& paragraph) {
    const Text blank_line = "\n\n";
    if (takes(blank_line, paragraph) || fits(paragraph.size())) return add(blank_line, paragraph);
    emit();
    const Text line_break = "\n";
    for (const Text& line : paragraph.split(line_break)) add(line_break, line);
  }

  List finish() {
    if (open_.size() > 0) emit();
    return chunks_;
  }

 private:
  bool fits(std::size_t size) const { return std::cmp_less_equal(size, chunk_size_); }

  bool takes(const Text& joint, const Text& piece) const {
    return open_.size() == 0 || fits(open_.size() + joint.size() + piece.size());
  }

  void add(const Text& joint, const Text& piece) {
    if (!takes(joint, piece)) {
      const Text full = emit();
      if (full.size() > overlap_) open_ += full.tail(overlap_);
    }
    if (open_.size() > 0) open_ += joint;
    open_ += piece;
  }

  Text emit() {
    Text chunk = std::exchange(open_, {}).build();
    chunks_.append(chunk);
    return chunk;
  }

  std::int64_t chunk_size_;
  std::size_t overlap_;
  TextBuilder open_;
  List chunks_;
};

}  // namespace

List split_text(const Value& self, const Value& text) {
  Packer packer(self.attr("chunk_size").as<std::int64_t>(), self.attr("overlap").as<std::size_t>());
  for (const Text& part : kBlankLines.split(text.or_else(""))) {
    if (const Text paragraph = part.strip(); !paragraph.empty()) packer.add_paragraph(paragraph);
  }
  return packer.finish();
}

}  // namespace orvalle::rag
