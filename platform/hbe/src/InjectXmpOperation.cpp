#include "hbe/InjectXmpOperation.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hbe/AsyncOperationError.h"
#include "hbe/AsyncOperationException.h"
#include "hbe/XmpMetadata.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/filesupport/SafeSave.h"

namespace hbe {

namespace {

[[noreturn]] void Fail(const std::string& why)
{
    throw AsyncOperationException(AsyncOperationError(1, zvcore::UTF8to16(why)));
}

struct SoundFile {
    SNDFILE* file = nullptr;
    ~SoundFile()
    {
        if (file)
            sf_close(file);
    }
};

void CopyText(char* to, size_t size, const zvcore::UTF16String& text)
{
    const std::string utf8 = zvcore::UTF16to8(text);
    std::memset(to, 0, size);
    std::memcpy(to, utf8.data(), std::min(size, utf8.size()));
}


uint32_t ReadU32(const unsigned char* b) { return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24; }
void PutU32(unsigned char* b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[i] = uint8_t(v >> (8 * i));
}

/// Copies the WAV file `from` to `to` with its float format chunk in the one layout every WAV of
/// the program has: the sound-file library writes it without the size of its extension, which
/// readers expect of every non-PCM format. Every other chunk is copied as it is. False when a
/// read or write fails or the file is not laid out as a WAV file.
bool CopyWithWholeFormatChunk(const std::string& from, const std::string& to)
{
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in)
        return false;
    std::FILE* out = std::fopen(to.c_str(), "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    bool ok = true;
    uint64_t written = 4; // "WAVE"
    unsigned char riff[12];
    ok = std::fread(riff, 1, 12, in) == 12 && std::memcmp(riff, "RIFF", 4) == 0 && std::memcmp(riff + 8, "WAVE", 4) == 0 &&
         std::fwrite(riff, 1, 12, out) == 12;
    std::vector<unsigned char> buffer(size_t(1) << 16);
    unsigned char head[8];
    while (ok && std::fread(head, 1, 8, in) == 8) {
        uint64_t size = ReadU32(head + 4);
        const uint64_t padded = size + (size & 1);
        if (std::memcmp(head, "fmt ", 4) == 0 && size == 16) {
            unsigned char fmt[18] = {};
            ok = std::fread(fmt, 1, 16, in) == 16;
            const bool isFloat = ok && (fmt[0] | fmt[1] << 8) == 3;
            PutU32(head + 4, isFloat ? 18 : 16);
            ok = ok && std::fwrite(head, 1, 8, out) == 8 && std::fwrite(fmt, 1, isFloat ? 18 : 16, out) == (isFloat ? 18u : 16u);
            written += 8 + (isFloat ? 18 : 16);
            continue;
        }
        ok = std::fwrite(head, 1, 8, out) == 8;
        written += 8 + padded;
        for (uint64_t left = padded; ok && left > 0;) {
            const size_t n = size_t(std::min<uint64_t>(left, buffer.size()));
            ok = std::fread(buffer.data(), 1, n, in) == n && std::fwrite(buffer.data(), 1, n, out) == n;
            left -= n;
        }
    }
    ok = ok && !std::ferror(in) && written <= 0xFFFFFFFFull;
    if (ok) {
        PutU32(riff + 4, uint32_t(written));
        ok = std::fseek(out, 4, SEEK_SET) == 0 && std::fwrite(riff + 4, 1, 4, out) == 4;
    }
    ok = std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    std::fclose(in);
    return ok;
}


bool ReadAll(int fd, unsigned char* to, size_t size, uint64_t at)
{
    while (size > 0) {
        const ssize_t got = ::pread(fd, to, size, off_t(at));
        if (got <= 0)
            return false;
        to += got, size -= size_t(got), at += uint64_t(got);
    }
    return true;
}

bool WriteAll(int fd, const unsigned char* from, size_t size, uint64_t at)
{
    while (size > 0) {
        const ssize_t put = ::pwrite(fd, from, size, off_t(at));
        if (put <= 0)
            return false;
        from += put, size -= size_t(put), at += uint64_t(put);
    }
    return true;
}

struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

/// Where the chunks a metadata write touches lie in a WAV file; offsets are those of the chunk
/// headers.
struct WavLayout {
    uint64_t fileSize = 0;
    uint64_t xmp = 0, xmpSize = 0;
    uint64_t bext = 0, bextSize = 0;
    bool xmpLast = false;
};

/// The size the broadcast-wave chunk takes without coding history.
constexpr uint64_t kBextFixedSize = 602;

/// The layout of the WAV file open as `fd`, when it is plainly laid out: the RIFF size matches the
/// file, every chunk lies within it, one format chunk in the layout the program writes, one data
/// chunk, one broadcast-wave chunk and one XMP chunk. False for anything else: such a file is
/// rewritten whole instead.
bool ReadWavLayout(int fd, WavLayout& layout)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 12)
        return false;
    layout.fileSize = uint64_t(st.st_size);
    unsigned char riff[12];
    if (!ReadAll(fd, riff, 12, 0) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    const uint64_t end = uint64_t(ReadU32(riff + 4)) + 8;
    if (end != layout.fileSize)
        return false;
    bool fmt = false, data = false, bext = false, xmp = false;
    uint64_t at = 12;
    while (at < end) {
        unsigned char head[16];
        if (end - at < 8 || !ReadAll(fd, head, 8, at))
            return false;
        const uint64_t size = ReadU32(head + 4);
        const uint64_t next = at + 8 + size + (size & 1);
        if (next > end)
            return false;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            // A float format chunk without the size of its extension is rewritten whole.
            if (fmt || size < 16 || !ReadAll(fd, head + 8, 2, at + 8) || ((head[8] | head[9] << 8) == 3 && size == 16))
                return false;
            fmt = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (data)
                return false;
            data = true;
        } else if (std::memcmp(head, "bext", 4) == 0) {
            if (bext)
                return false;
            bext = true, layout.bext = at, layout.bextSize = size;
        } else if (std::memcmp(head, "_PMX", 4) == 0) {
            if (xmp)
                return false;
            xmp = true, layout.xmp = at, layout.xmpSize = size;
        }
        layout.xmpLast = xmp && layout.xmp == at;
        at = next;
    }
    return fmt && data && bext && xmp && layout.bextSize >= kBextFixedSize;
}

