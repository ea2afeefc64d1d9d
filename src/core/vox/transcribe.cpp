#include "core/vox/transcribe.hpp"

#include "support/containers.hpp"
#include "support/module.hpp"
#include "support/path.hpp"

namespace orvalle::vox {
namespace {

// The local engines come first, so that audio leaves the machine only when they have failed.
constexpr const char* kEngines[] = {"_vox_sensevoice", "_vox_vosk", "_vox_whisper_api",
                                    "_vox_speech_recognition"};

constexpr const char* kNoEngine =
    "No available VOX engine detected. Try the following:\n"
    "  1. pip install funasr torch torchaudio  (SenseVoice, best for Chinese, recommended)\n"
    "  2. Configure LLM API with Whisper support (auto-used, no installation needed)\n"
    "  3. pip install vosk             (offline local, requires model download)\n"
    "  4. pip install SpeechRecognition (requires external network)";

Map failure(const Text& error) { return {{"success", false}, {"error", error}}; }

}  // namespace

Task<Value> transcribe(Value audio_path, Value audio_data, Value audio_format, Value /*language*/) {
  if (audio_path && !audio_data) {
    const Path file = Path(audio_path).expand_user().resolve();
    if (!file.exists()) co_return failure(format("File not found: {}", audio_path));
    audio_data = file.read_bytes();
    const Text extension = file.suffix().lower().lstrip(".");
    if (!audio_format && extension) audio_format = extension;
  }
  if (!audio_data) co_return failure("No audio data received");

  for (const char* engine : kEngines) {
    const Value result = co_await this_module().call(engine, audio_data, audio_format);
    if (result.is<Map>() && result.get("success")) co_return result;
  }
  co_return failure(kNoEngine);
}

}  // namespace orvalle::vox
