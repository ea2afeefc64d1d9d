#include "core/vox/wav.hpp"

#include "host/logger.hpp"
#include "support/errors.hpp"
#include "support/text.hpp"

namespace orvalle::vox {
namespace {

constexpr int kChannels = 1;
constexpr int kSampleBytes = 2;
constexpr std::size_t kHeaderBytes = 44;
constexpr double kShortestSeconds = 0.1;

Value encode_for_speech(Value clip) {
  clip = clip.call("set_channels", kChannels);
  clip = clip.call("set_frame_rate", kSampleRate);
  clip = clip.call("set_sample_width", kSampleBytes);
  const Value file = stream_over(Bytes());
  clip.call("export", file, "format"_a = "wav");
  return file.call("getvalue");
}

void report(const Exception& error) {
  const bool has_ffmpeg = library("shutil").call("which", "ffmpeg").as<bool>();
  const Text prefix = has_ffmpeg ? "pydub audio conversion failed: "
                                 : "pydub conversion failed and ffmpeg not found: ";
  host::logger().warning(prefix + error.text());
}

bool is_in_speech_form(const Value& reader) {
  return reader.call("getnchannels") == kChannels && reader.call("getframerate") == kSampleRate &&
         reader.call("getsampwidth") == kSampleBytes;
}

}  // namespace

Value convert_to_wav(const Value& audio, const Value& audio_format) {
  try {
    const Value clip =
        import_from("pydub", "AudioSegment")
            .call("from_file", stream_over(audio), "format"_a = audio_format.or_else("webm"));
    const double seconds = clip.attr("duration_seconds").to_float();
    if (seconds >= kShortestSeconds) return encode_for_speech(clip);
    host::logger().debug(format("Audio too short ({:.2f}s), skipping conversion", seconds));
  } catch (const Exception& error) {
    report(error);
  }
  return audio;
}

bool has_wav_header(const Value& data) {
  return data.size() >= kHeaderBytes && data.slice(0, 4) == Bytes("RIFF") &&
         data.slice(8, 12) == Bytes("WAVE");
}

std::optional<Value> speech_samples(const Value& data) {
  try {
    const Value reader = library("wave").call("open", stream_over(data), "rb");
    if (is_in_speech_form(reader)) return reader.call("readframes", reader.call("getnframes"));
  } catch (const Exception&) {  // `wave` has several ways of saying that this is no WAV file
  }
  return std::nullopt;
}

Value stream_over(const Value& data) { return library("io").call("BytesIO", data); }

}  // namespace orvalle::vox
