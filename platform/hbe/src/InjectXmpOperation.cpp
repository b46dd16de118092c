#include "hbe/InjectXmpOperation.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "chunks/BroadcastWaveChunk.h"
#include "hbe/AsyncOperationError.h"
#include "hbe/AsyncOperationException.h"
#include "hbe/XmpMetadata.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/filesupport/SafeSave.h"
#include "zvmediatypes/SoundFileChunks.h"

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
constexpr uint64_t kBextFixedSize = chunks::kBextFixedSize;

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
    const std::string bytes = chunks::BroadcastWaveChunkOf(xmp);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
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

/// Tells how far a copy got (bytes of the source done, of all); false asks it to stop.
using CopyProgress = std::function<bool(uint64_t, uint64_t)>;

/// One chunk of the source as the copy takes it: where its header lies, the size it is copied
/// with, and whether its pad byte lies within the file.
struct SourceChunk {
    char id[4];
    uint64_t at = 0;
    uint64_t size = 0;
    bool padInFile = true;
};

/// The chunk list of the RIFF WAVE file open as `fd`, checked against the file: the list ends at
/// the RIFF size, or at the end of the file when that size lies past it (a file cut short) or is
/// too small to be one; bytes too few for a chunk header at the end are left out. A chunk that runs
/// past the end fails, except the audio of a file cut short, which keeps its whole frames.
bool ReadChunkList(int fd, uint64_t fileSize, std::vector<SourceChunk>& chunks, uint64_t& end, std::string& why)
{
    unsigned char riff[12];
    if (fileSize < 12 || !ReadAll(fd, riff, 12, 0) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0) {
        why = "it is not laid out as a WAV file";
        return false;
    }
    const uint64_t riffEnd = uint64_t(ReadU32(riff + 4)) + 8;
    end = riffEnd >= 12 && riffEnd <= fileSize ? riffEnd : fileSize;
    uint64_t blockAlign = 1;
    for (uint64_t at = 12; end - at >= 8;) {
        unsigned char head[8];
        if (!ReadAll(fd, head, 8, at)) {
            why = "its chunk list cannot be read";
            return false;
        }
        SourceChunk chunk;
        std::memcpy(chunk.id, head, 4);
        chunk.at = at;
        chunk.size = ReadU32(head + 4);
        const uint64_t room = end - at - 8;
        if (chunk.size > room) {
            if (std::memcmp(head, "data", 4) != 0) {
                why = "its chunk \"" + std::string(chunk.id, 4) + "\" at byte " + std::to_string(at) +
                      " runs past the end of the file";
                return false;
            }
            chunk.size = room - room % blockAlign;
        }
        if (std::memcmp(head, "fmt ", 4) == 0 && chunk.size >= 14) {
            unsigned char align[2];
            if (!ReadAll(fd, align, 2, at + 8 + 12)) {
                why = "its format chunk cannot be read";
                return false;
            }
            blockAlign = std::max<uint64_t>(1, uint64_t(align[0] | align[1] << 8));
        }
        chunk.padInFile = (chunk.size & 1) == 0 || chunk.size < room;
        chunks.push_back(chunk);
        at += 8 + chunk.size + (chunk.size & 1);
        if (at > end)
            break;
    }
    return true;
}

