#pragma once
// The bytes form of a learned noise print, as a favorite carries it: a header (a four-letter tag
// naming the kind of print, the form's version, the rate, the channel count and the sizes of each
// channel's data), then the data, every number little-endian. The reader checks the header and
// every size against the bytes given before it allocates anything.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace hvc::components::detail {

constexpr std::uint32_t kProfileBytesVersion = 1;
// A print is learned from a document; its channels and rate are bounded as a document's are.
constexpr std::uint32_t kMaxProfileChannels = 256;
constexpr std::uint32_t kMaxProfileSampleRate = 1536000;

class ProfileWriter {
public:
    explicit ProfileWriter(std::vector<std::uint8_t>& out) : out_(out) { out_.clear(); }

    void Tag(const char (&tag)[5]) { out_.insert(out_.end(), tag, tag + 4); }
    void U32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out_.push_back(std::uint8_t(v >> (8 * i)));
    }
    void I64(std::int64_t v)
    {
        const auto u = std::uint64_t(v);
        for (int i = 0; i < 8; ++i)
            out_.push_back(std::uint8_t(u >> (8 * i)));
    }
    void Floats(const std::vector<float>& values)
    {
        for (const float f : values) {
            std::uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            U32(bits);
        }
    }

private:
    std::vector<std::uint8_t>& out_;
};

class ProfileReader {
public:
    ProfileReader(const void* data, size_t size) : data_(static_cast<const std::uint8_t*>(data)), size_(data ? size : 0) {}

    size_t Left() const { return size_ - at_; }

    bool Tag(const char (&tag)[5])
    {
        if (Left() < 4 || std::memcmp(data_ + at_, tag, 4) != 0)
            return false;
        at_ += 4;
        return true;
    }
    bool U32(std::uint32_t& v)
    {
        if (Left() < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(data_[at_ + size_t(i)]) << (8 * i);
        at_ += 4;
        return true;
    }
    bool I64(std::int64_t& v)
    {
        if (Left() < 8)
            return false;
        std::uint64_t u = 0;
        for (int i = 0; i < 8; ++i)
            u |= std::uint64_t(data_[at_ + size_t(i)]) << (8 * i);
        at_ += 8;
        v = std::int64_t(u);
        return true;
    }
    /// `count` powers: finite and not negative, or false. The caller has checked that the bytes
    /// hold them, so the vector is never larger than what was given.
    bool Powers(size_t count, std::vector<float>& out)
    {
        if (count > Left() / 4)
            return false;
        out.resize(count);
        for (size_t i = 0; i < count; ++i) {
            std::uint32_t bits;
            U32(bits);
            std::memcpy(&out[i], &bits, sizeof bits);
            if (!std::isfinite(out[i]) || out[i] < 0.0f)
                return false;
        }
        return true;
    }

private:
    const std::uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

} // namespace hvc::components::detail
