// The sound-file library's reader: WAV, AIFF, FLAC, Ogg, MP3 and the library's other formats.
// Uncompressed files are read in place; the rest are decoded by decoders of their own over the same
// open file.

#include "hbe/MediaReader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ReaderOpening.h"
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

class SoundFileReader final : public MediaReader {
public:
    struct Impl;
    explicit SoundFileReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

    const std::string& GetPath() const override;
    AudioFormat GetAudioFormat() const override;
    int64_t GetDuration() const override;
    zvcore::UTF16String GetAudioFormatDescription() const override;
    ReadInPlace CanReadInPlace() const override;
    bool DeliversXmp() const override;
    const FileIdentity& GetFileIdentity() const override;
    bool ReadFramesPlanar(int64_t start, int64_t count, float* const* planes) const override;
    bool ReadFrames(int64_t start, int64_t count, float* destination) const override;
    std::unique_ptr<MediaAudioDecoder> CreateAudioDecoder(zvcore::UTF16String* errorText) const override;

private:
    std::unique_ptr<Impl> impl_;
};

struct SoundFileReader::Impl {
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
    // Unknown until the first read seeks: some headers leave the library short of the first frame.
    mutable int64_t position = -1;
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

boost::intrusive_ptr<MediaReader> MediaReader::OpenAudioFile(const std::string& path, zvcore::UTF16String* errorText)
{
    OpenOutcome outcome;
    auto reader = OpenSoundFileReader(path, outcome);
    if (!reader && errorText)
        *errorText = outcome.errorText;
    return reader;
}

boost::intrusive_ptr<MediaReader> OpenSoundFileReader(const std::string& path, OpenOutcome& outcome)
{
    auto fail = [&](const std::string& why, OpenFailure failure = OpenFailure::kDamaged) -> boost::intrusive_ptr<MediaReader> {
        outcome.errorText = zvcore::UTF8to16(why);
        outcome.failure = failure;
        return nullptr;
    };
    auto impl = std::make_unique<SoundFileReader::Impl>();
    impl->path = path;
    impl->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (impl->fd < 0 || ::fstat(impl->fd, &st) != 0 || !S_ISREG(st.st_mode))
        return fail("The file \"" + path + "\" does not exist or is not a file.", OpenFailure::kMissing);
    impl->identity = IdentityOf(st);
    impl->file = sf_open_fd(impl->fd, SFM_READ, &impl->info, SF_FALSE);
    if (!impl->file)
        return fail("The file \"" + path + "\" cannot be read as audio: " + sf_strerror(nullptr),
                    sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT ? OpenFailure::kNotRecognized : OpenFailure::kDamaged);
    outcome.soundFileFormat = impl->info.format;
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
    return new SoundFileReader(std::move(impl));
}

const std::string& SoundFileReader::GetPath() const { return impl_->path; }
AudioFormat SoundFileReader::GetAudioFormat() const { return impl_->format; }
int64_t SoundFileReader::GetDuration() const { return impl_->info.frames; }
zvcore::UTF16String SoundFileReader::GetAudioFormatDescription() const { return impl_->description; }
ReadInPlace SoundFileReader::CanReadInPlace() const { return impl_->inPlace ? ReadInPlace::kYes : ReadInPlace::kNo; }
const FileIdentity& SoundFileReader::GetFileIdentity() const { return impl_->identity; }

// The chunks of WAV and AIFF files are their metadata resources, the XMP packet among them.
bool SoundFileReader::DeliversXmp() const
{
    switch (impl_->info.format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
    case SF_FORMAT_AIFF: return true;
    default: return false;
    }
}

bool SoundFileReader::ReadFrames(int64_t start, int64_t count, float* destination) const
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
    SetReadError();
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

bool SoundFileReader::ReadFramesPlanar(int64_t start, int64_t count, float* const* planes) const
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
    SetReadError();
    return false;
}

namespace {

// A second, independent view of the reader's open file: its own position, reads through pread, so
// the decoder never disturbs the reader and reads the very file the reader checked. Small reads
// (a compressed frame at a time) come from a buffer of its own instead of one system call each.
struct SharedFileView {
    static constexpr int64_t kBufferBytes = 1 << 16;
    int fd;
    int64_t size;
    int64_t offset = 0;
    std::vector<char> buffer = std::vector<char>(size_t(kBufferBytes));
    int64_t bufferStart = 0;
    int64_t bufferLength = 0;

