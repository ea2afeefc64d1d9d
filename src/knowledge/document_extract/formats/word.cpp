// Word documents, through python-docx. The unit is the paragraph of the body; the tables always
// come after all paragraphs, wherever they stand in the document.

#include <algorithm>

#include "knowledge/document_extract/reader.hpp"

namespace orvalle::document_extract {
namespace {

constexpr const char* kType = "word";
constexpr std::int64_t kLongestRule = 80;
constexpr std::int64_t kLongestOutlineCell = 20;

struct Document {
  std::vector<Value> paragraphs;
  std::vector<Value> tables;
};

Document open(const Value& path) {
  const Value document = import_from("docx", "Document")(path);
  return {document.attr("paragraphs").as<std::vector<Value>>(),
          document.attr("tables").as<std::vector<Value>>()};
}

Text text_of(const Value& paragraph_or_cell) { return paragraph_or_cell.attr("text").as<Text>(); }

std::vector<Text> stripped_cells(const Value& row) {
  std::vector<Text> texts;
  for (const Value& cell : row.attr("cells")) texts.push_back(text_of(cell).strip());
  return texts;
}

enum class Role { title, heading, body };

// How a paragraph is shown: by the first entry that is part of its style's name.
struct Look {
  const char* style;
  const char* prefix;
  Role role;
};

constexpr Look kLooks[] = {
    {"Heading 1", "# ", Role::title},     {"Heading 2", "## ", Role::heading},
    {"Heading 3", "### ", Role::heading}, {"Heading", "#### ", Role::heading},
    {"Bullet", "  * ", Role::body},       {"Number", "  - ", Role::body},
    {"List", "  - ", Role::body},         {"", "", Role::body},
};

const Look& look_of(const Value& paragraph) {
  const Value style = paragraph.attr("style");
  const Text name = style.is_none() ? Text() : text_or_empty(style.attr("name"));
  return *std::ranges::find_if(kLooks, [&](const Look& look) { return name.contains(look.style); });
}

bool is_heading(const Value& paragraph) { return look_of(paragraph).role != Role::body; }

Metadata metadata(const Value& path) {
  const auto [paragraphs, tables] = open(path);
  const auto headings = std::ranges::count_if(paragraphs, is_heading);
  std::vector<Text> counts;
  if (headings > 0) counts.push_back(format("{}headings", headings));
  if (!tables.empty()) counts.push_back(format("{}tables", tables.size()));
  if (counts.empty()) counts.push_back(format("{}paragraphs", paragraphs.size()));
  return {kType, join(", ", counts)};
}

void add_table(std::vector<Text>& lines, const Value& table, int number) {
  std::vector<Text> rows;
  for (const Value& row : table.attr("rows")) rows.push_back(table_line(stripped_cells(row)));
  if (rows.empty()) return;
  lines.push_back(format("\n[table(s) {}]", number));
  lines.push_back(rows.front());
  if (rows.size() == 1) return;
  lines.push_back(Text("-").repeat(std::min<std::int64_t>(rows.front().size(), kLongestRule)));
  lines.insert(lines.end(), rows.begin() + 1, rows.end());
}

// Every window carries every table, and one with a negative offset has no limit.
Extract text(const Value& path, Window window) {
  const auto [paragraphs, tables] = open(path);
  const std::int64_t total = std::ssize(paragraphs);
  if (window.offset < 0) window.limit = 0;

  std::vector<Text> lines;
  for (auto [position, end] = window.among(total); position < end; ++position) {
    const Value& paragraph = paragraphs[position];
    const Text text = text_of(paragraph).strip();
    if (!text.empty()) lines.push_back(Text(look_of(paragraph).prefix) + text);
  }
  for (int number = 0; const Value& table : tables) add_table(lines, table, ++number);
  return Extract{join("\n", lines), total, kType}.cut(
      window.max_chars,
      format("\n\n... [Document truncated, total {} paragraphs, {} tables]", total, tables.size()));
}

void add_headings(Outline& outline, std::span<const Value> paragraphs, std::int64_t max_items) {
  for (const Value& paragraph : paragraphs) {
    const Text text = text_of(paragraph).strip();
    if (text.empty()) continue;
    const Look& look = look_of(paragraph);
    if (look.role == Role::title && outline.title.empty()) outline.title = text;
    if (look.role != Role::body) outline.add(Text(look.prefix) + text);
    if (outline.has_reached(max_items)) return;
  }
}

void add_previews(Outline& outline, std::span<const Value> paragraphs) {
  for (const Value& paragraph : paragraphs) {
    if (const Text text = text_of(paragraph).strip(); !text.empty()) outline.add_preview(text);
    if (!outline.has_room_for_preview()) return;
  }
}

Text describe_table(const Value& table, int number) {
  const Value rows = table.attr("rows");
  const Text header =
      rows.size() > 0 ? table_line(stripped_cells(rows[0]), kLongestOutlineCell) : Text();
  return format("[table(s) {}] {} × {}cols — {}", number, rows.size(), table.attr("columns").size(),
                header);
}

Outline outline(const Value& path, std::int64_t max_items) {
  const auto [paragraphs, tables] = open(path);
  Outline outline{.doc_type = kType};
  add_headings(outline, paragraphs, max_items);
  outline.stats = {{"paragraphs", paragraphs.size()},
                   {"tables", tables.size()},
                   {"headings", outline.lines.size()}};
  if (outline.lines.empty()) add_previews(outline, paragraphs);
  for (int number = 0; const Value& table : tables) {
    if (outline.has_reached(max_items)) break;
    outline.add(describe_table(table, ++number));
  }
  return outline;
}

// True when it has completed the search.
bool search_table(const Value& table, int number, Search& search) {
  for (std::int64_t row = 0; const Value& cells : table.attr("rows")) {
    ++row;
    for (std::int64_t column = 0; const Value& cell : cells.attr("cells")) {
      ++column;
      const Text text = text_of(cell);
      if (!search.occurs_in(text)) continue;
      search.record(format("table(s){}Page{}row, col{}cols", number, row, column), row, text);
      if (search.is_complete()) return true;
    }
  }
  return false;
}

void search(const Value& path, Search& search) {
  const auto [paragraphs, tables] = open(path);
  for (std::int64_t number = 0; const Value& paragraph : paragraphs) {
    ++number;
    const Text text = text_of(paragraph);
    if (!search.occurs_in(text)) continue;
    search.record(format("Page{}paragraph(s)", number), number, text);
    if (search.is_complete()) return;
  }
  for (int number = 0; const Value& table : tables) {
    if (search_table(table, ++number, search)) return;
  }
}

}  // namespace

const Reader kWord{metadata, text, outline, search};

}  // namespace orvalle::document_extract
