#include "aiskills/sheet_tool/read_skill.hpp"

#include "aiskills/sheet_tool/openpyxl.hpp"
#include "aiskills/sheet_tool/workbook_file.hpp"
#include "tables/csv_file.hpp"
#include "tables/workbook.hpp"

namespace orvalle::sheet_tool {
namespace {

using host::SkillResult;

struct Limits {
  std::int64_t rows;
  std::int64_t characters;
};

struct Excerpt {
  std::vector<Text> lines;
  bool has_more = false;
};

Excerpt first_rows(const Value& rows, std::int64_t most) {
  Excerpt excerpt;
  for (const Value& row : rows) {
    excerpt.has_more = std::ssize(excerpt.lines) >= most;
    if (excerpt.has_more) break;
    excerpt.lines.push_back(tables::tab_separated(row));
  }
  return excerpt;
}

Text output_of(const std::vector<Text>& lines, std::int64_t most) {
  const Text text = join("\n", lines);
  return std::ssize(text) > most ? text.head(most) + Text("\n...") : text;
}

SkillResult read_csv(const Path& file, Limits limits) {
  const tables::CsvFile csv(file);
  const std::vector<Text> lines = first_rows(csv.rows(), limits.rows).lines;
  return {.success = true,
          .message = format("CSV read: {} ({} rows)", file.name(), lines.size()),
          .output = output_of(lines, limits.characters),
          .data = Map{{"rows", lines.size()}}};
}

SkillResult read_workbook(const Path& file, const Value& wanted, Limits limits) {
  const tables::Workbook workbook(file.str(), tables::Formulas::as_results);
  const List names = list_of(workbook.sheet_names());
  const Text name = (names.contains(wanted) ? wanted : names[0]).as<Text>();

  auto [lines, has_more] = first_rows(workbook.sheet(name).rows(), limits.rows);
  const std::size_t rows = lines.size();
  if (has_more) lines.push_back(format("\n... (Showing first {} rows)", limits.rows));
  return {
      .success = true,
      .message = format("Excel read: {} (Worksheet: {}, {} rows)", file.name(), name, rows),
      .output = output_of(lines, limits.characters),
      .data = Map{{"path", file.str()}, {"sheets", names}, {"active_sheet", name}, {"rows", rows}}};
}

}  // namespace

host::SkillInfo read_skill_info() {
  return {.name = "xlsx-read",
          .description =
              "Read Excel (XLSX/XLS/CSV) file，Extract data。"
              "Supports specifying worksheet and row limit。",
          .category = "doc",
          .parameters = {
              path_parameter(),
              sheet_parameter(),
              {.name = "max_rows",
               .type = "integer",
               .description = "Maximum rows to read",
               .fallback = kDefaultMaxRows},
              {.name = "max_chars",
               .type = "integer",
               .description = "Maximum characters",
               .fallback = kDefaultMaxChars},
          }};
}

Task<SkillResult> execute_read(Value /*self*/, Value path, Value sheet, Value max_rows,
                               Value max_chars, Map /*call*/) {
  if (!has_openpyxl()) co_return SkillResult::failure(kInstallOpenpyxl);
  const Path file = locate(path);
  if (!file.exists()) co_return no_such_file(path);
  try {
    const Limits limits{max_rows.as<std::int64_t>(), max_chars.as<std::int64_t>()};
    refuse_special(file);
    if (file.suffix().lower() == ".csv") co_return read_csv(file, limits);
    co_return read_workbook(file, sheet, limits);
  } catch (const Exception& error) {
    co_return SkillResult::failure(format("XLSX Read failed: {}", error));
  }
}

}  // namespace orvalle::sheet_tool
