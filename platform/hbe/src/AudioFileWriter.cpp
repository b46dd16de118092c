#include "hbe/AudioFileWriter.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sndfile.h>
#include <unistd.h>

#include "AacFileWriter.h"
#include "AudioBuffers.h"
#include "AudioFileRegion.h"
#include "SampleEncoding.h"
#include "SampleLayout.h"
#include "WaveFileStream.h"
#include "hbe/AudioSourceSequence.h"
#include "render/ChannelSnapshot.h"
#include "render/PieceRenderer.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/filesupport/SafeSave.h"
#include "zvmediatypes/WaveFileHeader.h"

namespace hbe {

namespace {

int MajorOf(AudioFileType type)
{
    switch (type) {
    case AudioFileType::kWave: return SF_FORMAT_WAV;
    case AudioFileType::kAiff: return SF_FORMAT_AIFF;
    case AudioFileType::kFlac: return SF_FORMAT_FLAC;
    case AudioFileType::kOggVorbis: return SF_FORMAT_OGG;
    case AudioFileType::kMp3: return SF_FORMAT_MPEG;
    case AudioFileType::kM4a: return 0; // not the sound-file library's
    }
    return 0;
}

int SubtypeOf(AudioFileType type, pliox::AudioSampleType sampleType)
{
    if (type == AudioFileType::kOggVorbis)
        return SF_FORMAT_VORBIS;
    if (type == AudioFileType::kMp3)
        return SF_FORMAT_MPEG_LAYER_III;
    switch (sampleType) {
    case pliox::kAudioSampleType_8Bit: return type == AudioFileType::kWave ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8;
    case pliox::kAudioSampleType_16Bit: return SF_FORMAT_PCM_16;
    case pliox::kAudioSampleType_24Bit: return SF_FORMAT_PCM_24;
    case pliox::kAudioSampleType_32BitFloat: return SF_FORMAT_FLOAT;
    default: return 0;
    }
}

int BitDepthOf(pliox::AudioSampleType sampleType)
{
    switch (sampleType) {
    case pliox::kAudioSampleType_8Bit: return 8;
    case pliox::kAudioSampleType_16Bit: return 16;
    case pliox::kAudioSampleType_24Bit: return 24;
    default: return 32;
    }
}

std::atomic<uint64_t> gWaveLimit{0xFFFFFFFFull};

// A WAV file's header in the one layout of every WAV the program writes (an RF64 file when its
// sizes pass the RIFF form's 32 bits and that is allowed). The samples follow at a fixed offset,
// converted and clipped by the library as a raw stream.
class WaveHeader : public zvmediatypes::WaveFileHeader {
public:
    WaveHeader(int channels, int rate, pliox::AudioSampleType type, int64_t frames, bool allowRf64 = false,
               const std::vector<AudioFileWriteSettings::Chunk>& chunks = {})
        : WaveFileHeader(channels, rate, BitDepthOf(type), type == pliox::kAudioSampleType_32BitFloat, frames,
                         allowRf64, gWaveLimit.load(), Views(chunks))
    {
    }

