#include "aiskills/sheet_tool/create_skill.hpp"

#include "aiskills/sheet_tool/openpyxl.hpp"
#include "aiskills/sheet_tool/report.hpp"
#include "aiskills/sheet_tool/workbook_file.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/system.hpp"

namespace orvalle::sheet_tool {
namespace {

using host::SkillResult;

Text single_sheet(const Map& content) { return json::dump(Map{{"Sheet1", content}}); }

// Models often send the description, or just its rows, in place of the whole argument object.
Text sheets_from_raw_input(const Value& raw_input) {
  Value parsed;
  ignore_errors([&] { parsed = json::parse(raw_input.as<Text>()); });
  if (parsed.is<Map>()) return raw_input.as<Text>();
  if (parsed.is<List>() && parsed) return single_sheet({{"headers", List()}, {"rows", parsed}});
  return {};
}

// Or they send the keys of one sheet as arguments of their own.
Text sheets_from_keywords(const Map& call) {
  const Map content;
  for (const char* key : {"headers", "rows"}) {
    if (const Value given = call.get(key)) {
      content.set(key, given.is<List>() ? given : json::parse(given));
    }
  }
  return content.empty() ? Text() : single_sheet(content);
}

// Nothing when the call holds no description anywhere; throws when it holds one that is not JSON.
std::optional<Value> find_description(Value sheets, const Map& call) {
  if (!sheets) sheets = sheets_from_raw_input(call.get("raw_input"));
  if (!sheets) sheets = sheets_from_keywords(call);
  if (!sheets) return std::nullopt;
  return std::optional<Value>(std::in_place, json::parse(sheets));
}

// Named after the second when the report was asked for, and numbered when that second has one.
Path report_file(const Path& directory, std::int64_t seconds, std::size_t number) {
  if (number == 0) return directory / format("report_{}.xlsx", seconds);
  return directory / format("report_{}_{}.xlsx", seconds, number);
}

// Where the workbook goes: the file that the caller named, which it replaces, or a new report.
struct Output {
  Path file;                                  // the caller's, or the report's first name
  std::optional<std::int64_t> report_second;  // for a report
};

Output output_of(const Value& output_path, const Value& agent_path) {
  if (output_path && !output_path.str().strip().empty()) return {.file = locate(output_path)};
  const Path directory(this_module().call("get_agent_userfiles_dir", agent_path));
  const std::int64_t seconds = Value(unix_time()).to_int();
  return {.file = report_file(directory, seconds, 0), .report_second = seconds};
}

Path save_to(const Value& workbook, const Output& output) {
  if (!output.report_second.has_value()) {
    save(workbook, output.file);
    return output.file;
  }
  return save_new(workbook, [&](std::size_t number) {
    return report_file(output.file.parent(), *output.report_second, number);
  });
}

SkillResult generate(const Map& description, const Value& title, const Output& output) {
  output.file.parent().make_directories();
  const Report report = build_report(description, title);
  const Path file = save_to(report.workbook, output);
  const Value sheets = report.workbook.attr("sheetnames");
  return {.success = true,
          .message = format("Excel file generated: {} ({} worksheets, {} rows of data)", file,
                            sheets.size(), report.data_rows),
          .data = Map{{"path", file.str()}, {"sheets", sheets}, {"total_rows", report.data_rows}},
          .files = List{file.str()}};
}

}  // namespace

host::SkillInfo create_skill_info() {
  return {
      .name = "xlsx-create",
      .description =
          "Generate Excel (XLSX) spreadsheet file。Supports multiple worksheets, headers, data rows, "
          "formulas、Freeze panes, auto-filter, column width settings。"
          "【Important】Required to provide sheets parameter（JSON string），FormatFor："
          R"({"Worksheet name": {"headers":["Column name1","Column name2"], )"
          R"("rows":[["Value1","Value2"],["Value3","Value4"]]}}。)"
          "Parameter output_path specifies output file path，Default in working directory。",
      .category = "doc",
      .dangerous = true,
      .parameters = {
          {.name = "sheets",
           .type = "string",
           .description =
               "【Required】Worksheet data（JSON string）。Format: "
               R"('{"Sheet1":{"headers":["Name","Age"],"rows":[["Alice",25],["Bob",30]]}}'。)"
               "headers=column name array, rows=2D array。"
               "Optional: col_widths, formulas, freeze_panes, auto_filter",
           .required = true},
          {.name = "output_path",
           .type = "string",
           .description = "Output file path(if /tmp/report.xlsx)",
           .fallback = ""},
          {.name = "title", .type = "string", .description = "Document title", .fallback = ""},
      }};
}

Task<SkillResult> execute_create(Value /*self*/, Value sheets, Value output_path, Value title,
                                 Map call) {
  if (!has_openpyxl()) co_return SkillResult::failure(kInstallOpenpyxl);

  std::optional<Value> description;
  try {
    description = find_description(sheets, call);
  } catch (const Exception& error) {
    co_return SkillResult::failure(format("sheets JSON Parse failed: {}", error));
  }
  if (!description.has_value()) {
    co_return SkillResult::failure(
        "Missing required parameter: sheets。Please provide JSON format worksheet data，"
        R"(For example: {"Sheet1":{"headers":["Name","Age"],"rows":[["Alice",25]]}})");
  }
  if (!description->is<Map>()) {
    co_return SkillResult::failure("sheets must be a JSON object (key=worksheet name)");
  }

  try {
    const Output output = output_of(output_path, call.get("_agent_path", ""));
    co_return generate(description->as<Map>(), title, output);
  } catch (const Exception& error) {
    co_return SkillResult::failure(format("XLSX Generation failed: {}", error));
  }
}

}  // namespace orvalle::sheet_tool
