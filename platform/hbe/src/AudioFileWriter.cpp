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
#include "LibraryLeaks.h"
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

// For a test: the bytes a written file may hold (as on a disk that full), 0 for no limit.
std::atomic<int64_t> gWriteLimit{0};

// pwrite, as far as a test's limit lets it: past the limit a write fails as on a full disk.
ssize_t LimitedWrite(int fd, const void* data, size_t size, off_t at)
{
    const int64_t limit = gWriteLimit.load();
    if (limit > 0 && int64_t(at) + int64_t(size) > limit) {
        if (int64_t(at) >= limit) {
            errno = ENOSPC;
            return -1;
        }
        size = size_t(limit - int64_t(at));
    }
    return ::pwrite(fd, data, size, at);
}

// Frames read, converted and handed to a file at a time by the writers that go front to back.
constexpr int64_t kBlockFrames = 65536;

// A WAV file's header in the one layout of every WAV the program writes (an RF64 file when its
// sizes pass the RIFF form's 32 bits and that is allowed). The samples follow at a fixed offset.
class WaveHeader : public zvmediatypes::WaveFileHeader {
public:
    WaveHeader(int channels, int rate, pliox::AudioSampleType type, int64_t frames, bool allowRf64 = false,
               const std::vector<AudioFileWriteSettings::Chunk>& chunks = {}, uint32_t channelMask = 0)
        : WaveFileHeader(channels, rate, BitDepthOf(type), type == pliox::kAudioSampleType_32BitFloat, frames,
                         allowRf64, gWaveLimit.load(), Views(chunks), channelMask)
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
        const ssize_t n = LimitedWrite(f.fd, bytes + done, size_t(count - done), off_t(f.base + f.position + done));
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

/// The bytes written at `at` whole; false with the system's reason in `error` (ENOSPC for a
/// write that wrote nothing) when they are not.
bool WriteAll(int fd, const void* data, size_t size, off_t at, int* error = nullptr)
{
    const auto* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = LimitedWrite(fd, bytes + done, size - done, at + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (error && !*error)
                *error = n < 0 ? errno : ENOSPC;
            return false;
        }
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
        return WritePlanes(at, count, planes, nullptr);
    }
    // 16-bit samples of one or two channels round as they are encoded, unless a listener is to
    // hear the samples as the file gets them.
    int RoundingBits() const override { return Planar16() && !onWritten_ ? 16 : 0; }
    bool WriteRounded(int64_t at, int64_t count, const float* const* planes, const bool* rounded) override
    {
        return WritePlanes(at, count, planes, rounded);
    }
    zvcore::UTF16String ErrorText() const override { return error_; }
    int64_t Written() const { return written_; }
    /// Samples past full scale, clipped in the file (none in a float one).
    int64_t Clipped() const { return clipped_; }
    /// The system's reason for the first write that failed; 0 when none did.
    int Errno() const { return errno_; }

private:
    bool Planar16() const { return type_ == pliox::kAudioSampleType_16Bit && channels_ <= 2; }

