/*
 * Stores metadata bytes under a type ID, either in memory or in an unnamed temporary file. Both
 * forms check a read against the stored size and refuse it whole rather than shorten it. The file
 * form grows through writes and gives its space back when its descriptor is closed.
 */
#include "hbe/MetadataResource.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "hbe/AppConstants.h"
#include "hbe/MetadataResourceBuffer.h"
#include "hbe/MetadataResourceFile.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/FileExceptions.h"

namespace hbe {

namespace {

/// Whether [offset, offset + count) lies inside [0, size).
bool Inside(int64_t offset, int64_t count, int64_t size)
{
    // Compares count with the space left instead of adding it to offset, which could overflow.
    // With size 10, offset 8 and count 2 fit, count 3 does not, and offset 10 with count 0 does.
    return offset >= 0 && count >= 0 && offset <= size && count <= size - offset;
}

} // namespace

MetadataResource::~MetadataResource() = default;

zvcore::utility::Guid MetadataResource::GetXmpMetadataResourceID()
{
    static const zvcore::utility::Guid kXmp = zvcore::utility::Guid::FromString("52130077-3a6f-4579-a688-cd577de6a214");
    return kXmp;
}

MetadataResourceBuffer::MetadataResourceBuffer(const zvcore::utility::Guid& typeID, const void* data, int32_t size)
    : typeID_(typeID)
{
    // A null pointer or a size of zero or less gives an empty resource.
    if (size > 0 && data) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        bytes_.assign(bytes, bytes + size);
    }
}

bool MetadataResourceBuffer::ReadBytes(int64_t offset, int64_t count, void* destination) const
{
    if (!Inside(offset, count, GetSize()) || (count > 0 && !destination))
        return false;
    if (count > 0)
        std::memcpy(destination, bytes_.data() + offset, static_cast<size_t>(count));
    return true;
}

MetadataResourceFile::MetadataResourceFile(const zvcore::utility::Guid& typeID) : typeID_(typeID)
{
    const std::string folder = zvcore::UTF16to8(AppConstants::GetApplicationSpecificTempFolder());
    try {
        zvcore::filesupport::Dir(AppConstants::GetApplicationSpecificTempFolder()).Create();
    } catch (const zvcore::filesupport::dir_exception&) {
        return; // every write fails
    }
    // mkostemp replaces the X characters in place, so the string has to be writable. The folder is
    // joined without a separator and has to end in one for the file to lie inside it.
    std::string pattern = folder + "metadata-XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    // The name goes at once while the open descriptor keeps the data, so nothing is left behind
    // even if the process dies.
    if (fd_ >= 0)
        ::unlink(pattern.c_str());
}

MetadataResourceFile::~MetadataResourceFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool MetadataResourceFile::ReadBytes(int64_t offset, int64_t count, void* destination) const
{
    if (!Inside(offset, count, size_) || (count > 0 && !destination))
        return false;
    auto* out = static_cast<char*>(destination);
    while (count > 0) {
        // pread takes its own offset, so reads and writes share no file position. It may return
        // less than asked, hence the loop, and a signal interruption is retried.
        const ssize_t n = ::pread(fd_, out, static_cast<size_t>(count), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n, offset += n, count -= n;
    }
    return true;
}

bool MetadataResourceFile::WriteBytes(int64_t offset, int64_t count, const void* source)
{
    // The last test keeps offset + count from overflowing.
    if (fd_ < 0 || offset < 0 || count < 0 || (count > 0 && !source) || count > INT64_MAX - offset)
        return false;
    const int64_t end = offset + count;
    const auto* in = static_cast<const char*>(source);
    while (count > 0) {
        const ssize_t n = ::pwrite(fd_, in, static_cast<size_t>(count), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        in += n, offset += n, count -= n;
    }
    // Reached only when all bytes are written; after a failed write the readable size is
    // unchanged. Rewriting earlier bytes does not shrink it.
    size_ = std::max(size_, end);
    return true;
}

} // namespace hbe
