#include "support/module.hpp"

#include "core/vox/engine.hpp"
#include "core/vox/transcribe.hpp"
#include "core/vox/wav.hpp"
#include "host/logger.hpp"

using namespace orvalle;
using namespace orvalle::vox;

constexpr const char* kTranscribeDoc = R"(Speech-to-text — use the best available engine.

Args:
    audio_path: Audio file path (either this or audio_data)
    audio_data: Audio binary data (either this or audio_path)
    audio_format: Audio format (wav/webm/ogg/mp3 etc.), inferred from filename if not provided
    language: Language code (zh/en etc.), default zh

Returns: {"success": bool, "output": str, "engine": str, "error": str})";

ORVALLE_MODULE(vox, m) {
  m.doc("Speech recognition: turns a recording into text with the first engine that can.");
  host::create_logger(m, "orvalle.vox");
  m.set_attr("_sensevoice_model", None);
  m.set_attr("_vosk_model", None);
  m.set_attr("_llm_config", None);

  m.def("set_llm_config", &set_llm_config, "api_key"_a, "base_url"_a);
  m.def("transcribe", &transcribe, "audio_path"_a = "", "audio_data"_a = None,
        "audio_format"_a = None, "language"_a = "zh");
  m.def("_convert_to_wav", &convert_to_wav, "audio_data"_a, "audio_format"_a = None);
  m.def("_vox_sensevoice", &sensevoice_engine, "audio_data"_a, "audio_format"_a = None);
  m.def("_vox_vosk", &vosk_engine, "audio_data"_a, "audio_format"_a = None);
  m.def("_vox_whisper_api", &endpoint_engine, "audio_data"_a, "audio_format"_a = None);
  m.def("_vox_speech_recognition", &web_speech_engine, "audio_data"_a, "audio_format"_a = None);

  m.doc("set_llm_config", "Set LLM API config (for Whisper-compatible endpoint)");
  m.doc("transcribe", kTranscribeDoc);
  m.doc("_convert_to_wav", "Convert audio data to 16kHz mono WAV");
  m.doc("_vox_sensevoice",
        "SenseVoice engine (Alibaba DAMO Academy, best for Chinese recognition)");
}
