#include "hbe/MediaReader.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SoundFileSupport.h"

namespace hbe {

namespace {

FileIdentity IdentityOf(const struct stat& st)
{
    FileIdentity id;
    id.device = uint64_t(st.st_dev);
    id.inode = uint64_t(st.st_ino);
    id.size = int64_t(st.st_size);
    id.modifiedNanoseconds = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
    return id;
}

} // namespace

struct MediaReader::Impl {
    std::string path;
    int fd = -1; // the file opened, kept so that reads never reach another file put at the path
    FileIdentity identity;
    mutable std::atomic<bool> changed{false};
    SNDFILE* file = nullptr;
    SF_INFO info{};
    AudioFormat format;
    zvcore::UTF16String description;
    bool inPlace = false;
    mutable std::mutex mutex;
    mutable int64_t position = 0;
    mutable std::atomic<bool> readError{false};
    // Integer and float samples stored plainly are converted here, straight from the file's bytes
    // into the channel buffers, in one pass; other encodings go through the library's conversion.
    int rawBytes = 0; // 2, 3 or 4 for 16-bit, 24-bit and 32-bit float samples; 0: no raw path
    bool rawSwap = false;

    ~Impl()
    {
        if (file)
            sf_close(file);
        if (fd >= 0)
            ::close(fd);
    }

    // False once the open file's size or modification time moved: someone rewrote it in place,
    // and its frames are no longer those the header described. Sticky.
    bool Unchanged() const
    {
        if (changed.load(std::memory_order_relaxed))
            return false;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || IdentityOf(st) != identity) {
            changed.store(true);
            return false;
        }
        return true;
    }

    // Puts the library at frame `start` unless it is there already; the caller holds the mutex.
    bool SeekTo(int64_t start) const
    {
        if (start < 0 || start > info.frames)
            return false;
        return position == start || sf_seek(file, start, SEEK_SET) == start;
    }
};

MediaReader::MediaReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MediaReader::~MediaReader() = default;

boost::intrusive_ptr<MediaReader> MediaReader::OpenAudioFile(const std::string& path, zvcore::UTF16String* errorText)
{
    auto fail = [&](const std::string& why) -> boost::intrusive_ptr<MediaReader> {
        if (errorText)
            *errorText = zvcore::UTF8to16(why);
        return nullptr;
    };
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (impl->fd < 0 || ::fstat(impl->fd, &st) != 0 || !S_ISREG(st.st_mode))
        return fail("The file \"" + path + "\" does not exist or is not a file.");
    impl->identity = IdentityOf(st);
    impl->file = sf_open_fd(impl->fd, SFM_READ, &impl->info, SF_FALSE);
    if (!impl->file)
        return fail("The file \"" + path + "\" cannot be read as audio: " + sf_strerror(nullptr));
    const SF_INFO& info = impl->info;
    if (info.channels <= 0 || info.channels > kMaxFileChannels || info.samplerate <= 0 || info.frames < 0)
        return fail("The file \"" + path + "\" is damaged: its header describes no valid audio.");
    // An uncompressed file cannot hold more frames than its bytes allow; a header that says
    // otherwise would have the sequence map audio that is not there.
    if (int bytes = soundfile::BytesPerSample(info.format)) {
        if (info.frames > impl->identity.size / bytes / info.channels)
            return fail("The file \"" + path + "\" is damaged: its header announces more audio than it holds.");
    }
    std::string damage = soundfile::CheckDataComplete(impl->file, info);
    if (!damage.empty())
        return fail("The file \"" + path + "\" is damaged: " + damage);
    impl->format = AudioFormat::CreateDefaultAudioFormat(info.channels, info.samplerate);
    impl->format.SetSampleType(soundfile::SampleTypeOf(info.format));
    impl->description = zvcore::UTF8to16(soundfile::DescribeFormat(info.format));
    impl->inPlace = soundfile::IsUncompressed(info.format);
    if (impl->inPlace) {
        switch (info.format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_16: impl->rawBytes = 2; break;
        case SF_FORMAT_PCM_24: impl->rawBytes = 3; break;
        case SF_FORMAT_FLOAT: impl->rawBytes = 4; break;
        default: break;
        }
        impl->rawSwap = sf_command(impl->file, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE;
    }
    return new MediaReader(std::move(impl));
}

const std::string& MediaReader::GetPath() const { return impl_->path; }
AudioFormat MediaReader::GetAudioFormat() const { return impl_->format; }
int64_t MediaReader::GetDuration() const { return impl_->info.frames; }

zvcore::UTF16String MediaReader::GetDisplayName() const
{
    return zvcore::UTF8to16(std::filesystem::path(impl_->path).filename().string());
}

zvcore::UTF16String MediaReader::GetAudioFormatDescription() const { return impl_->description; }
bool MediaReader::CanReadInPlace() const { return impl_->inPlace; }
bool MediaReader::HasReadError() const { return impl_->readError.load(); }
const FileIdentity& MediaReader::GetFileIdentity() const { return impl_->identity; }

bool MediaReader::ReadFrames(int64_t start, int64_t count, float* destination) const
{
    const int channels = impl_->info.channels;
    if (count <= 0)
        return count == 0;
    int64_t done = 0;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (impl_->Unchanged() && impl_->SeekTo(start)) {
            done = sf_readf_float(impl_->file, destination, count);
            done = std::max<int64_t>(done, 0);
            impl_->position = start + done;
            // A rewrite during the read leaves a mix of two files: none of it counts.
            if (!impl_->Unchanged())
                done = 0;
        } else {
            impl_->position = -1;
        }
    }
    if (done == count)
        return true;
    std::fill(destination + done * channels, destination + count * channels, 0.0f);
    impl_->readError.store(true);
    return false;
}