/// The fixed part of the broadcast-wave chunk as every rewrite of the file writes it: what the
/// packet says of it, version 1, all else empty.
std::vector<unsigned char> BextBody(const XmpMetadata& xmp)
{
    std::vector<unsigned char> body(kBextFixedSize, 0);
    zvcore::UTF16String date, time;
    if (xmp.GetBwfCreationDate(date, time)) {
        CopyText(reinterpret_cast<char*>(body.data()) + 320, 10, date);
        CopyText(reinterpret_cast<char*>(body.data()) + 330, 8, time);
    }
    int64_t reference = 0;
    if (xmp.GetBwfTimeOffset(reference) && reference > 0) {
        PutU32(body.data() + 338, uint32_t(uint64_t(reference) & 0xffffffffu));
        PutU32(body.data() + 342, uint32_t(uint64_t(reference) >> 32));
    }
    body[346] = 1; // version
    return body;
}

enum class InPlace { Written, NotPossible, Failed };

/// Writes `packet` and the broadcast-wave fields into the file's own chunks when they can hold
/// them: the XMP chunk is at least as large as the packet (the rest is zeroed), or it is the last
/// chunk and grows at the end of the file. Nothing else of the file is touched.
///
/// The order keeps the file readable at every step: the chunk sizes describe the old layout until
/// the new bytes are on disk, and grow only then, the chunk's own size before the file's. A failure
/// can leave a torn packet, never the audio or the chunk list damaged. NotPossible when the file is
/// not laid out for it (nothing was written).
InPlace WriteInPlace(const std::string& path, const XmpMetadata& xmp, const std::string& packet, const struct stat& read,
                     int& error)
{
    if (packet.empty() || packet.size() > 0xFFFFFFF0u)
        return InPlace::NotPossible;
    Descriptor file;
    file.fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || st.st_dev != read.st_dev || st.st_ino != read.st_ino)
        return InPlace::NotPossible;
    WavLayout layout;
    if (!ReadWavLayout(file.fd, layout))
        return InPlace::NotPossible;
    const uint64_t size = packet.size();
    const bool fits = size <= layout.xmpSize;
    if (!fits && !layout.xmpLast)
        return InPlace::NotPossible;
    const uint64_t newSize = fits ? layout.xmpSize : size;
    const uint64_t newEnd = layout.xmp + 8 + newSize + (newSize & 1);
    if (newEnd - 8 > 0xFFFFFFFFull)
        return InPlace::NotPossible;

    // A failure before the sizes grew takes the new bytes past the old end away again.
    bool grown = false;
    const auto failed = [&] {
        error = errno;
        if (!grown && newEnd > layout.fileSize && ::ftruncate(file.fd, off_t(layout.fileSize)) == 0)
            ::fsync(file.fd);
        return InPlace::Failed;
    };
    std::vector<unsigned char> body(size_t(newSize + (newSize & 1)), 0);
    std::memcpy(body.data(), packet.data(), packet.size());
    const std::vector<unsigned char> bext = BextBody(xmp);
    std::vector<unsigned char> bextRest(size_t(layout.bextSize - kBextFixedSize), 0);
    if (!WriteAll(file.fd, body.data(), body.size(), layout.xmp + 8) ||
        !WriteAll(file.fd, bext.data(), bext.size(), layout.bext + 8) ||
        !WriteAll(file.fd, bextRest.data(), bextRest.size(), layout.bext + 8 + kBextFixedSize) ||
        ::fdatasync(file.fd) != 0)
        return failed();
    if (newSize != layout.xmpSize) {
        unsigned char four[4];
        PutU32(four, uint32_t(newSize));
        if (!WriteAll(file.fd, four, 4, layout.xmp + 4))
            return failed();
        grown = true;
        PutU32(four, uint32_t(newEnd - 8));
        if (::fdatasync(file.fd) != 0 || !WriteAll(file.fd, four, 4, 4))
            return failed();
    }
    if (::fsync(file.fd) != 0)
        return failed();
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0) {
        error = errno;
        return InPlace::Failed;
    }
    return InPlace::Written;
}

} // namespace

