#pragma once
// Writing a sequence, or a range of it, to an audio file through the sound-file library. The file
// is written next to its destination under a temporary name, synced, then renamed over it, so a
// failed write never leaves a partial file in its place.

#include <cstdint>
#include <functional>
#include <string>

#include "hbe/AudioFormat.h"
#include "hbe/pliox/AudioSampleType.h"
#include "zvcore/UTF16String.h"

namespace hbe {

class AudioSourceSequence;

enum class AudioFileType { kWave, kAiff, kFlac, kOggVorbis };

struct AudioFileWriteSettings {
    AudioFileType type = AudioFileType::kWave;
    /// Unknown: the sequence's own sample type. FLAC holds 8 to 24 bits (float is refused);
    /// Ogg Vorbis ignores the sample type.
    pliox::AudioSampleType sampleType = pliox::kAudioSampleType_Unknown;
    /// Applied to each block of interleaved samples (frames * channels) before they are reduced to
    /// an integer sample type of bitDepth bits; never called for float files. The writer itself
    /// never dithers.
    std::function<void(float* interleaved, int64_t frames, int channels, int bitDepth)> dither;
};

/// Whether a file of the type holds audio of the format (rate, channels, sample type) as it is:
/// Ogg Vorbis never does, being lossy.
bool CanWriteAudioFileUnchanged(AudioFileType type, const AudioFormat& format);

/// Writes [start, start + length) of the sequence (length below 0: to its end). False, with the
/// reason in errorText, when the range, the type or the file cannot be written; the destination
/// is then unchanged.
bool WriteAudioFile(const std::string& path, const AudioSourceSequence& sequence, int64_t start,
                    int64_t length, const AudioFileWriteSettings& settings,
                    zvcore::UTF16String* errorText = nullptr);

} // namespace hbe