    // `rounded` (null for none): the planes still to be rounded onto the 16-bit grid.
    bool WritePlanes(int64_t at, int64_t count, const float* const* planes, const bool* rounded)
    {
        const size_t size = size_t(count) * size_t(channels_) * size_t(bytes_);
        const int64_t offset = at * channels_ * bytes_;
        // A few thousand frames at a time, interleaved (and encoded, for integer samples) into a
        // buffer that stays in the processor's cache, then handed to the file: the unit's samples
        // go through memory once, on their way to the file.
        const int64_t step = std::max<int64_t>(1, kStepSamples / channels_);
        // 16-bit samples of one or two channels are interleaved as they are encoded: the samples
        // are read once, and no float buffer is needed.
        const bool planar16 = Planar16();
        if (!planar16)
            interleaved_.resize(size_t(step * channels_));
        encoded_.resize(size_t(step * channels_ * bytes_));
        shifted_.resize(size_t(channels_));
        for (int64_t done = 0; done < count; done += step) {
            const int64_t n = std::min(step, count - done);
            for (int c = 0; c < channels_; ++c)
                shifted_[size_t(c)] = planes[c] + done;
            const size_t part = size_t(n) * size_t(channels_);
            const unsigned char* bytes = encoded_.data();
            if (planar16) {
                clipped_ += int64_t(rounded ? detail::EncodePcm16PlanarRounded(shifted_.data(), rounded, channels_,
                                                                               size_t(n), encoded_.data())
                                            : detail::EncodePcm16Planar(shifted_.data(), channels_, size_t(n),
                                                                        encoded_.data()));
            } else {
                detail::Interleave(shifted_.data(), n, channels_, interleaved_.data());
                if (type_ == pliox::kAudioSampleType_32BitFloat)
                    bytes = reinterpret_cast<const unsigned char*>(interleaved_.data());
                else
                    clipped_ += int64_t(type_ == pliox::kAudioSampleType_16Bit
                                            ? detail::EncodePcm16(interleaved_.data(), part, encoded_.data())
                                            : detail::EncodePcm24(interleaved_.data(), part, encoded_.data()));
            }
            const int64_t from = offset + done * channels_ * bytes_;
            if (!WriteAll(fd_, bytes, part * size_t(bytes_), off_t(base_ + from), &errno_)) {
                error_ = u"The file could not be written.";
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
    int errno_ = 0;
    zvcore::UTF16String error_;
};

/// Writes [start, start + length) of the channels as the samples of a WAV file from `base` on;
/// `error` gets the system's reason for a write that failed.
bool WriteWaveBody(int fd, int64_t base, const std::vector<detail::ChannelSnapshot>& channels, int64_t start,
                   int64_t length, pliox::AudioSampleType type, const AudioFileWriteSettings& settings, bool& stopped,
                   int& error)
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
    if (!error)
        error = sink.Errno();
    if (settings.clippedSamples)
        *settings.clippedSamples = sink.Clipped();
    return result.error.empty() && !result.cancelled && result.written == length;
}

int BitRateOf(const AudioFileWriteSettings& settings)
{
    return settings.bitRateKbps > 0 ? settings.bitRateKbps : kDefaultLossyBitRateKbps;
}

// The bit rates an MP3 frame can name at the sample rate's MPEG version, within the span the
// sound-file library's encoder sets from its compression level (MPEG-2.5 up to 64 kbit/s only).
const std::vector<int>& Mp3BitRatesAt(int rate)
{
    static const std::vector<int> kMpeg1 = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const std::vector<int> kMpeg2 = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const std::vector<int> kMpeg25 = {8, 16, 24, 32, 40, 48, 56, 64};
    return rate >= 32000 ? kMpeg1 : rate >= 16000 ? kMpeg2 : kMpeg25;
}

// The bit rate the encoder writes for the one asked: the nearest it has (the lower of two as
// near), as the encoder itself picks it.
int Mp3BitRateFor(int asked, int rate)
{
    const std::vector<int>& rates = Mp3BitRatesAt(rate);
    int best = rates.front();
    for (const int r : rates)
        if (std::abs(r - asked) < std::abs(best - asked))
            best = r;
    return best;
}

// The sound-file library sets an MP3 file's bit rate from a compression level between 0 and 1,
// over the span of bit rates of the MPEG version the sample rate belongs to.
double Mp3CompressionFor(int bitRateKbps, int rate)
{
    const std::vector<int>& rates = Mp3BitRatesAt(rate);
    const double top = rates.back(), bottom = rates.front();
    return std::clamp((top - double(Mp3BitRateFor(bitRateKbps, rate))) / (top - bottom), 0.0, 1.0);
}

// A variable bit rate's compression level for a quality of 0 to 1: the encoder takes levels
// below 1 only.
double Mp3VariableCompressionFor(double quality) { return std::clamp(1.0 - quality, 0.0, 0.999); }

constexpr int kMp3MinBitRate = 8;
constexpr int kMp3MaxBitRate = 320;

// Vorbis files hold their channels in an order of their own for each count; a WAV file's (and
// ours) of the same count is [0, 1, 2, ...]. Entry c is the source channel of Vorbis channel c.
const std::vector<int>& VorbisChannelOrder(int channels)
{
    static const std::vector<std::vector<int>> kOrders = {
        {},
        {0},
        {0, 1},
        {0, 2, 1},                // L C R
        {0, 1, 2, 3},             // L R Ls Rs
        {0, 2, 1, 3, 4},          // L C R Ls Rs
        {0, 2, 1, 4, 5, 3},       // L C R Ls Rs LFE
        {0, 2, 1, 5, 6, 4, 3},    // L C R Ls Rs Cs LFE (from L R C LFE Cs Ls Rs)
        {0, 2, 1, 6, 7, 4, 5, 3}, // L C R Ls Rs Lb Rb LFE (from L R C LFE Lb Rb Ls Rs)
    };
    static const std::vector<int> kNone;
    return channels > 0 && channels < int(kOrders.size()) ? kOrders[size_t(channels)] : kNone;
}

} // namespace

int EncodedBitRateKbps(const AudioFileWriteSettings& settings, const AudioFormat& format)
{
    const int rate = format.GetSampleRate();
    switch (settings.type) {
    case AudioFileType::kMp3:
        return settings.bitRateKbps <= 0 && settings.quality >= 0 ? 0 : Mp3BitRateFor(BitRateOf(settings), rate);
    case AudioFileType::kM4a: {
        // The AAC encoder spends at most 6144 bits a channel on a frame of 1024 samples.
        const int64_t most = int64_t(6144) * std::max(format.GetChannelCount(), 1) * rate / 1024 / 1000;
        return int(std::min<int64_t>(BitRateOf(settings), std::max<int64_t>(most, 1)));
    }
    default: return 0;
    }
}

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
            return u"The bit rate of an MP3 file lies between 8 and 320 kbit/s.";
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
            const int hundredths = int(std::lround(settings.quality * 100));
            std::string fraction = std::to_string(hundredths % 100 / 10);
            if (hundredths % 10)
                fraction += std::to_string(hundredths % 10);
            text += ", quality " + std::to_string(hundredths / 100) + "." + fraction;
        }
    } else {
        text += ", " + std::to_string(EncodedBitRateKbps(settings, format)) + " kbit/s";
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

ScopedWriteLimit::ScopedWriteLimit(int64_t bytes) : previous_(gWriteLimit.exchange(bytes)) {}
ScopedWriteLimit::~ScopedWriteLimit() { gWriteLimit = previous_; }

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
                                : double(EncodedBitRateKbps(settings, format));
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
        const detail::M4aTags tags = {{"title", settings.tags.title},
                                      {"artist", settings.tags.artist},
                                      {"album", settings.tags.album},
                                      {"date", settings.tags.date}};
        const bool written = detail::WriteM4aFile(
            tempPath, channels, sequence.GetSampleRate(), length,
            EncodedBitRateKbps(settings, sequence.GetAudioFormat()), tags,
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
        // A file handed over is flushed on its writer's thread, as every other kind is.
        if (settings.handOver) {
            const int flushed = ::open(tempPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            const bool synced = flushed >= 0 && ::fdatasync(flushed) == 0;
            const int why = errno;
            if (flushed >= 0)
                ::close(flushed);
            if (!synced)
                return fail(zvcore::UTF16to8(detail::WriteErrorText(path, why)));
        }
        if (!commit())
            return false;
        if (settings.clippedSamples)
            *settings.clippedSamples = clipped;
        return true;
    }
    int fd = -1;
    std::string cause;
    try {
        // The save made the file empty: it is taken as it is, since truncating has the file
        // system put the whole file on disk at its close, outside the flushes chosen here.
        fd = ::open(save.GetTempFile().NativePath().c_str(), O_WRONLY | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && (::fstat(fd, &st) != 0 || (st.st_size != 0 && ::ftruncate(fd, 0) != 0))) {
            cause = std::strerror(errno);
            ::close(fd);
            fd = -1;
        } else if (fd < 0) {
            cause = std::strerror(errno);
        }
    } catch (const zvcore::filesupport::file_exception& e) {
        cause = e.what();
    }
    if (fd < 0)
        return fail("The file \"" + path + "\" cannot be created: " + cause);
    const bool integer = settings.type != AudioFileType::kOggVorbis && settings.type != AudioFileType::kMp3 &&
                         sampleType != pliox::kAudioSampleType_32BitFloat;
    const int bits = BitDepthOf(sampleType);
    // The write's end: the descriptor closed, the file whole or the reason it is not.
    const auto finish = [&](bool ok, int error, bool stopped) {
        // A file handed over is flushed here, on its writer's thread beside the other writers',
        // rather than one after another by the group that renames it (which then finds it on the
        // disk). One flushed by its caller later has its writeback started now.
        if (ok && settings.handOver && ::fdatasync(fd) != 0) {
            ok = false;
            error = errno;
        } else if (ok && !settings.flushContent) {
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        }
        if (::close(fd) != 0 && ok) {
            ok = false;
            error = errno;
        }
        if (stopped)
            return fail("The write was cancelled.");
        if (!ok)
            return fail(zvcore::UTF16to8(detail::WriteErrorText(path, error)));
        return true;
    };

    if (settings.type == AudioFileType::kWave) {
        const WaveHeader header(channels, sequence.GetSampleRate(), sampleType, length, settings.largeFileSupport,
                                settings.chunks, zvmediatypes::WaveChannelMaskOf(sequence.GetAudioFormat().GetChannelLayout()));
        if (!header.Fits()) {
            ::close(fd);
            return fail("The audio is too long for a WAV file (4 GB at most).");
        }
        const int64_t base = int64_t(header.Bytes().size());
        const int64_t bodyBytes = length * channels * (bits / 8);
        int error = 0;
        bool stopped = false;
        bool ok = WriteAll(fd, header.Bytes().data(), header.Bytes().size(), 0, &error);
        if (ok && !(integer && settings.dither) && sampleType != pliox::kAudioSampleType_8Bit) {
            // Our own writer, on every core.
            ok = WriteWaveBody(fd, base, detail::SnapshotChannels(sequence), start, length, sampleType, settings,
                               stopped, error);
        } else if (ok) {
            // Dithered or 8-bit samples: front to back, as the dither's state goes.
            std::vector<std::vector<float>> planes(size_t(channels), std::vector<float>(static_cast<size_t>(kBlockFrames)));
            std::vector<float*> pointers;
            for (auto& p : planes)
                pointers.push_back(p.data());
            std::vector<float> interleaved(size_t(kBlockFrames * channels));
            std::vector<unsigned char> encoded(size_t(kBlockFrames * channels * (bits / 8)));
            for (int64_t done = 0; ok && done < length; done += kBlockFrames) {
                if (cancelled()) {
                    ok = false;
                    stopped = true;
                    break;
                }
                report(done);
                const int64_t n = std::min(kBlockFrames, length - done);
                sequence.GetAudioData(start + done, n, channels, pointers.data(), false);
                detail::Interleave(pointers.data(), n, channels, interleaved.data());
                const size_t count = size_t(n * channels);
                if (integer && settings.dither)
                    settings.dither(interleaved.data(), n, channels, bits);
                const unsigned char* bytes = encoded.data();
                switch (sampleType) {
                case pliox::kAudioSampleType_8Bit: clipped += int64_t(detail::EncodePcmU8(interleaved.data(), count, encoded.data())); break;
                case pliox::kAudioSampleType_16Bit: clipped += int64_t(detail::EncodePcm16(interleaved.data(), count, encoded.data())); break;
                case pliox::kAudioSampleType_24Bit: clipped += int64_t(detail::EncodePcm24(interleaved.data(), count, encoded.data())); break;
                default: bytes = reinterpret_cast<const unsigned char*>(interleaved.data()); break;
                }
                ok = WriteAll(fd, bytes, count * size_t(bits / 8), off_t(base + done * channels * (bits / 8)), &error);
            }
            if (settings.clippedSamples)
                *settings.clippedSamples = clipped;
        }
        ok = ok && (!header.NeedsPad() || WriteAll(fd, "", 1, off_t(base + bodyBytes), &error));
        if (!finish(ok, error, stopped))
            return false;
        if (!commit())
            return false;
        report(length);
        return true;
    }

    // The other types through the sound-file library, whose every write comes through the body's
    // own checked writes: its encoders do not all pass a short write back.
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sequence.GetSampleRate();
    info.format = MajorOf(settings.type) | SubtypeOf(settings.type, sampleType);
    OffsetFile body;
    body.fd = fd;
    std::optional<detail::LibraryLeaksIgnored> vorbisLeaks;
    if (settings.type == AudioFileType::kOggVorbis)
        vorbisLeaks.emplace();
    SF_VIRTUAL_IO io{OffsetLength, OffsetSeek, OffsetRead, OffsetWrite, OffsetTell};
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &body);
    if (!file) {
        ::close(fd);
        return fail(std::string("The file cannot be written: ") + sf_strerror(nullptr));
    }
    const auto abandon = [&](const std::string& why) {
        sf_close(file);
        ::close(fd);
        return fail(why);
    };
    if (settings.type == AudioFileType::kAiff) {
        for (const AudioFileWriteSettings::Chunk& extra : settings.chunks) {
            SF_CHUNK_INFO chunkInfo{};
            // The library keeps the bytes until the header is written; they live in `settings`.
            if (extra.id.size() != 4 || extra.bytes.size() > 0x7FFFFFF0u)
                return abandon("The chunk \"" + extra.id + "\" cannot be written into an AIFF file.");
            std::memcpy(chunkInfo.id, extra.id.data(), 4);
            chunkInfo.id_size = 4;
            chunkInfo.datalen = unsigned(extra.bytes.size());
            chunkInfo.data = const_cast<char*>(extra.bytes.data());
            if (sf_set_chunk(file, &chunkInfo) != SF_ERR_NO_ERROR)
                return abandon("The chunk \"" + extra.id + "\" cannot be written into an AIFF file.");
        }
    } else {
        // Vorbis comments (FLAC, Ogg Vorbis) and an ID3v2 tag (MP3), before the first samples.
        const std::pair<int, const std::string*> strings[] = {{SF_STR_TITLE, &settings.tags.title},
                                                              {SF_STR_ARTIST, &settings.tags.artist},
                                                              {SF_STR_ALBUM, &settings.tags.album},
                                                              {SF_STR_DATE, &settings.tags.date}};
        for (const auto& [kind, text] : strings)
            if (!text->empty() && sf_set_string(file, kind, text->c_str()) != SF_ERR_NO_ERROR)
                return abandon("The file's tags cannot be written.");
    }
    if (settings.type == AudioFileType::kOggVorbis && settings.quality >= 0.0) {
        double quality = settings.quality;
        sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    }
    if (settings.type == AudioFileType::kMp3) {
        // A bit rate asked for, or no quality: a constant bit rate; a quality alone: a variable one.
        const bool variable = settings.bitRateKbps <= 0 && settings.quality >= 0.0;
        int mode = variable ? SF_BITRATE_MODE_VARIABLE : SF_BITRATE_MODE_CONSTANT;
        double compression = variable ? Mp3VariableCompressionFor(settings.quality)
                                      : Mp3CompressionFor(BitRateOf(settings), info.samplerate);
        // The library answers the mode's setting with 0 either way: the mode read back tells.
        sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
        if (sf_command(file, SFC_GET_BITRATE_MODE, nullptr, 0) != mode)
            return abandon("The MP3 encoder refused the bit-rate mode.");
        if (sf_command(file, SFC_SET_COMPRESSION_LEVEL, &compression, sizeof compression) != SF_TRUE)
            return abandon(variable ? "The MP3 encoder refused the quality." : "The MP3 encoder refused the bit rate.");
    }

    std::vector<std::vector<float>> planes(size_t(channels), std::vector<float>(static_cast<size_t>(kBlockFrames)));
    std::vector<float*> pointers;
    for (auto& p : planes)
        pointers.push_back(p.data());
    // A Vorbis file's channels go in the order of its count.
    std::vector<float*> ordered = pointers;
    if (settings.type == AudioFileType::kOggVorbis)
        if (const std::vector<int>& order = VorbisChannelOrder(channels); !order.empty())
            for (int c = 0; c < channels; ++c)
                ordered[size_t(c)] = pointers[size_t(order[size_t(c)])];
    std::vector<float> interleaved(size_t(kBlockFrames * channels));
    std::vector<int32_t> quantised(integer ? interleaved.size() : 0);
    bool ok = true, stopped = false;
    for (int64_t done = 0; ok && done < length; done += kBlockFrames) {
        if (cancelled()) {
            ok = false;
            stopped = true;
            break;
        }
        report(done);
        const int64_t n = std::min(kBlockFrames, length - done);
        sequence.GetAudioData(start + done, n, channels, pointers.data(), false);
        detail::Interleave(ordered.data(), n, channels, interleaved.data());
        const size_t count = size_t(n * channels);
        if (integer) {
            if (settings.dither)
                settings.dither(interleaved.data(), n, channels, bits);
            clipped += int64_t(detail::EncodeLeftJustified(interleaved.data(), count, bits, quantised.data()));
            ok = sf_writef_int(file, quantised.data(), n) == n;
        } else {
            if (sampleType != pliox::kAudioSampleType_32BitFloat || IsLossyAudioFileType(settings.type))
                countClipped(interleaved.data(), int64_t(count));
            ok = sf_writef_float(file, interleaved.data(), n) == n;
        }
        ok = ok && body.error == 0;
    }
    // The header is complete only once the file is closed; the save flushes it to the disk. What
    // reached the file is all the library handed over.
    ok = sf_close(file) == 0 && ok && body.error == 0;
    struct stat st {};
    ok = ok && ::fstat(fd, &st) == 0 && int64_t(st.st_size) == body.length;
    const int error = body.error ? body.error : ok ? 0 : errno;
    if (!finish(ok, error, stopped))
        return false;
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
    pliox::AudioSampleType type = pliox::kAudioSampleType_32BitFloat;
    int64_t frames = 0;
    int64_t written = 0;
    int bytesPerSample = 0;
    int64_t base = 0;
    int64_t clipped = 0;
    std::optional<WaveHeader> header;
    std::vector<float> interleaved;
    std::vector<unsigned char> encoded;
    bool writeBehind = false;
    int64_t handedOff = 0; // bytes from the file's start whose write-out has been started

    ~Impl()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

WaveFileStream::WaveFileStream() : impl_(std::make_unique<Impl>()) {}
WaveFileStream::~WaveFileStream() = default;

bool WaveFileStream::Made() const { return impl_->made; }

int64_t WaveFileStream::Clipped() const { return impl_->clipped; }

void WaveFileStream::SetWriteBehind(bool writeBehind) { impl_->writeBehind = writeBehind; }

bool WaveFileStream::Open(const std::string& path, int channels, int rate, pliox::AudioSampleType type,
                          int64_t frames, zvcore::UTF16String& error, uint32_t channelMask,
                          const std::vector<AudioFileWriteSettings::Chunk>& chunks)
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
    for (const AudioFileWriteSettings::Chunk& chunk : chunks)
        if (!zvmediatypes::WaveFileHeader::IsWritableChunk({chunk.id, chunk.bytes})) {
            error = zvcore::UTF8to16("The chunk \"" + chunk.id + "\" cannot be written into a WAV file.");
            return false;
        }
    // A render past the 4 GB of a RIFF form goes into an RF64 file; one that not even its 64-bit
    // sizes hold is refused before anything is written.
    d.header.emplace(channels, rate, type, frames, true, chunks, channelMask);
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
    d.type = type;
    d.frames = frames;
    d.bytesPerSample = BitDepthOf(type) / 8;
    int why = 0;
    if (!WriteAll(d.fd, d.header->Bytes().data(), d.header->Bytes().size(), 0, &why)) {
        error = WriteErrorText(path, why);
        return false;
    }
    d.base = int64_t(d.header->Bytes().size());
    return true;
}

