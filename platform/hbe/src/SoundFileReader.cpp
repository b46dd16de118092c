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

#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Mp3BitRate.h"
#include "ReaderOpening.h"
#include "SoundFileSupport.h"
#include "zvmediatypes/SoundFileChunks.h"

namespace hbe {

namespace {

// A view of an open file for the sound-file library: its own position, reads through pread, so
// views never disturb one another and read the very file the reader checked. Small reads (a header
// field, a compressed frame at a time) come from a buffer of its own instead of one system call
// each.
struct SharedFileView {
    static constexpr int64_t kBufferBytes = 1 << 16;
    int fd;
    int64_t size;
    int64_t bufferBytes = kBufferBytes;
    int64_t offset = 0;
    std::vector<char> buffer = std::vector<char>(size_t(bufferBytes));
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
        // The view may end before the file does (a damaged tail cut off).
        count = std::max<sf_count_t>(0, std::min<sf_count_t>(count, v->size - v->offset));
        while (done < count) {
            const int64_t at = v->offset;
            if (at >= v->bufferStart && at < v->bufferStart + v->bufferLength) {
                const int64_t n = std::min<int64_t>(count - done, v->bufferStart + v->bufferLength - at);
                std::memcpy(out + done, v->buffer.data() + (at - v->bufferStart), size_t(n));
                done += n;
                v->offset += n;
                continue;
            }
            if (count - done >= v->bufferBytes) { // large reads go straight through
                const int64_t n = v->ReadAt(out + done, count - done, at);
                done += n;
                v->offset += n;
                break;
            }
            v->bufferStart = at;
            v->bufferLength = v->ReadAt(v->buffer.data(), v->bufferBytes, at);
            if (v->bufferLength <= 0)
                break;
        }
        return done;
    }
    static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t Tell(void* self) { return static_cast<SharedFileView*>(self)->offset; }

    static SNDFILE* Open(SharedFileView& view, SF_INFO& info)
    {
        SF_VIRTUAL_IO io{&SharedFileView::Length, &SharedFileView::Seek, &SharedFileView::Read,
                         &SharedFileView::Write, &SharedFileView::Tell};
        return sf_open_virtual(&io, SFM_READ, &info, &view);
    }
};

// Enough for the headers of most files in one read.
constexpr int64_t kReaderViewBufferBytes = 8192;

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
    /// The frames read straight from the file into the planes (raw formats with a known data
    /// offset); the rest is the caller's to silence.
    int64_t ReadRawPlanar(int64_t start, int64_t count, float* const* planes) const;
    std::unique_ptr<Impl> impl_;
};

struct SoundFileReader::Impl {
    std::string path;
    int fd = -1; // the file opened, kept so that reads never reach another file put at the path
    FileIdentity identity;
    mutable std::atomic<bool> changed{false};
    // The library reads through it, a header's small fields from one buffer.
    std::unique_ptr<SharedFileView> view;
    // The bytes the library reads: the file, or less where a damaged chunk after the sound data
    // was cut off.
    int64_t usableSize = 0;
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
    // Where the raw samples begin in the file, so that planar reads go straight to the file with
    // pread, on any number of threads at once; -1: through the library, one read at a time. Found
    // at the first planar read (DataOffset): a reader opened only for its format never needs it.
    mutable int64_t dataOffset = -1;
    mutable std::once_flag dataOffsetFound;

