// The Whisper-compatible transcription endpoint of the language-model API. Many APIs have none, so
// its failures are logged at debug level only.
#include "core/vox/engine.hpp"
#include "host/logger.hpp"
#include "support/aiohttp.hpp"
#include "support/errors.hpp"

namespace orvalle::vox {
namespace {

constexpr int kTimeoutSeconds = 30;
constexpr int kLoggedBodyLength = 200;

Text address_under(const Text& base_url) {
  const Text base = base_url.rstrip("/");
  return base + (base.ends_with("/v1") ? "/audio/transcriptions" : "/v1/audio/transcriptions");
}

Value upload_form(const Value& audio, const Value& audio_format) {
  const Text file_name = format("audio.{}", audio_format.or_else("wav"));
  const Value content_type = library("mimetypes").call("guess_type", file_name)[0];
  const Value form = import_from("aiohttp", "FormData")();
  form.call("add_field", "file", audio, "filename"_a = file_name,
            "content_type"_a = content_type.or_else("audio/wav"));
  form.call("add_field", "model", "whisper-1");
  form.call("add_field", "language", "zh");
  return form;
}

Task<Text> recognise(Value form, Text api_key, Text base_url) {
  const Map options{{"data", form},
                    {"headers", Map{{"Authorization", "Bearer " + api_key}}},
                    {"timeout", aiohttp::total_timeout(kTimeoutSeconds)}};
  const aiohttp::Response response =
      co_await aiohttp::request_once("POST", address_under(base_url), options);
  if (response.status() != 200) {
    const Text body = co_await response.text();
    host::logger().debug(format("Whisper endpoint unavailable ({}): {}", response.status(),
                                body.head(kLoggedBodyLength)));
    co_return Text();
  }
  const Value answer = co_await response.json();
  co_return answer.get("text", "").as<Text>().strip();
}

}  // namespace

void set_llm_config(const Value& api_key, const Value& base_url) {
  this_module().set_attr("_llm_config", tuple_of(api_key, base_url));
}

Task<Value> endpoint_engine(Value audio, Value audio_format) {
  const Value config = this_module().attr("_llm_config");
  if (!config || !config[0] || !config[1]) co_return None;
  try {
    const Text text = co_await recognise(upload_form(audio, audio_format), config[0].as<Text>(),
                                         config[1].as<Text>());
    if (text) host::logger().info("LLM API (Whisper) transcription successful");
    co_return recognised(text, "llm_api");
  } catch (const Exception& error) {
    host::logger().debug("LLM API Whisper transcription failed: " + error.text());
  }
  co_return None;
}

}  // namespace orvalle::vox