InjectXmpOperation::InjectXmpOperation(const zvcore::UTF16String& progressDescription,
                                       const zvcore::UTF16String& generalDescription, const zvcore::UTF16String& path,
                                       const boost::intrusive_ptr<XmpMetadata>& xmp, const zvcore::utility::Guid& handler)
    : AsyncOperation(progressDescription, generalDescription), path_(path), xmp_(xmp ? xmp->Clone() : nullptr),
      handler_(handler)
{
}

InjectXmpOperation::~InjectXmpOperation() = default;

void InjectXmpOperation::Process()
{
    if (handler_.IsNil())
        Fail("the file's kind takes no XMP");
    if (!xmp_)
        Fail("there is no metadata to write");
    const std::string path = zvcore::UTF16to8(path_);

    // Only a regular file is opened, through the descriptor that was checked.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        Fail(path + " cannot be opened");
    SF_INFO info{};
    SoundFile in;
    in.file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (!in.file)
        Fail(path + " is not an audio file that can be read");
    if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV)
        Fail(path + " is not a WAV file");

    // When only the metadata chunks change and the file has room for them, they are written into
    // the file itself: the audio is not copied.
    std::string packet;
    xmp_->GetPayload(packet);
    struct stat opened {};
    std::string inPlaceError;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
        int error = 0;
        const InPlace result = WriteInPlace(path, *xmp_, packet, opened, error);
        if (result == InPlace::Written) {
            SetProgress(100.f);
            return;
        }
        // A file that could not take the write in place is rewritten whole; should that fail too,
        // the first cause is named.
        if (result == InPlace::Failed)
            inPlaceError = std::string("; writing it in place failed first: ") + std::strerror(error);
    }

    // Written beside the file through the safe save, under the one name pattern every sweep of
    // killed saves knows; the old file stays whole until the rewritten one replaces it.
    const zvcore::filesupport::File target(path_);
    zvcore::filesupport::SafeSave save(target);
    std::string temporary;
    try {
        temporary = save.GetTempFile().NativePath();
    } catch (const zvcore::filesupport::file_exception& e) {
        Fail(e.what() + inPlaceError);
    }
    SF_INFO outInfo = info;
    SoundFile out;
    out.file = sf_open(temporary.c_str(), SFM_WRITE, &outInfo);
    if (!out.file)
        Fail(temporary + " cannot be written" + inPlaceError);
    const auto discard = [&](const std::string& why) {
        sf_close(out.file);
        out.file = nullptr;
        Fail(why + inPlaceError);
    };

    // The broadcast-wave chunk carries what the packet says of it.
    SF_BROADCAST_INFO bext{};
    zvcore::UTF16String date, time;
    if (xmp_->GetBwfCreationDate(date, time)) {
        CopyText(bext.origination_date, sizeof bext.origination_date, date);
        CopyText(bext.origination_time, sizeof bext.origination_time, time);
    }
    int64_t reference = 0;
    if (xmp_->GetBwfTimeOffset(reference) && reference > 0) {
        bext.time_reference_low = uint32_t(uint64_t(reference) & 0xffffffffu);
        bext.time_reference_high = uint32_t(uint64_t(reference) >> 32);
    }
    bext.version = 1;
    if (sf_command(out.file, SFC_SET_BROADCAST_INFO, &bext, sizeof bext) != SF_TRUE)
        discard("the broadcast-wave chunk cannot be written");

    SF_CHUNK_INFO chunk{};
    std::memcpy(chunk.id, "_PMX", 4);
    chunk.id_size = 4;
    chunk.datalen = unsigned(packet.size());
    chunk.data = packet.data();
    if (!packet.empty() && sf_set_chunk(out.file, &chunk) != SF_ERR_NO_ERROR)
        discard("the XMP chunk cannot be written");

    // Integers carry 16 and 24-bit samples unchanged; floats carry float files unchanged.
    const bool isFloat = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT ||
                         (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_DOUBLE;
    constexpr sf_count_t kFrames = 16384;
    std::vector<int> ints;
    std::vector<float> floats;
    (isFloat ? floats.resize(size_t(kFrames * info.channels)) : ints.resize(size_t(kFrames * info.channels)));
    for (sf_count_t done = 0; done < info.frames;) {
        if (IsCancelRequested())
            discard("cancelled");
        const sf_count_t got = isFloat ? sf_readf_float(in.file, floats.data(), kFrames)
                                       : sf_readf_int(in.file, ints.data(), kFrames);
        if (got <= 0)
            break;
        const sf_count_t put = isFloat ? sf_writef_float(out.file, floats.data(), got)
                                       : sf_writef_int(out.file, ints.data(), got);
        if (put != got)
            discard("the audio cannot be written again");
        done += got;
        SetProgress(float(100.0 * double(done) / double(info.frames)));
    }
    sf_write_sync(out.file);
    if (sf_close(out.file) != 0) {
        out.file = nullptr;
        Fail("the rewritten file cannot be finished" + inPlaceError);
    }
    out.file = nullptr;
    // A float file takes its whole format chunk on a second copy, a save of its own; the first
    // one's file goes when it ends.
    zvcore::filesupport::SafeSave whole(target);
    zvcore::filesupport::SafeSave* finished = &save;
    if ((info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT) {
        try {
            if (!CopyWithWholeFormatChunk(temporary, whole.GetTempFile().NativePath()))
                Fail("the rewritten file cannot be finished" + inPlaceError);
        } catch (const zvcore::filesupport::file_exception& e) {
            Fail(e.what() + inPlaceError);
        }
        save.Abandon();
        finished = &whole;
    }
    try {
        finished->Commit();
    } catch (const zvcore::filesupport::file_exception& e) {
        Fail(path + " cannot be replaced: " + e.what() + inPlaceError);
    }
}

} // namespace hbe
