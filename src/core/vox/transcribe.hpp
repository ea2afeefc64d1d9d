// From a recording to its text, by the first engine that can make it out.
#pragma once

#include "support/task.hpp"

namespace orvalle::vox {

// `transcribe`: the engine's own result, or a map with "success" false and an "error". A file that
// exists but cannot be read raises. `language` reaches no engine: each has its own fixed setting.
Task<Value> transcribe(Value audio_path, Value audio_data, Value audio_format, Value language);

}  // namespace orvalle::vox
