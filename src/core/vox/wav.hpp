// WAV in the form that recognisers want: one channel of 16-bit samples, 16000 to the second.
#pragma once

#include "support/value.hpp"

namespace orvalle::vox {

inline constexpr int kSampleRate = 16000;

// `_convert_to_wav`, through pydub and ffmpeg. Audio of no stated format is taken for WebM. What
// cannot be converted, or lasts less than a tenth of a second, comes back as it is.
Value convert_to_wav(const Value& audio, const Value& audio_format);

// Whether `data` is a WAV file of any form, going by its header alone.
bool has_wav_header(const Value& data);

// The bare samples of a WAV file in the recognisers' form; nothing for any other data.
std::optional<Value> speech_samples(const Value& data);

Value stream_over(const Value& data);  // an in-memory file

}  // namespace orvalle::vox