    int64_t DataOffset() const;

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

namespace {

// The file offset of the first frame's raw bytes: where the library's descriptor stands once it is
// at frame 0. Trusted only when the bytes read there plainly are those the library reads; -1
// otherwise. Leaves the library at frame 0.
int64_t FindDataOffset(const SoundFileReader::Impl& impl)
{
    if (sf_seek(impl.file, 0, SEEK_SET) != 0)
        return -1;
    const int64_t at = impl.view->offset;
    unsigned char viaLibrary[64] = {}, plain[64] = {};
    const int64_t frameBytes = int64_t(impl.rawBytes) * impl.info.channels;
    const int64_t probe = std::min<int64_t>(impl.info.frames, int64_t(sizeof plain) / frameBytes) * frameBytes;
    const bool same = at >= 0 && sf_read_raw(impl.file, viaLibrary, probe) == probe &&
                      ::pread(impl.fd, plain, size_t(probe), at) == ssize_t(probe) &&
                      std::memcmp(viaLibrary, plain, size_t(probe)) == 0;
    impl.position = sf_seek(impl.file, 0, SEEK_SET) == 0 ? 0 : -1;
    return same ? int64_t(at) : -1;
}

} // namespace

int64_t SoundFileReader::Impl::DataOffset() const
{
    std::call_once(dataOffsetFound, [this] {
        if (!rawBytes)
            return;
        // The search moves the library: the one-at-a-time reads hold the mutex too.
        std::lock_guard<std::mutex> lock(mutex);
        dataOffset = FindDataOffset(*this);
    });
    return dataOffset;
}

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
    struct stat st {};
    impl->fd = OpenRegularFile(path, st, outcome);
    if (impl->fd < 0)
        return nullptr;
    char magic[4] = {};
    if (::pread(impl->fd, magic, sizeof magic, 0) == ssize_t(sizeof magic) && std::memcmp(magic, "OggS", 4) == 0) {
        const int fd = impl->fd;
        impl->fd = -1;
        return OpenContainerReader(fd, st, path, outcome);
    }
    impl->identity = IdentityOf(st);
    // The library loops for ever over some chunks that run past the file: none reaches it.
    const zvmediatypes::SoundFileChunkCheck chunks = zvmediatypes::CheckSoundFileChunks(impl->fd, uint64_t(st.st_size));
    if (!chunks.usable)
        return fail("The file \"" + path + "\" is damaged: " + chunks.why + ".");
    impl->usableSize = int64_t(chunks.usableSize);
    impl->view = std::make_unique<SharedFileView>(SharedFileView{impl->fd, impl->usableSize, kReaderViewBufferBytes});
    impl->file = SharedFileView::Open(*impl->view, impl->info);
    if (!impl->file)
        return fail("The file \"" + path + "\" cannot be read as audio: " + sf_strerror(nullptr),
                    sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT ? OpenFailure::kNotRecognized : OpenFailure::kDamaged);
    outcome.soundFileFormat = impl->info.format;
    const SF_INFO& info = impl->info;
    if (info.samplerate <= 0)
        return fail("The file \"" + path + "\" is damaged: its header gives a sample rate of 0.");
    if (info.channels <= 0 || info.channels > kMaxFileChannels || info.frames < 0)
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
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG && (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_MPEG_LAYER_III) {
        detail::Mp3BitRate rate;
        if (detail::ReadMp3BitRate(impl->fd, impl->identity.size, rate)) {
            outcome.bitRate = rate.bitsPerSecond;
            outcome.variableBitRate = rate.variable;
        }
    }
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

// Bytes of headroom after the raw samples: the decoders below load whole words, and the last
// sample's word reaches past it.
constexpr size_t kRawPadding = 16;
// Raw bytes read at a time by ReadRawPlanar: small enough to stay in the processor's cache.
constexpr int64_t kRawPieceBytes = int64_t(96) << 10;

template <int Bytes, bool Swap>
inline float Decode(const unsigned char* p)
{
    if constexpr (Swap) {
        if constexpr (Bytes == 2) {
            return float(int16_t(uint16_t(p[0] << 8 | p[1]))) * (1.0f / 32768.0f);
        } else if constexpr (Bytes == 3) {
            const uint32_t v = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8;
            return float(int32_t(v)) * (1.0f / 2147483648.0f);
        } else {
            const uint32_t v = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
            float f;
            std::memcpy(&f, &v, 4);
            return f;
        }
    } else {
        // The machine's own byte order: whole loads, which the compiler turns into vector code.
        if constexpr (Bytes == 2) {
            int16_t v;
            std::memcpy(&v, p, 2);
            return float(v) * (1.0f / 32768.0f);
        } else if constexpr (Bytes == 3) {
            uint32_t v; // the sample's three bytes and the next one, which the shift drops
            std::memcpy(&v, p, 4);
            return float(int32_t(v << 8)) * (1.0f / 2147483648.0f);
        } else {
            float f;
            std::memcpy(&f, p, 4);
            return f;
        }
    }
}

template <int Bytes, bool Swap>
void DecodePlanar(const unsigned char* in, int64_t frames, int channels, float* const* planes)
{
    if (channels == 1) {
        float* m = planes[0];
        for (int64_t i = 0; i < frames; ++i, in += Bytes)
            m[i] = Decode<Bytes, Swap>(in);
        return;
    }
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

#if defined(__x86_64__)
// 24-bit little-endian samples four at a time: one byte shuffle puts each sample's three bytes at
// the top of a 32-bit lane. Reads 16 bytes for every 12 it decodes (kRawPadding covers the end).
__attribute__((target("ssse3"))) __m128 Decode24x4(const unsigned char* p)
{
    const __m128i order = _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_mul_ps(_mm_cvtepi32_ps(_mm_shuffle_epi8(bytes, order)), _mm_set1_ps(1.0f / 2147483648.0f));
}

__attribute__((target("ssse3"))) void Decode24Vector(const unsigned char* in, int64_t frames, int channels,
                                                     float* const* planes)
{
    int64_t i = 0;
    if (channels == 1) {
        for (; i + 4 <= frames; i += 4, in += 12)
            _mm_storeu_ps(planes[0] + i, Decode24x4(in));
    } else {
        float* l = planes[0];
        float* r = planes[1];
        for (; i + 4 <= frames; i += 4, in += 24) {
            const __m128 a = Decode24x4(in);      // l0 r0 l1 r1
            const __m128 b = Decode24x4(in + 12); // l2 r2 l3 r3
            _mm_storeu_ps(l + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
            _mm_storeu_ps(r + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        }
    }
    float* rest[2] = {planes[0] + i, channels == 2 ? planes[1] + i : nullptr};
    DecodePlanar<3, false>(in, frames - i, channels, rest);
}

// Stereo 16-bit and float frames four at a time with the instructions every x86-64 has: the
// compiler's own code for these loops leaves much of the speed unused.
void DecodeStereo16Vector(const unsigned char* in, int64_t frames, float* l, float* r)
{
    const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
    int64_t i = 0;
    for (; i + 4 <= frames; i += 4, in += 16) {
        const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)); // l0 r0 l1 r1 ...
        const __m128i left = _mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16);
        const __m128i right = _mm_srai_epi32(pairs, 16);
        _mm_storeu_ps(l + i, _mm_mul_ps(_mm_cvtepi32_ps(left), scale));
        _mm_storeu_ps(r + i, _mm_mul_ps(_mm_cvtepi32_ps(right), scale));
    }
    float* rest[2] = {l + i, r + i};
    DecodePlanar<2, false>(in, frames - i, 2, rest);
}

void DecodeStereoFloatVector(const unsigned char* in, int64_t frames, float* l, float* r)
{
    int64_t i = 0;
    for (; i + 4 <= frames; i += 4, in += 32) {
        const __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(in));      // l0 r0 l1 r1
        const __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(in + 16)); // l2 r2 l3 r3
        _mm_storeu_ps(l + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(r + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    float* rest[2] = {l + i, r + i};
    DecodePlanar<4, false>(in, frames - i, 2, rest);
}

bool HasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

void Decode(int bytes, bool swap, const unsigned char* in, int64_t frames, int channels, float* const* planes)
{
    switch (bytes * 2 + (swap ? 1 : 0)) {
    case 4:
#if defined(__x86_64__)
        if (channels == 2) {
            DecodeStereo16Vector(in, frames, planes[0], planes[1]);
            break;
        }
#endif
        DecodePlanar<2, false>(in, frames, channels, planes);
        break;
    case 5: DecodePlanar<2, true>(in, frames, channels, planes); break;
    case 6:
#if defined(__x86_64__)
        if (channels <= 2 && HasSsse3()) {
            Decode24Vector(in, frames, channels, planes);
            break;
        }
#endif
        DecodePlanar<3, false>(in, frames, channels, planes);
        break;
    case 7: DecodePlanar<3, true>(in, frames, channels, planes); break;
    case 8:
#if defined(__x86_64__)
        if (channels == 2) {
            DecodeStereoFloatVector(in, frames, planes[0], planes[1]);
            break;
        }
#endif
        DecodePlanar<4, false>(in, frames, channels, planes);
        break;
    default: DecodePlanar<4, true>(in, frames, channels, planes); break;
    }
}

} // namespace

// Straight from the file, a piece at a time: each piece is decoded while it is still in the
// processor's cache, and readers on other threads are never waited for.
int64_t SoundFileReader::ReadRawPlanar(int64_t start, int64_t count, float* const* planes) const
{
    const int channels = impl_->info.channels;
    const int64_t frameBytes = int64_t(impl_->rawBytes) * channels;
    if (start < 0 || start > impl_->info.frames || !impl_->Unchanged())
        return 0;
    const int64_t wanted = std::min(count, impl_->info.frames - start);
    const int64_t pieceFrames = std::max<int64_t>(1, kRawPieceBytes / frameBytes);
    tRawBuffer.resize(size_t(pieceFrames * frameBytes) + kRawPadding);
    std::vector<float*> at(planes, planes + channels);
    int64_t done = 0;
    while (done < wanted) {
        const int64_t frames = std::min(pieceFrames, wanted - done);
        const int64_t bytes = frames * frameBytes;
        int64_t got = 0;
        while (got < bytes) {
            const ssize_t n = ::pread(impl_->fd, tRawBuffer.data() + got, size_t(bytes - got),
                                      off_t(impl_->dataOffset + (start + done) * frameBytes + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        const int64_t whole = got / frameBytes;
        Decode(impl_->rawBytes, impl_->rawSwap, tRawBuffer.data(), whole, channels, at.data());
        for (auto& p : at)
            p += whole;
        done += whole;
        if (whole < frames)
            break;
    }
    // A rewrite during the read leaves a mix of two files: none of it counts.
    return impl_->Unchanged() ? done : 0;
}

bool SoundFileReader::ReadFramesPlanar(int64_t start, int64_t count, float* const* planes) const
{
    const int channels = impl_->info.channels;
    if (count <= 0)
        return count == 0;
    int64_t done = 0;
    if (impl_->rawBytes && impl_->DataOffset() >= 0) {
        done = ReadRawPlanar(start, count, planes);
    } else if (impl_->rawBytes) {
        const int64_t frameBytes = int64_t(impl_->rawBytes) * channels;
        tRawBuffer.resize(size_t(count * frameBytes) + kRawPadding);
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

class SoundFileDecoder final : public MediaAudioDecoder {
public:
    SoundFileDecoder(int fd, int64_t size, std::function<bool()> unchanged)
        : view_{fd, size}, unchanged_(std::move(unchanged))
    {
        file_ = SharedFileView::Open(view_, info_);
    }
    ~SoundFileDecoder() override
    {
        if (file_)
            sf_close(file_);
    }
    bool IsOpen() const { return file_ != nullptr; }

    int64_t Decode(int64_t maxFrames, float* interleaved) override
    {
        if (failed_)
            return -1;
        if (!file_ || maxFrames <= 0)
            return maxFrames == 0 ? 0 : Fail("The file cannot be decoded.");
        sf_count_t n = sf_readf_float(file_, interleaved, maxFrames);
        if (!unchanged_())
            return Fail("The file was changed on disk while it was read.");
        if (n < 0 || sf_error(file_) != SF_ERR_NO_ERROR) {
            // The frames decoded before the damage are the file's: they go out now, the failure
            // with the next call.
            Fail(std::string("The file's audio is damaged: ") + sf_strerror(file_));
            return n > 0 ? n : -1;
        }
        decoded_ += n;
        // A FLAC header counts its frames exactly: a file cut between two of its frames ends early
        // without a decoding error.
        if (n == 0 && (info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC && decoded_ < info_.frames)
            return Fail("The file is cut short: it ends after " + std::to_string(decoded_) + " of the " +
                        std::to_string(info_.frames) + " sample frames its header announces.");
        return n;
    }
    zvcore::UTF16String GetErrorText() const override { return error_; }

private:
    int64_t Fail(const std::string& why)
    {
        error_ = zvcore::UTF8to16(why);
        failed_ = true;
        return -1;
    }

    SharedFileView view_;
    std::function<bool()> unchanged_;
    SF_INFO info_{};
    SNDFILE* file_ = nullptr;
    zvcore::UTF16String error_;
    bool failed_ = false;
    int64_t decoded_ = 0;
};

} // namespace

std::unique_ptr<MediaAudioDecoder> SoundFileReader::CreateAudioDecoder(zvcore::UTF16String* errorText) const
{
    boost::intrusive_ptr<const SoundFileReader> self(this);
    auto decoder = std::make_unique<SoundFileDecoder>(impl_->fd, impl_->usableSize, [self] {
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
