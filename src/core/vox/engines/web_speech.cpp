// Google Web Speech, through the SpeechRecognition package.
#include "core/vox/engine.hpp"
#include "core/vox/wav.hpp"
#include "host/logger.hpp"
#include "support/scope.hpp"

namespace orvalle::vox {
namespace {

// The event loop is held up meanwhile, and by itself the package would wait for ever.
constexpr int kSilenceSeconds = 60;

Text recognise(const Value& package, const Value& wav) {
  const Value recogniser = package.call("Recognizer");
  recogniser.set_attr("operation_timeout", kSilenceSeconds);
  const Value clip = with(package.call("AudioFile", stream_over(wav)),
                          [&](const Value& source) { return recogniser.call("record", source); });
  return text_or_empty(recogniser.call("recognize_google", clip, "language"_a = "zh-CN"));
}

// `package` is None when it is the import that failed.
void report(const Exception& error, const Value& package) {
  const auto is = [&](const char* kind) { return error.matches(package.attr(kind, tuple_of())); };
  if (is("UnknownValueError")) {
    host::logger().debug("SpeechRecognition unable to recognize audio content");
  } else if (is("RequestError")) {
    host::logger().warning("SpeechRecognition API request failed: " + error.text());
  } else {
    host::logger().warning("SpeechRecognition transcription failed: " + error.text());
  }
}

}  // namespace

Task<Value> web_speech_engine(Value audio, Value audio_format) {
  Value package;
  try {
    package = import_module("speech_recognition");
    const Text text =
        recognise(package, this_module().call("_convert_to_wav", audio, audio_format));
    if (text) host::logger().info("SpeechRecognition (Google API) transcription successful");
    co_return recognised(text, "speech_recognition");
  } catch (const ImportError&) {
    host::logger().debug("SpeechRecognition not installed, skipping");
  } catch (const Exception& error) {
    report(error, package);
  }
  co_return None;
}

}  // namespace orvalle::vox
