#include "support/module.hpp"

#include "aiskills/sheet_tool/create_skill.hpp"
#include "aiskills/sheet_tool/edit_skill.hpp"
#include "aiskills/sheet_tool/read_skill.hpp"

using namespace orvalle;
using namespace orvalle::sheet_tool;

ORVALLE_MODULE(sheet_tool, m) {
  m.doc("Workbooks: the `xlsx-create`, `xlsx-read` and `xlsx-edit` skills.");
  m.set_attr("get_agent_userfiles_dir",
             import_from("aiskills.workdir_tool", "get_agent_userfiles_dir"));

  host::skill_class(m, "XLSXCreateSkill", create_skill_info())
      .def("execute", &execute_create, "sheets"_a = "", "output_path"_a = "", "title"_a = "",
           "**kwargs"_a)
      .publish();

  host::skill_class(m, "XLSXReadSkill", read_skill_info())
      .doc("Read Excel file content")
      .def("execute", &execute_read, "path"_a = "", "sheet"_a = "", "max_rows"_a = kDefaultMaxRows,
           "max_chars"_a = kDefaultMaxChars, "**kwargs"_a)
      .publish();

  host::skill_class(m, "XLSXEditSkill", edit_skill_info())
      .doc("Edit Excel file")
      .def("execute", &execute_edit, "path"_a = "", "action"_a = "", "sheet"_a = "", "data"_a = "",
           "**kwargs"_a)
      .publish();
}
