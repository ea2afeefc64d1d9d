#include "aiskills/sheet_tool/edit_skill.hpp"

#include <algorithm>

#include "aiskills/sheet_tool/edits.hpp"
#include "aiskills/sheet_tool/workbook_file.hpp"
#include "support/json.hpp"
#include "support/scope.hpp"

namespace orvalle::sheet_tool {
namespace {

using host::SkillResult;

// Keeping macros marks the saved file as a macro workbook, which Excel refuses under another name.
Value load(const Path& file) {
  refuse_special(file);
  const Text extension = file.suffix().lower();
  const bool has_macros = extension == ".xlsm" || extension == ".xltm";
  return import_from("openpyxl", "load_workbook")(file.str(), "keep_vba"_a = has_macros);
}

// Unlike reading, editing never falls back to another sheet than the one that was named.
Worksheet choose_sheet(const Value& workbook, const Value& name) {
  const Value names = workbook.attr("sheetnames");
  if (name && !names.contains(name)) {
    throw ValueError(format("no worksheet named '{}' (there are: {})", name, join(", ", names)));
  }
  return Worksheet(workbook[name ? name : names[0]]);
}

SkillResult edit_file(const Path& file, const Value& action, const Value& sheet_name,
                      const Value& data) {
  const Value workbook = load(file);
  // The workbook's own close() overlooks this archive, which complains when it is collected open.
  const Finally close_macros([macros = workbook.attr("vba_archive")] {
    if (macros) macros.call("close");
  });
  const Worksheet sheet = choose_sheet(workbook, sheet_name);
  const auto edit =
      std::ranges::find_if(edits(), [&](const Edit& known) { return action == known.action; });
  if (edit == edits().end()) return SkillResult::failure(format("Unknown action: {}", action));

  const Text summary = edit->apply(sheet, data);
  save(workbook, file);
  return {.success = true,
          .message = format("Edit successful: {}", summary),
          .data = Map{{"path", file.str()}, {"action", action}, {"sheet", sheet.title()}},
          .files = List{file.str()}};
}

std::vector<const char*> action_names() {
  std::vector<const char*> names;
  for (const Edit& edit : edits()) names.push_back(edit.action);
  return names;
}

}  // namespace

host::SkillInfo edit_skill_info() {
  return {
      .name = "xlsx-edit",
      .description = "Edit existing Excel file。Supports: append_row, add_column, update_cell。",
      .category = "doc",
      .dangerous = true,
      .parameters = {
          path_parameter(),
          {.name = "action",
           .type = "string",
           .description = "Action type",
           .required = true,
           .choices = action_names()},
          sheet_parameter(),
          {.name = "data",
           .type = "string",
           .description = "Operation data JSON。"
                          R"(append_row: [["Value1","Value2"]])"
                          R"(add_column: {"header":"Column name", "values":[1,2,3]})"
                          R"(update_cell: {"cell":"A1", "value":"New value"})",
           .required = true},
      }};
}

Task<SkillResult> execute_edit(Value /*self*/, Value path, Value action, Value sheet, Value data,
                               Map /*call*/) {
  if (!has_openpyxl()) co_return SkillResult::failure("openpyxl not installed");
  const Path file = locate(path);
  if (!file.exists()) co_return no_such_file(path);

  Value parsed;
  try {
    parsed = json::parse(data);
  } catch (const Exception& error) {
    co_return SkillResult::failure(format("data JSON Parse failed: {}", error));
  }
  try {
    co_return edit_file(file, action, sheet, parsed);
  } catch (const Exception& error) {
    co_return SkillResult::failure(format("XLSX edit failed: {}", error));
  }
}

}  // namespace orvalle::sheet_tool
