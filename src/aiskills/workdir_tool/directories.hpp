// Where agents keep what they produce, below ~/.orvalle/data:
//
//   agents/<number>/workspace/userfiles/   an agent whose path ends in a number
//   workspace/userfiles/                   every other caller
//   workspace/shared/<task id>[_<name>]/   all the agents that work on one task
#pragma once

#include "support/path.hpp"

namespace orvalle::workdir_tool {

// Made if it is missing.
Path agent_userfiles_dir(const Value& agent_path);

// ValueError for an id that could name anything but an entry of the shared base.
Path create_task_shared_dir(const Text& task_id, const std::optional<Text>& task_name);

// Prefers a directory that was created with a name. Makes nothing.
std::optional<Path> find_task_shared_dir(const Text& task_id);

}  // namespace orvalle::workdir_tool
