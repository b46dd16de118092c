#pragma once
// The bytes chunk resources read from (a file or a copy in memory), the resource kind that
// reads a chunk's payload from them, and the byte-order helpers of both chunk families.

#include <cstdint>
#include <string>
#include <string_view>

#include <boost/intrusive_ptr.hpp>

#include "hbe/MetadataResource.h"

namespace hbe::chunks {

class ByteSource : public zvcore::utility::RefCountedObject {
public:
    virtual uint64_t Size() const = 0;
    /// Reads exactly `count` bytes at `offset`; false when they are not all there.
    virtual bool Read(uint64_t offset, size_t count, void* destination) const = 0;
};

/// A regular file opened for reading; null when it cannot be opened.
boost::intrusive_ptr<ByteSource> OpenFileSource(const std::string& nativePath);
boost::intrusive_ptr<ByteSource> MakeMemorySource(std::string_view bytes);

/// `size` bytes of a source from `offset`, as a metadata resource.
class ChunkResource : public MetadataResource {
public:
    ChunkResource(boost::intrusive_ptr<ByteSource> source, const zvcore::utility::Guid& typeID, uint64_t offset,
                  uint64_t size, double locationHint);

    zvcore::utility::Guid GetTypeID() const override { return typeID_; }
    int64_t GetSize() const override { return static_cast<int64_t>(size_); }
    bool ReadBytes(int64_t offset, int64_t count, void* destination) const override;
    double GetLocationHint() const override { return locationHint_; }

private:
    boost::intrusive_ptr<ByteSource> source_;
    zvcore::utility::Guid typeID_;
    uint64_t offset_;
    uint64_t size_;
    double locationHint_;
};

/// All bytes of a resource, when it holds at most `maxSize` and they can be read.
bool ReadWholeResource(const MetadataResource& resource, int64_t maxSize, std::string& bytes);

inline uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
inline uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint64_t Le64(const unsigned char* p) { return Le32(p) | (uint64_t(Le32(p + 4)) << 32); }
inline uint32_t Be32(const unsigned char* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
inline uint16_t Be16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

inline const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

inline void PutLe32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void PutLe16(std::string& out, uint16_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
inline void PutBe32(std::string& out, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void PutBe16(std::string& out, uint16_t v)
{
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v & 0xFF);
}

} // namespace hbe::chunks