bool WaveFileStream::Write(const float* const* planes, int64_t count, zvcore::UTF16String& error)
{
    Impl& d = *impl_;
    if (d.fd < 0 || !d.header || count < 0 || d.written + count > d.frames) {
        error = u"The audio does not fit the file it is written to.";
        return false;
    }
    const size_t samples = size_t(count) * size_t(d.channels);
    d.interleaved.resize(samples);
    Interleave(planes, count, d.channels, d.interleaved.data());
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(d.interleaved.data());
    if (d.type != pliox::kAudioSampleType_32BitFloat) {
        d.encoded.resize(samples * size_t(d.bytesPerSample));
        switch (d.type) {
        case pliox::kAudioSampleType_8Bit: d.clipped += int64_t(EncodePcmU8(d.interleaved.data(), samples, d.encoded.data())); break;
        case pliox::kAudioSampleType_16Bit: d.clipped += int64_t(EncodePcm16(d.interleaved.data(), samples, d.encoded.data())); break;
        default: d.clipped += int64_t(EncodePcm24(d.interleaved.data(), samples, d.encoded.data())); break;
        }
        bytes = d.encoded.data();
    }
    int why = 0;
    const int64_t at = d.base + d.written * d.channels * d.bytesPerSample;
    if (!WriteAll(d.fd, bytes, samples * size_t(d.bytesPerSample), off_t(at), &why)) {
        error = WriteErrorText(d.path, why);
        return false;
    }
    d.written += count;
    // The kernel starts putting what was written on disk now, behind the writing, so that the
    // sync of a safe save at the end waits for the last stretch only, not for the whole file.
    const int64_t end = at + int64_t(samples) * d.bytesPerSample;
    if (d.writeBehind && end - d.handedOff >= kWriteBehindBytes) {
        ::sync_file_range(d.fd, off_t(d.handedOff), off_t(end - d.handedOff), SYNC_FILE_RANGE_WRITE);
        d.handedOff = end;
    }
    return true;
}

bool WaveFileStream::Finish(zvcore::UTF16String& error)
{
    Impl& d = *impl_;
    if (d.fd < 0 || !d.header) {
        error = u"The file was not made.";
        return false;
    }
    if (d.written != d.frames) {
        error = u"The file did not receive all of its audio.";
        return false;
    }
    int why = 0;
    const int64_t end = d.base + d.frames * d.channels * d.bytesPerSample;
    bool ok = !d.header->NeedsPad() || WriteAll(d.fd, "", 1, off_t(end), &why);
    struct stat st {};
    if (ok && (::fstat(d.fd, &st) != 0 || int64_t(st.st_size) != end + (d.header->NeedsPad() ? 1 : 0))) {
        ok = false;
        why = errno;
    }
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