    static std::vector<Chunk> Views(const std::vector<AudioFileWriteSettings::Chunk>& chunks)
    {
        std::vector<Chunk> views;
        views.reserve(chunks.size());
        for (const AudioFileWriteSettings::Chunk& chunk : chunks)
            views.push_back({chunk.id, chunk.bytes});
        return views;
    }
};

// The library's view of the file behind the header: its position 0 is the first sample byte.
struct OffsetFile {
    int fd = -1;
    int64_t base = 0;
    int64_t position = 0;
    int64_t length = 0;
    int error = 0; // of the first write that failed
};

sf_count_t OffsetLength(void* user) { return static_cast<OffsetFile*>(user)->length; }

sf_count_t OffsetSeek(sf_count_t offset, int whence, void* user)
{
    auto& f = *static_cast<OffsetFile*>(user);
    const int64_t from = whence == SEEK_CUR ? f.position : whence == SEEK_END ? f.length : 0;
    if (from + offset < 0)
        return -1;
    f.position = from + offset;
    return f.position;
}

sf_count_t OffsetRead(void* data, sf_count_t count, void* user)
{
    auto& f = *static_cast<OffsetFile*>(user);
    const ssize_t n = ::pread(f.fd, data, size_t(count), off_t(f.base + f.position));
    if (n <= 0)
        return 0;
    f.position += n;
    return n;
}

sf_count_t OffsetWrite(const void* data, sf_count_t count, void* user)
{
    auto& f = *static_cast<OffsetFile*>(user);
    const auto* bytes = static_cast<const char*>(data);
    sf_count_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(f.fd, bytes + done, size_t(count - done), off_t(f.base + f.position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (!f.error)
                f.error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    f.position += done;
    f.length = std::max(f.length, f.position);
    return done;
}

sf_count_t OffsetTell(void* user) { return static_cast<OffsetFile*>(user)->position; }

bool WriteAll(int fd, const void* data, size_t size, off_t at)
{
    const auto* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, bytes + done, size - done, at + off_t(done));
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// The samples of a WAV file written by us, front to back as the render pass hands over its units:
// the units are read on every core at once, and each is converted and written as soon as the ones
// before it are. The disk starts writing each part as it is written, so that the flush at the end
// waits for little more than the last parts.
class WaveBodySink : public detail::UnitSink {
public:
    WaveBodySink(int fd, int64_t base, int channels, pliox::AudioSampleType type,
                 const std::function<void(int64_t, int64_t, const float* const*)>& written)
        : fd_(fd), base_(base), channels_(channels), type_(type), bytes_(BitDepthOf(type) / 8), onWritten_(written)
    {
    }

    bool Write(int64_t at, int64_t count, const float* const* planes) override
    {
        const size_t size = size_t(count) * size_t(channels_) * size_t(bytes_);
        const int64_t offset = at * channels_ * bytes_;
        // A few thousand frames at a time, interleaved (and encoded, for integer samples) into a
        // buffer that stays in the processor's cache, then handed to the file: the unit's samples
        // go through memory once, on their way to the file.
        const int64_t step = std::max<int64_t>(1, kStepSamples / channels_);
        interleaved_.resize(size_t(step * channels_));
        encoded_.resize(size_t(step * channels_ * bytes_));
        shifted_.resize(size_t(channels_));
        for (int64_t done = 0; done < count; done += step) {
            const int64_t n = std::min(step, count - done);
            for (int c = 0; c < channels_; ++c)
                shifted_[size_t(c)] = planes[c] + done;
            const size_t part = size_t(n) * size_t(channels_);
            const unsigned char* bytes = reinterpret_cast<const unsigned char*>(interleaved_.data());
            detail::Interleave(shifted_.data(), n, channels_, interleaved_.data());
            if (type_ != pliox::kAudioSampleType_32BitFloat) {
                clipped_ += int64_t(type_ == pliox::kAudioSampleType_16Bit
                                        ? detail::EncodePcm16(interleaved_.data(), part, encoded_.data())
                                        : detail::EncodePcm24(interleaved_.data(), part, encoded_.data()));
                bytes = encoded_.data();
            }
            const int64_t from = offset + done * channels_ * bytes_;
            if (!WriteAll(fd_, bytes, part * size_t(bytes_), off_t(base_ + from))) {
                error_ = u"The file could not be written (is the disk full?).";
                return false;
            }
        }
        written_ = std::max(written_, offset + int64_t(size));
        if (onWritten_)
            onWritten_(at, count, planes);
        if (written_ - flushed_ >= kFlushBytes) {
            ::sync_file_range(fd_, off_t(base_ + flushed_), off_t(written_ - flushed_), SYNC_FILE_RANGE_WRITE);
            flushed_ = written_;
        }
        return true;
    }
    zvcore::UTF16String ErrorText() const override { return error_; }
    int64_t Written() const { return written_; }
    /// Samples past full scale, clipped in the file (none in a float one).
    int64_t Clipped() const { return clipped_; }

private:
    // Writing to the disk is started for every this many bytes written.
    static constexpr int64_t kFlushBytes = int64_t(8) << 20;
    // Samples interleaved (and encoded) at a time before they go to the file.
    static constexpr int64_t kStepSamples = 32768;

    const int fd_;
    const int64_t base_;
    const int channels_;
    const pliox::AudioSampleType type_;
    const int bytes_;
    const std::function<void(int64_t, int64_t, const float* const*)>& onWritten_;
    std::vector<float> interleaved_;
    std::vector<unsigned char> encoded_;
    std::vector<const float*> shifted_;
    int64_t written_ = 0, flushed_ = 0, clipped_ = 0;
    zvcore::UTF16String error_;
};

/// Writes [start, start + length) of the channels as the samples of a WAV file from `base` on.
bool WriteWaveBody(int fd, int64_t base, const std::vector<detail::ChannelSnapshot>& channels, int64_t start,
                   int64_t length, pliox::AudioSampleType type, const AudioFileWriteSettings& settings, bool& stopped)
{
    static_assert(std::endian::native == std::endian::little, "WAV samples are little-endian, as this machine's");
    if (length == 0)
        return true;
    // One pass of its own: what it reads is not taken as the use of the audio it last read.
    CacheReader::Scope reader(CacheReader::NewId());
    WaveBodySink sink(fd, base, int(channels.size()), type, settings.written);
    // Audio kept in memory or in a file goes to the file from where it lies, without a copy.
    const detail::RenderPass pass{int(channels.size()), length, {},
                                  [&](int c, int64_t begin, int64_t end, std::vector<detail::BlockSpan>& parts) {
                                      return channels[size_t(c)].Spans(start + begin, end - begin, parts);
                                  }};
    detail::PieceProgress progress(settings.progress, int64_t(pass.PieceCount()) * int64_t(channels.size()));
    const detail::PassResult result = detail::RunRenderPass(
        pass, sink,
        [&](int c, int64_t begin, int64_t end, float* out) { channels[size_t(c)].Read(start + begin, end - begin, out); },
        settings.isCancelled, progress);
    stopped = result.cancelled;
    if (settings.clippedSamples)
        *settings.clippedSamples = sink.Clipped();
    return result.error.empty() && !result.cancelled && result.written == length;
}

int BitRateOf(const AudioFileWriteSettings& settings)
{
    return settings.bitRateKbps > 0 ? settings.bitRateKbps : kDefaultLossyBitRateKbps;
}

// The sound-file library sets an MP3 file's bit rate from a compression level between 0 and 1,
// over the bit rates of the MPEG version the sample rate belongs to.
double Mp3CompressionFor(int bitRateKbps, int rate)
{
    const bool mpeg1 = rate >= 32000;
    const double top = mpeg1 ? 320.0 : 160.0, bottom = mpeg1 ? 32.0 : 8.0;
    return std::clamp((top - double(bitRateKbps)) / (top - bottom), 0.0, 1.0);
}

constexpr int kMp3MinBitRate = 32;
constexpr int kMp3MaxBitRate = 320;

} // namespace

bool IsLossyAudioFileType(AudioFileType type)
{
    return type == AudioFileType::kOggVorbis || type == AudioFileType::kMp3 || type == AudioFileType::kM4a;
}

zvcore::UTF16String AudioFileRefusal(const AudioFileWriteSettings& settings, const AudioFormat& format)
{
    const int channels = format.GetChannelCount();
    const int rate = format.GetSampleRate();
    if (channels <= 0 || rate <= 0)
        return u"The audio has no channels or no sample rate.";
    if (settings.quality > 1.0)
        return u"The quality lies between 0 and 1.";
    switch (settings.type) {
    case AudioFileType::kM4a:
        return zvcore::UTF8to16(detail::M4aRefusal(channels, rate, BitRateOf(settings)));
    case AudioFileType::kMp3: {
        if (channels > 2)
            return zvcore::UTF8to16("An MP3 file holds one or two channels, not " + std::to_string(channels) + ".");
        const int bitRate = BitRateOf(settings);
        if (bitRate < kMp3MinBitRate || bitRate > kMp3MaxBitRate)
            return u"The bit rate of an MP3 file lies between 32 and 320 kbit/s.";
        static const int kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
        if (std::find(std::begin(kRates), std::end(kRates), rate) == std::end(kRates))
            return zvcore::UTF8to16("An MP3 file cannot hold audio at " + std::to_string(rate) + " Hz.");
        break;
    }
    default: break;
    }
    const pliox::AudioSampleType sampleType =
        settings.sampleType == pliox::kAudioSampleType_Unknown ? format.GetSampleType() : settings.sampleType;
    if (settings.type == AudioFileType::kFlac && sampleType == pliox::kAudioSampleType_32BitFloat)
        return u"A FLAC file holds samples of 8 to 24 bits, not floating-point ones.";
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = MajorOf(settings.type) | SubtypeOf(settings.type, sampleType);
    if ((info.format & SF_FORMAT_SUBMASK) == 0 || !sf_format_check(&info)) {
        if (settings.type == AudioFileType::kMp3)
            return zvcore::UTF8to16("An MP3 file cannot hold audio at " + std::to_string(rate) + " Hz.");
        return u"The file type cannot hold this audio in that sample type.";
    }
    return {};
}

zvcore::UTF16String AudioFileSummary(const AudioFileWriteSettings& settings, const AudioFormat& format)
{
    static const char* const kNames[] = {"WAV", "AIFF", "FLAC", "Ogg Vorbis", "MP3", "M4A (AAC)"};
    std::string text = kNames[int(settings.type)];
    if (!IsLossyAudioFileType(settings.type)) {
        const pliox::AudioSampleType sampleType =
            settings.sampleType == pliox::kAudioSampleType_Unknown ? format.GetSampleType() : settings.sampleType;
        text += sampleType == pliox::kAudioSampleType_32BitFloat ? ", 32-bit float"
                                                                 : ", " + std::to_string(BitDepthOf(sampleType)) + "-bit";
    } else if (settings.type == AudioFileType::kOggVorbis || (settings.type == AudioFileType::kMp3 &&
                                                              settings.bitRateKbps <= 0 && settings.quality >= 0)) {
        if (settings.quality >= 0) {
            const int tenths = int(std::lround(settings.quality * 10));
            text += ", quality " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
        }
    } else {
        text += ", " + std::to_string(BitRateOf(settings)) + " kbit/s";
    }
    const int channels = format.GetChannelCount();
    text += ", " + std::to_string(format.GetSampleRate()) + " Hz, " +
            (channels == 1 ? std::string("mono") : channels == 2 ? std::string("stereo") : std::to_string(channels) + " channels");
    return zvcore::UTF8to16(text);
}

namespace {

// The bytes the sound-file library puts before the samples of a file of that kind: an empty one
// made in memory.
int64_t LibraryHeaderSize(const SF_INFO& wanted)
{
    struct Memory {
        int64_t at = 0, length = 0;
    } memory;
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* u) { return sf_count_t(static_cast<Memory*>(u)->length); };
    io.seek = [](sf_count_t offset, int whence, void* u) {
        auto& m = *static_cast<Memory*>(u);
        m.at = (whence == SEEK_CUR ? m.at : whence == SEEK_END ? m.length : 0) + offset;
        return sf_count_t(m.at);
    };
    io.read = [](void*, sf_count_t, void*) { return sf_count_t(0); };
    io.write = [](const void*, sf_count_t count, void* u) {
        auto& m = *static_cast<Memory*>(u);
        m.at += count;
        m.length = std::max(m.length, m.at);
        return count;
    };
    io.tell = [](void* u) { return sf_count_t(static_cast<Memory*>(u)->at); };
    SF_INFO info = wanted;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (!file)
        return -1;
    sf_close(file);
    return memory.length;
}

} // namespace

ScopedWaveSizeLimit::ScopedWaveSizeLimit(uint64_t bytes) : previous_(gWaveLimit.exchange(bytes)) {}
ScopedWaveSizeLimit::~ScopedWaveSizeLimit() { gWaveLimit = previous_; }

int64_t AudioFileSize(const AudioFileWriteSettings& settings, const AudioFormat& format, int64_t frames)
{
    if (frames < 0 || !AudioFileRefusal(settings, format).empty())
        return -1;
    const int channels = format.GetChannelCount();
    const double seconds = double(frames) / double(format.GetSampleRate());
    const pliox::AudioSampleType sampleType =
        settings.sampleType == pliox::kAudioSampleType_Unknown ? format.GetSampleType() : settings.sampleType;
    const int64_t dataBytes = frames * channels * (BitDepthOf(sampleType) / 8);
    switch (settings.type) {
    case AudioFileType::kWave: {
        const WaveHeader header(channels, format.GetSampleRate(), sampleType, frames, settings.largeFileSupport,
                                settings.chunks);
        if (!header.Fits())
            return -1;
        return int64_t(header.Bytes().size()) + dataBytes + (header.NeedsPad() ? 1 : 0);
    }
    case AudioFileType::kAiff: {
        SF_INFO info{};
        info.channels = channels;
        info.samplerate = format.GetSampleRate();
        info.format = SF_FORMAT_AIFF | SubtypeOf(settings.type, sampleType);
        const int64_t header = LibraryHeaderSize(info);
        return header < 0 ? -1 : header + dataBytes + (dataBytes & 1);
    }
    case AudioFileType::kFlac:
        // Music compresses to a little over half.
        return 8192 + dataBytes * 6 / 10;
    case AudioFileType::kOggVorbis: {
        // Vorbis' nominal rate: about 64 kbit/s a stereo pair at the lowest quality, 500 at the best.
        const double q = settings.quality >= 0 ? settings.quality : 0.4;
        const double kbps = (64.0 + 436.0 * q * q) * std::max(channels, 1) / 2.0;
        return 8192 + int64_t(kbps * 125.0 * seconds);
    }
    case AudioFileType::kMp3:
    case AudioFileType::kM4a: {
        const double kbps = settings.type == AudioFileType::kMp3 && settings.bitRateKbps <= 0 && settings.quality >= 0
                                ? 64.0 + 256.0 * settings.quality
                                : double(BitRateOf(settings));
        return 1024 + int64_t(kbps * 125.0 * seconds);
    }
    }
    return -1;
}

bool CanWriteAudioFileUnchanged(AudioFileType type, const AudioFormat& format)
{
    if (IsLossyAudioFileType(type) || format.GetChannelCount() <= 0 || format.GetSampleRate() <= 0)
        return false;
    SF_INFO info{};
    info.channels = format.GetChannelCount();
    info.samplerate = format.GetSampleRate();
    info.format = MajorOf(type) | SubtypeOf(type, format.GetSampleType());
    return (info.format & SF_FORMAT_SUBMASK) != 0 && sf_format_check(&info);
}

bool WriteAudioFile(const std::string& path, const AudioSourceSequence& sequence, int64_t start, int64_t length,
                    const AudioFileWriteSettings& settings, zvcore::UTF16String* errorText)
{
    auto fail = [&](const std::string& why) {
        if (errorText)
            *errorText = zvcore::UTF8to16(why);
        return false;
    };
    const int channels = sequence.GetChannelCount();
    const int64_t duration = sequence.GetDuration();
    if (length < 0)
        length = duration - start;
    if (start < 0 || length < 0 || start + length > duration)
        return fail("The range to write lies outside the audio.");
    if (const zvcore::UTF16String refusal = AudioFileRefusal(settings, sequence.GetAudioFormat()); !refusal.empty())
        return fail(zvcore::UTF16to8(refusal));
    if (settings.type == AudioFileType::kWave) {
        for (const AudioFileWriteSettings::Chunk& extra : settings.chunks)
            if (!zvmediatypes::WaveFileHeader::IsWritableChunk({extra.id, extra.bytes}))
                return fail("The chunk \"" + extra.id + "\" cannot be written into a WAV file.");
    }
    pliox::AudioSampleType sampleType = settings.sampleType == pliox::kAudioSampleType_Unknown
                                            ? sequence.GetAudioFormat().GetSampleType()
                                            : settings.sampleType;
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sequence.GetSampleRate();
    info.format = MajorOf(settings.type) | SubtypeOf(settings.type, sampleType);
    auto cancelled = [&] { return settings.isCancelled && settings.isCancelled(); };
    auto report = [&](int64_t done) {
        if (settings.progress && length > 0)
            settings.progress(float(100.0 * double(done) / double(length)));
    };

    // Written beside the destination, then renamed over it.
    const zvcore::UTF16String targetPath = zvcore::UTF8to16(path);
    if (zvcore::UTF16to8(targetPath) != path)
        return fail("The file name \"" + path + "\" is not valid UTF-8.");
    zvcore::filesupport::SafeSave save{zvcore::filesupport::File(targetPath)};
    // The finished file takes its name by the save's commit, or by the caller's hand-over.
    const auto commit = [&] {
        if (settings.handOver) {
            // Still held by the save meanwhile: no sweep takes it for a killed save's leftover.
            const std::string failed = settings.handOver(save.GetTempFile().NativePath());
            save.Disown();
            return failed.empty() || fail(failed);
        }
        try {
            save.Commit(settings.flushFolder, settings.flushContent);
        } catch (const zvcore::filesupport::file_exception& e) {
            return fail(e.what());
        }
        return true;
    };
    int64_t clipped = 0;
    const auto countClipped = [&](const float* samples, int64_t n) {
        if (settings.clippedSamples)
            clipped += int64_t(detail::CountPastFullScale(samples, size_t(n)));
    };
    if (settings.clippedSamples)
        *settings.clippedSamples = 0;
    if (settings.type == AudioFileType::kM4a) {
        std::string tempPath;
        try {
            tempPath = save.GetTempFile().NativePath();
        } catch (const zvcore::filesupport::file_exception& e) {
            return fail("The file \"" + path + "\" cannot be created: " + e.what());
        }
        std::vector<float*> planes(static_cast<size_t>(channels));
        std::string error;
        const bool written = detail::WriteM4aFile(
            tempPath, channels, sequence.GetSampleRate(), length, BitRateOf(settings),
            [&](int64_t at, int64_t count, float* const* out) {
                std::copy(out, out + channels, planes.begin());
                sequence.GetAudioData(start + at, count, channels, planes.data(), false);
                for (float* plane : planes)
                    countClipped(plane, count);
            },
            [&](int64_t done) {
                report(done);
                return done == length || !cancelled();
            },
            error);
        if (!written)
            return fail(error);
        if (!commit())
            return false;
        if (settings.clippedSamples)
            *settings.clippedSamples = clipped;
        return true;
    }
    int fd = -1;
    std::string cause;
    try {
        fd = ::open(save.GetTempFile().NativePath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            cause = std::strerror(errno);
    } catch (const zvcore::filesupport::file_exception& e) {
        cause = e.what();
    }
    if (fd < 0)
        return fail("The file \"" + path + "\" cannot be created: " + cause);
    SNDFILE* file = nullptr;
    OffsetFile body;
    std::optional<WaveHeader> header;
    const bool integer = settings.type != AudioFileType::kOggVorbis && sampleType != pliox::kAudioSampleType_32BitFloat;
    // WAV files of 16, 24 or float samples that need no dither: our own writer, on every core.
    if (settings.type == AudioFileType::kWave && !(integer && settings.dither) &&
        (sampleType == pliox::kAudioSampleType_16Bit || sampleType == pliox::kAudioSampleType_24Bit ||
         sampleType == pliox::kAudioSampleType_32BitFloat)) {
        header.emplace(channels, sequence.GetSampleRate(), sampleType, length, settings.largeFileSupport,
                       settings.chunks);
        const int64_t base = int64_t(header->Bytes().size());
        const int64_t bodyBytes = length * channels * (BitDepthOf(sampleType) / 8);
        bool stopped = false;
        bool ok = header->Fits() && WriteAll(fd, header->Bytes().data(), header->Bytes().size(), 0) &&
                  WriteWaveBody(fd, base, detail::SnapshotChannels(sequence), start, length, sampleType, settings,
                                stopped) &&
                  (!header->NeedsPad() || WriteAll(fd, "", 1, off_t(base + bodyBytes)));
        const bool fits = header->Fits();
        // A file flushed later with others has its writeback started now, while its writer goes on.
        if (ok && (!settings.flushContent || settings.handOver))
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        ok = ::close(fd) == 0 && ok;
        if (!fits)
            return fail("The audio is too long for a WAV file (4 GB at most).");
        if (stopped)
            return fail("The write was cancelled.");
        if (!ok)
            return fail("Writing the file \"" + path + "\" failed (is the disk full?).");
        if (!commit())
            return false;
        return true;
    }
    if (settings.type == AudioFileType::kWave) {
        header.emplace(channels, sequence.GetSampleRate(), sampleType, length, settings.largeFileSupport,
                       settings.chunks);
        if (!header->Fits()) {
            ::close(fd);
            return fail("The audio is too long for a WAV file (4 GB at most).");
        }
        if (!WriteAll(fd, header->Bytes().data(), header->Bytes().size(), 0)) {
            ::close(fd);
            return fail("Writing the file \"" + path + "\" failed (is the disk full?).");
        }
        body.fd = fd;
        body.base = int64_t(header->Bytes().size());
        SF_INFO raw = info;
        raw.format = SF_FORMAT_RAW | (info.format & SF_FORMAT_SUBMASK) | SF_ENDIAN_LITTLE;
        SF_VIRTUAL_IO io{OffsetLength, OffsetSeek, OffsetRead, OffsetWrite, OffsetTell};
        file = sf_open_virtual(&io, SFM_WRITE, &raw, &body);
    } else {
        file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    }
    if (!file) {
        ::close(fd);
        return fail(std::string("The file cannot be written: ") + sf_strerror(nullptr));
    }
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    if (settings.type == AudioFileType::kAiff) {
        for (const AudioFileWriteSettings::Chunk& extra : settings.chunks) {
            SF_CHUNK_INFO chunkInfo{};
            // The library keeps the bytes until the header is written; they live in `settings`.
            if (extra.id.size() != 4 || extra.bytes.size() > 0x7FFFFFF0u) {
                sf_close(file);
                ::close(fd);
                return fail("The chunk \"" + extra.id + "\" cannot be written into an AIFF file.");
            }
            std::memcpy(chunkInfo.id, extra.id.data(), 4);
            chunkInfo.id_size = 4;
            chunkInfo.datalen = unsigned(extra.bytes.size());
            chunkInfo.data = const_cast<char*>(extra.bytes.data());
            if (sf_set_chunk(file, &chunkInfo) != SF_ERR_NO_ERROR) {
                sf_close(file);
                ::close(fd);
                return fail("The chunk \"" + extra.id + "\" cannot be written into an AIFF file.");
            }
        }
    }
    if (settings.type == AudioFileType::kOggVorbis && settings.quality >= 0.0) {
        double quality = settings.quality;
        sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    }
    if (settings.type == AudioFileType::kMp3) {
        // A bit rate asked for, or no quality: a constant bit rate; a quality alone: a variable one.
        const bool variable = settings.bitRateKbps <= 0 && settings.quality >= 0.0;
        int mode = variable ? SF_BITRATE_MODE_VARIABLE : SF_BITRATE_MODE_CONSTANT;
        double compression = variable ? 1.0 - settings.quality : Mp3CompressionFor(BitRateOf(settings), info.samplerate);
        // The library answers the mode's setting with 0 either way: the mode read back tells.
        sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
        if (sf_command(file, SFC_GET_BITRATE_MODE, nullptr, 0) != mode ||
            sf_command(file, SFC_SET_COMPRESSION_LEVEL, &compression, sizeof compression) != SF_TRUE) {
            sf_close(file);
            ::close(fd);
            return fail("The MP3 encoder refused the bit rate.");
        }
    }

    const int64_t chunk = 65536;
    std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(chunk)));
    std::vector<float*> pointers;
    for (auto& p : planes)
        pointers.push_back(p.data());
    std::vector<float> interleaved(static_cast<size_t>(chunk * channels));
    bool ok = true, stopped = false;
    for (int64_t done = 0; ok && done < length; done += chunk) {
        if (cancelled()) {
            ok = false;
            stopped = true;
            break;
        }
        report(done);
        int64_t n = std::min(chunk, length - done);
        sequence.GetAudioData(start + done, n, channels, pointers.data(), false);
        float* out = interleaved.data();
        for (int64_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                *out++ = planes[size_t(c)][size_t(i)];
        if (integer && settings.dither)
            settings.dither(interleaved.data(), n, channels, BitDepthOf(sampleType));
        if (sampleType != pliox::kAudioSampleType_32BitFloat || IsLossyAudioFileType(settings.type))
            countClipped(interleaved.data(), n * channels);
        ok = sf_writef_float(file, interleaved.data(), n) == n;
    }
    // The header is complete only once the file is closed; the save flushes it to the disk.
    ok = sf_close(file) == 0 && ok;
    if (ok && header)
        ok = body.length == int64_t(length) * channels * (BitDepthOf(sampleType) / 8) &&
             (!header->NeedsPad() || WriteAll(fd, "", 1, off_t(body.base + body.length)));
    ok = ::close(fd) == 0 && ok;
    if (stopped)
        return fail("The write was cancelled.");
    if (!ok)
        return fail("Writing the file \"" + path + "\" failed (is the disk full?).");
    if (!commit())
        return false;
    if (settings.clippedSamples)
        *settings.clippedSamples = clipped;
    report(length);
    return true;
}

namespace detail {

zvcore::UTF16String WriteErrorText(const std::string& path, int error)
{
    // A file that may grow no further (a quota, the process's file-size limit) is full as well.
    if (error == ENOSPC || error == EDQUOT || error == EFBIG) {
        const std::string folder = std::filesystem::path(path).parent_path().string();
        return zvcore::UTF8to16("The folder \"" + folder + "\" is full: no space is left for the audio.");
    }
    return zvcore::UTF8to16("The file \"" + path + "\" cannot be written: " +
                            (error ? std::string(std::strerror(error)) : std::string("the write failed")) + ".");
}

struct WaveFileStream::Impl {
    std::string path;
    int fd = -1;
    bool made = false;
    int channels = 0;
    int64_t frames = 0;
    int64_t written = 0;
    int bytesPerSample = 0;
    std::optional<WaveHeader> header;
    OffsetFile body;
    SNDFILE* file = nullptr;
    std::vector<float> interleaved;
    bool writeBehind = false;
    int64_t handedOff = 0; // bytes from the file's start whose write-out has been started

