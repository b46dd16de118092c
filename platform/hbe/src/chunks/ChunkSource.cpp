/*
 * Serves byte ranges either from an open file or from a copy held in memory, behind one reading
 * interface. A ChunkResource maps its own offsets onto a window of such a source and shares that
 * source by reference count, so a file stays open until its last holder lets go. Ranges are
 * checked against the window first and against the source after that. A file read that fails
 * midway may already have filled part of the destination.
 */
#include "chunks/ChunkSource.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "zvcore/filesupport/RegularFileReader.h"

namespace hbe::chunks {

namespace {

class FileSource : public ByteSource {
public:
    FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
    ~FileSource() override { ::close(fd_); }

    uint64_t Size() const override { return size_; }
    // pread takes its position as an argument, so resources sharing the descriptor do not move one
    // another's file offset.
    bool Read(uint64_t offset, size_t count, void* destination) const override
    {
        // Subtracting after the first test cannot wrap, where offset + count could: with size 100,
        // offset 90 and count 20, 20 > 10 refuses the read.
        if (offset > size_ || count > size_ - offset)
            return false;
        auto* out = static_cast<char*>(destination);
        while (count > 0) {
            const ssize_t n = ::pread(fd_, out, count, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false; // the file got shorter since it was opened
            out += n, offset += static_cast<uint64_t>(n), count -= static_cast<size_t>(n);
        }
        return true;
    }

private:
    int fd_;
    uint64_t size_;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}

    uint64_t Size() const override { return bytes_.size(); }
    bool Read(uint64_t offset, size_t count, void* destination) const override
    {
        if (offset > bytes_.size() || count > bytes_.size() - offset)
            return false;
        if (count > 0)
            std::memcpy(destination, bytes_.data() + offset, count);
        return true;
    }

private:
    std::string bytes_;
};

} // namespace

boost::intrusive_ptr<ByteSource> OpenFileSource(const std::string& nativePath)
{
    // A FIFO or device at the name is refused without waiting on it.
    zvcore::filesupport::RegularFileReader in(nativePath);
    if (!in.IsOpen())
        return nullptr;
    // Taken in a statement of its own: the order of evaluating arguments is unspecified, so
    // Release() could otherwise run before Size().
    const uint64_t size = in.Size();
    return new FileSource(in.Release(), size);
}

boost::intrusive_ptr<ByteSource> MakeMemorySource(std::string_view bytes) { return new MemorySource(bytes); }

ChunkResource::ChunkResource(boost::intrusive_ptr<ByteSource> source, const zvcore::utility::Guid& typeID,
                             uint64_t offset, uint64_t size, double locationHint)
    : source_(std::move(source)), typeID_(typeID), offset_(offset), size_(size), locationHint_(locationHint)
{
}

bool ChunkResource::ReadBytes(int64_t offset, int64_t count, void* destination) const
{
    if (offset < 0 || count < 0 || static_cast<uint64_t>(offset) > size_ ||
        static_cast<uint64_t>(count) > size_ - static_cast<uint64_t>(offset))
        return false;
    if (count == 0)
        return true;
    return destination && source_->Read(offset_ + static_cast<uint64_t>(offset), static_cast<size_t>(count), destination);
}

bool ReadWholeResource(const MetadataResource& resource, int64_t maxSize, std::string& bytes)
{
    const int64_t size = resource.GetSize();
    if (size < 0 || size > maxSize)
        return false;
    // From here on a failure leaves bytes resized with unspecified content; a refused size leaves
    // it as it was.
    bytes.resize(static_cast<size_t>(size));
    return resource.ReadBytes(0, size, bytes.data());
}

} // namespace hbe::chunks
