#include "support/module.hpp"

#include "aiskills/workdir_tool/directories.hpp"

using namespace orvalle;
using namespace orvalle::workdir_tool;

ORVALLE_MODULE(workdir_tool, m) {
  m.doc("Workspace directories: one for each agent's user files, and a shared one for each task.");
  m.def("get_agent_userfiles_dir", &agent_userfiles_dir, "_agent_path"_a = "");
  m.def("create_task_shared_dir", &create_task_shared_dir, "task_id"_a, "task_name"_a = "");
  m.def("get_task_shared_dir", &find_task_shared_dir, "task_id"_a);
}