    ~Impl()
    {
        if (file)
            sf_close(file);
        if (fd >= 0)
            ::close(fd);
    }
};

WaveFileStream::WaveFileStream() : impl_(std::make_unique<Impl>()) {}
WaveFileStream::~WaveFileStream() = default;

bool WaveFileStream::Made() const { return impl_->made; }

void WaveFileStream::SetWriteBehind(bool writeBehind) { impl_->writeBehind = writeBehind; }

bool WaveFileStream::Open(const std::string& path, int channels, int rate, pliox::AudioSampleType type,
                          int64_t frames, zvcore::UTF16String& error)
{
    Impl& d = *impl_;
    if (type == pliox::kAudioSampleType_Unknown)
        type = pliox::kAudioSampleType_32BitFloat;
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SubtypeOf(AudioFileType::kWave, type);
    if (channels <= 0 || rate <= 0 || frames < 0 || (info.format & SF_FORMAT_SUBMASK) == 0 || !sf_format_check(&info)) {
        error = zvcore::UTF8to16("A WAV file cannot hold audio of " + std::to_string(channels) + " channels at " +
                                 std::to_string(rate) + " Hz in that sample type.");
        return false;
    }
    // A render past the 4 GB of a RIFF form goes into an RF64 file; one that not even its 64-bit
    // sizes hold is refused before anything is written.
    d.header.emplace(channels, rate, type, frames, true);
    if (!d.header->Fits()) {
        error = zvcore::UTF8to16("The audio is too long for a WAV file: " + std::to_string(frames) + " frames of " +
                                 std::to_string(channels) + " channels.");
        return false;
    }
    // A new file, or an empty one that keeps the name for it; a link is never followed.
    // The empty file is taken as it is, not truncated: a truncated file is put on disk in full
    // when it is closed (the file system's guard for files rewritten in place), which would stall
    // the close.
    d.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (d.fd < 0 && errno == EEXIST) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
            d.fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
            if (d.fd >= 0 && (::fstat(d.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0)) {
                ::close(d.fd); // filled or replaced since: left as it is
                d.fd = -1;
                errno = EEXIST;
            }
        } else {
            errno = EEXIST;
        }
    }
    if (d.fd < 0) {
        error = errno == EEXIST ? zvcore::UTF8to16("The file \"" + path + "\" exists already: it is left as it is.")
                                : WriteErrorText(path, errno);
        return false;
    }
    d.path = path;
    d.made = true;
    d.channels = channels;
    d.frames = frames;
    d.bytesPerSample = BitDepthOf(type) / 8;
    if (!WriteAll(d.fd, d.header->Bytes().data(), d.header->Bytes().size(), 0)) {
        error = WriteErrorText(path, errno);
        return false;
    }
    d.body.fd = d.fd;
    d.body.base = int64_t(d.header->Bytes().size());
    SF_INFO raw = info;
    raw.format = SF_FORMAT_RAW | (info.format & SF_FORMAT_SUBMASK) | SF_ENDIAN_LITTLE;
    SF_VIRTUAL_IO io{OffsetLength, OffsetSeek, OffsetRead, OffsetWrite, OffsetTell};
    d.file = sf_open_virtual(&io, SFM_WRITE, &raw, &d.body);
    if (!d.file) {
        error = zvcore::UTF8to16(std::string("The file cannot be written: ") + sf_strerror(nullptr));
        return false;
    }
    sf_command(d.file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return true;
}

bool WaveFileStream::Write(const float* const* planes, int64_t count, zvcore::UTF16String& error)
{
    Impl& d = *impl_;
    if (!d.file || count < 0 || d.written + count > d.frames) {
        error = u"The audio does not fit the file it is written to.";
        return false;
    }
    d.interleaved.resize(size_t(count) * size_t(d.channels));
    float* out = d.interleaved.data();
    if (d.channels == 2) {
        for (int64_t i = 0; i < count; ++i) {
            *out++ = planes[0][i];
            *out++ = planes[1][i];
        }
    } else {
        for (int64_t i = 0; i < count; ++i)
            for (int c = 0; c < d.channels; ++c)
                *out++ = planes[c][i];
    }
    if (sf_writef_float(d.file, d.interleaved.data(), count) != count || d.body.error) {
        error = WriteErrorText(d.path, d.body.error);
        return false;
    }
    d.written += count;
    // The kernel starts putting what was written on disk now, behind the writing, so that the
    // sync of a safe save at the end waits for the last stretch only, not for the whole file.
    const int64_t end = d.body.base + d.body.length;
    if (d.writeBehind && end - d.handedOff >= kWriteBehindBytes) {
        ::sync_file_range(d.fd, off_t(d.handedOff), off_t(end - d.handedOff), SYNC_FILE_RANGE_WRITE);
        d.handedOff = end;
    }
    return true;
}

bool WaveFileStream::Finish(zvcore::UTF16String& error)
{
    Impl& d = *impl_;
    if (!d.file) {
        error = u"The file was not made.";
        return false;
    }
    if (d.written != d.frames) {
        error = u"The file did not receive all of its audio.";
        return false;
    }
    const bool closed = sf_close(d.file) == 0;
    d.file = nullptr;
    bool ok = closed && d.body.error == 0 &&
              d.body.length == d.frames * int64_t(d.channels) * int64_t(d.bytesPerSample) &&
              (!d.header->NeedsPad() || WriteAll(d.fd, "", 1, off_t(d.body.base + d.body.length)));
    int why = d.body.error ? d.body.error : ok ? 0 : errno;
    if (::close(d.fd) != 0 && ok) {
        ok = false;
        why = errno;
    }
    d.fd = -1;
    if (!ok)
        error = WriteErrorText(d.path, why);
    return ok;
}

} // namespace detail
} // namespace hbe
