// The recognition engines.
//
// Each is given the audio as it was received, and the name of its container format or None. It
// answers with the map of `recognised`, or with None. A missing package, model or service and audio
// that makes no sense are logged and give None; they never raise. Each imports its package at every
// call, so one that has just been installed is found.
#pragma once

#include "support/containers.hpp"
#include "support/path.hpp"
#include "support/task.hpp"

namespace orvalle::vox {

// Only the endpoint suspends. The others hold up the event loop until they are done, even while
// they fetch a model.
Task<Value> sensevoice_engine(Value audio, Value audio_format);
Task<Value> vosk_engine(Value audio, Value audio_format);
Task<Value> endpoint_engine(Value audio, Value audio_format);
Task<Value> web_speech_engine(Value audio, Value audio_format);

// `set_llm_config`: where the endpoint engine sends the audio. An empty text switches it off.
void set_llm_config(const Value& api_key, const Value& base_url);

// The result of an engine that heard `text`; None when that is empty.
Value recognised(const Text& text, const char* engine);

// The folder `models` beside the package that holds this module.
Path models_directory();

}  // namespace orvalle::vox