namespace {

thread_local std::vector<unsigned char> tRawBuffer;
thread_local std::vector<float> tInterleaved;

template <int Bytes, bool Swap>
inline float Decode(const unsigned char* p)
{
    if constexpr (Bytes == 2) {
        uint16_t v = Swap ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
        return float(int16_t(v)) * (1.0f / 32768.0f);
    } else if constexpr (Bytes == 3) {
        uint32_t v = Swap ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8)
                          : (uint32_t(p[2]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 8);
        return float(int32_t(v)) * (1.0f / 2147483648.0f);
    } else {
        uint32_t v = Swap ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                          : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
}

template <int Bytes, bool Swap>
void DecodePlanar(const unsigned char* in, int64_t frames, int channels, float* const* planes)
{
    if (channels == 2) {
        float* l = planes[0];
        float* r = planes[1];
        for (int64_t i = 0; i < frames; ++i, in += 2 * Bytes) {
            l[i] = Decode<Bytes, Swap>(in);
            r[i] = Decode<Bytes, Swap>(in + Bytes);
        }
        return;
    }
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c, in += Bytes)
            planes[c][i] = Decode<Bytes, Swap>(in);
}

void Decode(int bytes, bool swap, const unsigned char* in, int64_t frames, int channels, float* const* planes)
{
    switch (bytes * 2 + (swap ? 1 : 0)) {
    case 4: DecodePlanar<2, false>(in, frames, channels, planes); break;
    case 5: DecodePlanar<2, true>(in, frames, channels, planes); break;
    case 6: DecodePlanar<3, false>(in, frames, channels, planes); break;
    case 7: DecodePlanar<3, true>(in, frames, channels, planes); break;
    case 8: DecodePlanar<4, false>(in, frames, channels, planes); break;
    default: DecodePlanar<4, true>(in, frames, channels, planes); break;
    }
}

} // namespace

bool MediaReader::ReadFramesPlanar(int64_t start, int64_t count, float* const* planes) const
{
    const int channels = impl_->info.channels;
    if (count <= 0)
        return count == 0;
    int64_t done = 0;
    if (impl_->rawBytes) {
        const int64_t frameBytes = int64_t(impl_->rawBytes) * channels;
        tRawBuffer.resize(size_t(count * frameBytes));
        {
            std::lock_guard<std::mutex> lock(impl_->mutex);
            if (impl_->Unchanged() && impl_->SeekTo(start)) {
                int64_t bytes = sf_read_raw(impl_->file, tRawBuffer.data(), count * frameBytes);
                done = std::max<int64_t>(bytes, 0) / frameBytes;
                impl_->position = start + done;
                if (bytes % frameBytes) {
                    // A partial frame leaves the library between frames: seek before the next read.
                    impl_->position = -1;
                }
                if (!impl_->Unchanged())
                    done = 0;
            } else {
                impl_->position = -1;
            }
        }
        Decode(impl_->rawBytes, impl_->rawSwap, tRawBuffer.data(), done, channels, planes);
    } else {
        tInterleaved.resize(size_t(count) * size_t(channels));
        bool ok = ReadFrames(start, count, tInterleaved.data());
        const float* in = tInterleaved.data();
        for (int64_t i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c)
                planes[c][i] = *in++;
        return ok;
    }
    if (done == count)
        return true;
    for (int c = 0; c < channels; ++c)
        std::fill(planes[c] + done, planes[c] + count, 0.0f);
    impl_->readError.store(true);
    return false;
}

} // namespace hbe