    static sf_count_t Length(void* self) { return static_cast<SharedFileView*>(self)->size; }
    static sf_count_t Seek(sf_count_t offset, int whence, void* self)
    {
        auto* v = static_cast<SharedFileView*>(self);
        int64_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? v->offset + offset : v->size + offset;
        if (target < 0)
            return -1;
        v->offset = target;
        return target;
    }
    // pread until count bytes or the end; the bytes read.
    int64_t ReadAt(char* out, int64_t count, int64_t at) const
    {
        int64_t done = 0;
        while (done < count) {
            ssize_t n = ::pread(fd, out + done, size_t(count - done), off_t(at + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        return done;
    }
    static sf_count_t Read(void* ptr, sf_count_t count, void* self)
    {
        auto* v = static_cast<SharedFileView*>(self);
        char* out = static_cast<char*>(ptr);
        sf_count_t done = 0;
        while (done < count) {
            const int64_t at = v->offset;
            if (at >= v->bufferStart && at < v->bufferStart + v->bufferLength) {
                const int64_t n = std::min<int64_t>(count - done, v->bufferStart + v->bufferLength - at);
                std::memcpy(out + done, v->buffer.data() + (at - v->bufferStart), size_t(n));
                done += n;
                v->offset += n;
                continue;
            }
            if (count - done >= kBufferBytes) { // large reads go straight through
                const int64_t n = v->ReadAt(out + done, count - done, at);
                done += n;
                v->offset += n;
                break;
            }
            v->bufferStart = at;
            v->bufferLength = v->ReadAt(v->buffer.data(), kBufferBytes, at);
            if (v->bufferLength <= 0)
                break;
        }
        return done;
    }
    static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t Tell(void* self) { return static_cast<SharedFileView*>(self)->offset; }
};

class SoundFileDecoder final : public MediaAudioDecoder {
public:
    SoundFileDecoder(int fd, int64_t size, std::function<bool()> unchanged)
        : view_{fd, size}, unchanged_(std::move(unchanged))
    {
        SF_VIRTUAL_IO io{&SharedFileView::Length, &SharedFileView::Seek, &SharedFileView::Read,
                         &SharedFileView::Write, &SharedFileView::Tell};
        file_ = sf_open_virtual(&io, SFM_READ, &info_, &view_);
    }
    ~SoundFileDecoder() override
    {
        if (file_)
            sf_close(file_);
    }
    bool IsOpen() const { return file_ != nullptr; }

    int64_t Decode(int64_t maxFrames, float* interleaved) override
    {
        if (!file_ || maxFrames <= 0)
            return maxFrames == 0 ? 0 : Fail("The file cannot be decoded.");
        sf_count_t n = sf_readf_float(file_, interleaved, maxFrames);
        if (n < 0 || sf_error(file_) != SF_ERR_NO_ERROR)
            return Fail(std::string("The file's audio is damaged: ") + sf_strerror(file_));
        if (!unchanged_())
            return Fail("The file was changed on disk while it was read.");
        return n;
    }
    zvcore::UTF16String GetErrorText() const override { return error_; }

private:
    int64_t Fail(const std::string& why)
    {
        error_ = zvcore::UTF8to16(why);
        return -1;
    }

    SharedFileView view_;
    std::function<bool()> unchanged_;
    SF_INFO info_{};
    SNDFILE* file_ = nullptr;
    zvcore::UTF16String error_;
};

} // namespace

std::unique_ptr<MediaAudioDecoder> SoundFileReader::CreateAudioDecoder(zvcore::UTF16String* errorText) const
{
    boost::intrusive_ptr<const SoundFileReader> self(this);
    auto decoder = std::make_unique<SoundFileDecoder>(impl_->fd, impl_->identity.size, [self] {
        std::lock_guard<std::mutex> lock(self->impl_->mutex);
        return self->impl_->Unchanged();
    });
    if (!decoder->IsOpen()) {
        if (errorText)
            *errorText = zvcore::UTF8to16("The file \"" + impl_->path + "\" cannot be opened again for decoding.");
        return nullptr;
    }
    return decoder;
}

} // namespace hbe
