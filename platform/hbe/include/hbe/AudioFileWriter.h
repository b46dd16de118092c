#pragma once
// Writing a sequence, or a range of it, to an audio file through the sound-file library. The file
// is written next to its destination under a temporary name, synced, then renamed over it, so a
// failed write never leaves a partial file in its place.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hbe/AudioFormat.h"
#include "hbe/pliox/AudioSampleType.h"
#include "zvcore/UTF16String.h"

namespace hbe {

class AudioSourceSequence;

enum class AudioFileType { kWave, kAiff, kFlac, kOggVorbis, kMp3, kM4a };

/// Whether files of the type are coded with loss (Ogg Vorbis, MP3, M4A).
bool IsLossyAudioFileType(AudioFileType type);

struct AudioFileWriteSettings {
    AudioFileType type = AudioFileType::kWave;
    /// Unknown: the sequence's own sample type. FLAC holds 8 to 24 bits (float is refused);
    /// the lossy types ignore the sample type.
    pliox::AudioSampleType sampleType = pliox::kAudioSampleType_Unknown;
    /// Applied to each block of interleaved samples (frames * channels) before they are reduced to
    /// an integer sample type of bitDepth bits; never called for float files. The writer itself
    /// never dithers.
    std::function<void(float* interleaved, int64_t frames, int channels, int bitDepth)> dither;
    /// MP3 (constant bit rate) and M4A: kilobits per second; 0 is the default, 192. MP3 takes 32
    /// to 320, M4A 16 to 512.
    int bitRateKbps = 0;
    /// WAV: a file whose sizes pass the 32 bits of the RIFF form is written as RF64 (64-bit sizes
    /// in a "ds64" chunk); otherwise such a file is refused before anything is written.
    bool largeFileSupport = false;
    /// Ogg Vorbis and MP3 (variable bit rate, when no bit rate is set): from 0 (smallest) to 1
    /// (best); below 0 is the library's default for Ogg Vorbis and the default bit rate for MP3.
    double quality = -1.0;
    /// Hears the share written so far, in percent, on the writing threads.
    std::function<void(float percent)> progress;
    /// Asked between blocks; true stops the write, which then fails and leaves the destination
    /// as it was.
    std::function<bool()> isCancelled;
    /// False leaves the folder unflushed after the finished file takes its name: only for a
    /// caller that renames the file again within the same folder and flushes the folder then.
    bool flushFolder = true;
    /// False leaves the finished file's content unflushed too: only for a caller that flushes it
    /// before renaming it to its final name.
    bool flushContent = true;
    /// When set, the finished, closed file (written beside the destination under a name of its
    /// own, its content flushed on the writing thread) is handed to this instead of being renamed:
    /// it puts it in its place, or removes it, and returns why it failed (empty when it did not).
    std::function<std::string(const std::string& written)> handOver;
    /// Hears every frame as it goes to the file, front to back and one call at a time, on a
    /// writing thread: frames [at, at + count) of the range written, one plane per channel, as
    /// handed to the file. Only the WAV files of our own writer (16, 24 or float samples without
    /// dither) call it; the others leave it uncalled.
    std::function<void(int64_t at, int64_t count, const float* const* planes)> written;
    /// Chunks written with the audio in the same pass, in this order, before the sound data: WAV
    /// and AIFF files only (the other types ignore them). `id` is the chunk's four characters. A
    /// WAV file's sizes count them: with them it may need RF64 or be refused as too long.
    struct Chunk {
        std::string id;
        std::string bytes;
    };
    std::vector<Chunk> chunks;
    /// When set, receives how many samples lay past full scale (above 1 or below -1) in a file
    /// that clips them: integer and lossy files; a float file keeps them and counts none. Counted
    /// in the write's own pass, so it costs no second reading of the audio.
    int64_t* clippedSamples = nullptr;
    /// What the file says of its content, as UTF-8: Vorbis comments in FLAC and Ogg Vorbis files,
    /// an ID3v2 tag in MP3 files, the tags of an M4A file. WAV and AIFF files say it in their
    /// chunks. Empty texts are left out.
    struct Tags {
        std::string title;
        std::string artist;
        std::string album;
        std::string date;
        bool Empty() const { return title.empty() && artist.empty() && album.empty() && date.empty(); }
    };
    Tags tags;
};

/// For a test: while one lives, a WAV file's RIFF form holds `bytes` at most (4 GB less one
/// byte otherwise), so that the large-file rules show on small files.
class ScopedWaveSizeLimit {
public:
    explicit ScopedWaveSizeLimit(uint64_t bytes);
    ~ScopedWaveSizeLimit();
    ScopedWaveSizeLimit(const ScopedWaveSizeLimit&) = delete;
    ScopedWaveSizeLimit& operator=(const ScopedWaveSizeLimit&) = delete;

private:
    uint64_t previous_;
};

/// For a test: while one lives, every file the writer makes may hold `bytes` at most, as on a
/// disk that full; a write past them fails as there (no space left).
class ScopedWriteLimit {
public:
    explicit ScopedWriteLimit(int64_t bytes);
    ~ScopedWriteLimit();
    ScopedWriteLimit(const ScopedWriteLimit&) = delete;
    ScopedWriteLimit& operator=(const ScopedWriteLimit&) = delete;

private:
    int64_t previous_;
};

/// The default bit rate of MP3 and M4A files, in kilobits per second.
constexpr int kDefaultLossyBitRateKbps = 192;

/// Why a file of the settings' type cannot hold audio of the format (rate, channels, the
/// settings' sample type or else the format's); empty when it can.
zvcore::UTF16String AudioFileRefusal(const AudioFileWriteSettings& settings, const AudioFormat& format);

/// The bit rate in kilobits per second the encoder writes a file of the settings with at the
/// format's rate and channels: for MP3 the nearest of the rates its MPEG version has, for M4A the
/// one asked within what the encoder spends at most; 0 for a type or mode without one (an MP3 of
/// a variable rate, the lossless types, Ogg Vorbis).
int EncodedBitRateKbps(const AudioFileWriteSettings& settings, const AudioFormat& format);

/// The file's format as the user reads it, e.g. "MP3, 192 kbit/s, 44100 Hz, stereo": what the
/// encoder writes (EncodedBitRateKbps), not only what was asked.
zvcore::UTF16String AudioFileSummary(const AudioFileWriteSettings& settings, const AudioFormat& format);

/// The size in bytes of the file WriteAudioFile makes of `frames` frames of audio of the format:
/// exact for WAV and AIFF, an estimate for the compressed types (their bit rate, or a typical
/// ratio); -1 when the file type refuses the audio.
int64_t AudioFileSize(const AudioFileWriteSettings& settings, const AudioFormat& format, int64_t frames);

/// Whether a file of the type holds audio of the format (rate, channels, sample type) as it is:
/// the lossy types never do.
bool CanWriteAudioFileUnchanged(AudioFileType type, const AudioFormat& format);

/// Writes [start, start + length) of the sequence (length below 0: to its end). False, with the
/// reason in errorText, when the range, the type or the file cannot be written; the destination
/// is then unchanged.
bool WriteAudioFile(const std::string& path, const AudioSourceSequence& sequence, int64_t start,
                    int64_t length, const AudioFileWriteSettings& settings,
                    zvcore::UTF16String* errorText = nullptr);

} // namespace hbe