/// Writes the WAV file open as `fd` to `out` chunk by chunk, in its order: every chunk byte for
/// byte with its pad byte (a pad byte missing at the end of the file is written as 0), except
/// - the first broadcast-wave and XMP chunks, which take the new bodies (an empty packet drops the
///   XMP chunk); later ones are dropped, since they would contradict them;
/// - a float format chunk without the size of its extension, which gets it (readers expect it of
///   every non-PCM format).
/// A file without a broadcast-wave chunk gets one before its audio; one without an XMP chunk gets
/// it last, where a later write can grow it in place. False, with why, when the file's chunk list
/// does not hold, a read or write fails, the result would pass the 4 GB a WAV file can hold, or
/// `progress` asks to stop.
bool CopyChunks(int fd, uint64_t fileSize, std::FILE* out, const std::vector<unsigned char>& bext,
                const std::string& packet, const CopyProgress& progress, std::string& why)
{
    std::vector<SourceChunk> chunks;
    uint64_t end = 0;
    if (!ReadChunkList(fd, fileSize, chunks, end, why))
        return false;
    const auto is = [](const SourceChunk& chunk, const char* id) { return std::memcmp(chunk.id, id, 4) == 0; };
    bool hasBext = false, hasXmp = false;
    for (const SourceChunk& chunk : chunks)
        hasBext = hasBext || is(chunk, "bext"), hasXmp = hasXmp || is(chunk, "_PMX");

    uint64_t written = 0;
    const auto put = [&](const void* bytes, size_t size) {
        if (size > 0 && std::fwrite(bytes, 1, size, out) != size) {
            why = std::string("the copy cannot be written: ") + std::strerror(errno);
            return false;
        }
        written += size;
        return true;
    };
    const auto putChunk = [&](const char* id, const void* body, size_t size) {
        unsigned char head[8];
        std::memcpy(head, id, 4);
        PutU32(head + 4, uint32_t(size));
        const unsigned char pad = 0;
        return put(head, 8) && put(body, size) && ((size & 1) == 0 || put(&pad, 1));
    };
    std::vector<unsigned char> buffer(size_t(1) << 16);
    uint64_t done = 0;
    const auto copy = [&](uint64_t from, uint64_t size) {
        while (size > 0) {
            const size_t n = size_t(std::min<uint64_t>(size, buffer.size()));
            if (!ReadAll(fd, buffer.data(), n, from)) {
                why = "the file cannot be read at byte " + std::to_string(from);
                return false;
            }
            if (!put(buffer.data(), n))
                return false;
            from += n, size -= n, done += n;
            if (progress && !progress(done, end)) {
                why = "cancelled";
                return false;
            }
        }
        return true;
    };

    const unsigned char header[12] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    if (!put(header, 12))
        return false;
    bool bextWritten = false, xmpWritten = false, fmtSeen = false;
    const auto putBext = [&] {
        bextWritten = true;
        return putChunk("bext", bext.data(), bext.size());
    };
    for (const SourceChunk& chunk : chunks) {
        if (is(chunk, "bext") || is(chunk, "_PMX")) {
            const bool isBext = is(chunk, "bext");
            bool& replaced = isBext ? bextWritten : xmpWritten;
            if (!replaced) {
                replaced = true;
                if (isBext ? !putBext() : !packet.empty() && !putChunk("_PMX", packet.data(), packet.size()))
                    return false;
            }
            continue;
        }
        if (is(chunk, "data") && !hasBext && !bextWritten && !putBext())
            return false;
        if (is(chunk, "fmt ") && !fmtSeen && chunk.size == 16) {
            fmtSeen = true;
            unsigned char fmt[18] = {};
            if (!ReadAll(fd, fmt, 16, chunk.at + 8)) {
                why = "its format chunk cannot be read";
                return false;
            }
            const bool isFloat = (fmt[0] | fmt[1] << 8) == 3;
            if (!putChunk("fmt ", fmt, isFloat ? 18 : 16))
                return false;
            continue;
        }
        fmtSeen = fmtSeen || is(chunk, "fmt ");
        unsigned char head[8];
        std::memcpy(head, chunk.id, 4);
        PutU32(head + 4, uint32_t(chunk.size));
        const unsigned char pad = 0;
        if (!put(head, 8) || !copy(chunk.at + 8, chunk.size + (chunk.padInFile ? chunk.size & 1 : 0)) ||
            (!chunk.padInFile && !put(&pad, 1)))
            return false;
    }
    if (!bextWritten && !putBext())
        return false;
    if (!hasXmp && !packet.empty() && !putChunk("_PMX", packet.data(), packet.size()))
        return false;
    if (written - 8 > 0xFFFFFFFFull) {
        why = "the file would pass the 4 GB a WAV file can hold";
        return false;
    }
    unsigned char size[4];
    PutU32(size, uint32_t(written - 8));
    if (std::fseek(out, 4, SEEK_SET) != 0 || std::fwrite(size, 1, 4, out) != 4) {
        why = std::string("the copy cannot be written: ") + std::strerror(errno);
        return false;
    }
    return true;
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
    struct stat checked {};
    if (::fstat(fd, &checked) != 0 || !S_ISREG(checked.st_mode)) {
        ::close(fd);
        Fail(path + " is not a regular file");
    }
    // The file is rewritten whole or in place: one the library cannot walk safely is left as it is.
    const zvmediatypes::SoundFileChunkCheck chunks = zvmediatypes::CheckSoundFileChunks(fd, uint64_t(checked.st_size));
    if (!chunks.usable || chunks.usableSize != uint64_t(checked.st_size)) {
        ::close(fd);
        Fail(path + " is damaged: " + (chunks.why.empty() ? std::string("it ends in bytes that are no chunk") : chunks.why));
    }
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

    // A little-endian WAV file is copied chunk by chunk, so that what the metadata does not
    // replace (the audio, cue points, lists, chunks of other programs) stays byte for byte.
    unsigned char form[4];
    if (ReadAll(fd, form, 4, 0) && std::memcmp(form, "RIFF", 4) == 0) {
        if (!S_ISREG(opened.st_mode))
            Fail(path + " is not a regular file" + inPlaceError);
        std::FILE* copy = std::fopen(temporary.c_str(), "wb");
        if (!copy)
            Fail(temporary + " cannot be written: " + std::strerror(errno) + inPlaceError);
        std::string why;
        bool ok = CopyChunks(fd, uint64_t(opened.st_size), copy, BextBody(*xmp_), packet,
                             [this](uint64_t done, uint64_t all) {
                                 if (IsCancelRequested())
                                     return false;
                                 SetProgress(all > 0 ? float(100.0 * double(done) / double(all)) : 0.f);
                                 return true;
                             },
                             why);
        if (ok && (std::fflush(copy) != 0 || ::fsync(::fileno(copy)) != 0)) {
            why = std::string("the copy cannot be finished: ") + std::strerror(errno);
            ok = false;
        }
        if (std::fclose(copy) != 0 && ok) {
            why = std::string("the copy cannot be finished: ") + std::strerror(errno);
            ok = false;
        }
        if (!ok)
            Fail(path + " cannot be rewritten: " + why + inPlaceError);
        try {
            save.Commit();
        } catch (const zvcore::filesupport::file_exception& e) {
            Fail(path + " cannot be replaced: " + e.what() + inPlaceError);
        }
        SetProgress(100.f);
        return;
    }

    // A big-endian one is written again through the sound-file library.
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
    const std::vector<unsigned char> fields = BextBody(*xmp_);
    std::memcpy(bext.description, fields.data(), sizeof bext.description);
    std::memcpy(bext.originator, fields.data() + 256, sizeof bext.originator);
    std::memcpy(bext.originator_reference, fields.data() + 288, sizeof bext.originator_reference);
    std::memcpy(bext.origination_date, fields.data() + 320, sizeof bext.origination_date);
    std::memcpy(bext.origination_time, fields.data() + 330, sizeof bext.origination_time);
    bext.time_reference_low = ReadU32(fields.data() + 338);
    bext.time_reference_high = ReadU32(fields.data() + 342);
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
