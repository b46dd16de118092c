#include "hbe/pk/PeakFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <cerrno>
#include <unistd.h>

#include "hbe/AppConstants.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/RegularFileReader.h"
#include "zvcore/filesupport/SafeSave.h"
#include "zvcore/utility/MixHash.h"

namespace hbe::pk {

namespace {

constexpr char kMagic[4] = {'H', 'V', 'P', 'K'};
constexpr uint32_t kVersion = 2;
// The checksum after the values.
constexpr size_t kChecksumBytes = 8;
constexpr uint32_t kMaxPathBytes = 16384;
constexpr int32_t kMaxChannels = 256;
constexpr int64_t kMaxBlockSize = int64_t(1) << 20;

class Cursor {
public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
    bool Take(void* out, size_t n)
    {
        if (n > bytes_.size() - at_)
            return false;
        std::memcpy(out, bytes_.data() + at_, n);
        at_ += n;
        return true;
    }
    template <typename T>
    bool Number(T& value)
    {
        unsigned char b[sizeof(T)];
        if (!Take(b, sizeof(T)))
            return false;
        std::make_unsigned_t<T> v = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            v |= std::make_unsigned_t<T>(b[i]) << (8 * i);
        value = T(v);
        return true;
    }
    size_t Left() const { return bytes_.size() - at_; }

private:
    std::string_view bytes_;
    size_t at_ = 0;
};

template <typename T>
void Put(std::string& out, T value)
{
    auto v = std::make_unsigned_t<T>(value);
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

bool Fail(std::string* why, const std::string& text)
{
    if (why)
        *why = "The peak file is damaged: " + text;
    return false;
}

/// The checksum of the bytes before it, fed in pieces of any size: each 8-byte little-endian word
/// (the last one padded with zeros) mixed in by xor and multiplication, then the length.
class Checksum {
public:
    void Add(const char* data, size_t size)
    {
        length_ += size;
        while (size > 0) {
            const size_t n = std::min(size, 8 - used_);
            std::memcpy(word_ + used_, data, n);
            used_ += n;
            data += n;
            size -= n;
            if (used_ == 8)
                Mix();
        }
    }
    uint64_t Value()
    {
        if (used_ > 0) {
            std::memset(word_ + used_, 0, 8 - used_);
            Mix();
        }
        uint64_t h = (hash_ ^ length_) * kPrime;
        return h ^ (h >> 32);
    }

private:
    static constexpr uint64_t kPrime = 0x100000001b3ull;
    void Mix()
    {
        uint64_t w = 0;
        for (int i = 7; i >= 0; --i)
            w = (w << 8) | uint8_t(word_[i]);
        hash_ = ((hash_ ^ w) * kPrime);
        hash_ ^= hash_ >> 29;
        used_ = 0;
    }
    uint64_t hash_ = 0xcbf29ce484222325ull;
    uint64_t length_ = 0;
    char word_[8] = {};
    size_t used_ = 0;
};

uint64_t ChecksumOf(std::string_view bytes)
{
    Checksum sum;
    sum.Add(bytes.data(), bytes.size());
    return sum.Value();
}

/// The checksum stored in the 8 bytes at `at`.
uint64_t StoredChecksum(const char* at)
{
    uint64_t v = 0;
    Cursor(std::string_view(at, kChecksumBytes)).Number(v);
    return v;
}

} // namespace

namespace {

/// The fields before the values into `f`, checked.
bool ReadHeader(Cursor& in, PeakFile& f, std::string* why)
{
    char magic[4];
    uint32_t version = 0, pathBytes = 0, channels = 0, rate = 0, blockSize = 0;
    uint64_t blocks = 0;
    if (!in.Take(magic, 4) || std::memcmp(magic, kMagic, 4) != 0)
        return Fail(why, "it is not a peak file.");
    if (!in.Number(version) || version != kVersion)
        return Fail(why, "it is of another version.");
    if (!in.Number(pathBytes) || pathBytes == 0 || pathBytes > kMaxPathBytes || pathBytes > in.Left())
        return Fail(why, "its path is damaged.");
    f.sourcePath.resize(pathBytes);
    in.Take(f.sourcePath.data(), pathBytes);
    if (!in.Number(f.identity.device) || !in.Number(f.identity.inode) || !in.Number(f.identity.size) ||
        !in.Number(f.identity.modifiedNanoseconds) || !in.Number(channels) || !in.Number(rate) ||
        !in.Number(f.frames) || !in.Number(blockSize) || !in.Number(blocks))
        return Fail(why, "it is cut short.");
    if (channels == 0 || channels > uint32_t(kMaxChannels) || rate > uint32_t(INT32_MAX) || f.frames < 0 ||
        blockSize == 0 || blockSize > uint64_t(kMaxBlockSize))
        return Fail(why, "its description of the audio is impossible.");
    f.channels = int32_t(channels);
    f.sampleRate = int32_t(rate);
    f.blockSize = blockSize;
    if (blocks != uint64_t(f.GetBlockCount()))
        return Fail(why, "its block count does not match its length.");
    return true;
}

/// Exactly the values announced, no more: checked against the bytes before anything is made.
bool HoldsItsValues(const PeakFile& f, uint64_t valueBytes, std::string* why)
{
    const uint64_t blocks = uint64_t(f.GetBlockCount()), floats = 2 * uint64_t(f.channels);
    if (blocks > valueBytes / (floats * 4) || blocks * floats * 4 != valueBytes)
        return Fail(why, "it does not hold the peaks it announces.");
    return true;
}

// At most this many bytes come before the values.
constexpr size_t kMaxHeaderBytes = 128 + kMaxPathBytes;
// The values a load holds at once.
constexpr size_t kLoadPieceBytes = size_t(256) << 10;

/// The values, which hold the file's bytes, in the host's order; then each pair checked.
bool DecodeValues(std::vector<float>& values, std::string* why)
{
    for (float& v : values) {
        unsigned char b[4];
        std::memcpy(b, &v, 4);
        const uint32_t bits = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        std::memcpy(&v, &bits, 4);
    }
    for (size_t i = 0; i + 1 < values.size(); i += 2)
        if (!(values[i] <= values[i + 1]))
            return Fail(why, "a minimum lies above its maximum.");
    return true;
}

} // namespace

bool PeakFile::Read(std::string_view bytes, PeakFile& out, std::string* why)
{
    Cursor in(bytes);
    PeakFile f;
    if (!ReadHeader(in, f, why))
        return false;
    if (in.Left() < kChecksumBytes)
        return Fail(why, "it does not hold the peaks it announces.");
    if (!HoldsItsValues(f, in.Left() - kChecksumBytes, why))
        return false;
    // A file cut or damaged anywhere (a write a crash interrupted) is refused, never read.
    const size_t end = bytes.size() - kChecksumBytes;
    if (StoredChecksum(bytes.data() + end) != ChecksumOf(bytes.substr(0, end)))
        return Fail(why, "its content does not match its checksum.");
    const size_t at = bytes.size() - in.Left();
    f.values.resize((end - at) / 4);
    if (!f.values.empty())
        std::memcpy(f.values.data(), bytes.data() + at, f.values.size() * 4);
    if (!DecodeValues(f.values, why))
        return false;
    out = std::move(f);
    return true;
}

namespace {

// Everything before the values.
std::string Header(const PeakFile& f)
{
    std::string out(kMagic, 4);
    Put(out, kVersion);
    Put(out, uint32_t(f.sourcePath.size()));
    out += f.sourcePath;
    Put(out, f.identity.device);
    Put(out, f.identity.inode);
    Put(out, f.identity.size);
    Put(out, f.identity.modifiedNanoseconds);
    Put(out, uint32_t(f.channels));
    Put(out, uint32_t(f.sampleRate));
    Put(out, f.frames);
    Put(out, uint32_t(f.blockSize));
    Put(out, uint64_t(f.GetBlockCount()));
    return out;
}

// The values [from, to) appended in the file's byte order.
void PutValues(std::string& out, const std::vector<float>& values, size_t from, size_t to)
{
    out.reserve(out.size() + (to - from) * 4);
    for (size_t i = from; i < to; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        Put(out, bits);
    }
}

} // namespace

std::string PeakFile::Write() const
{
    std::string out = Header(*this);
    PutValues(out, values, 0, values.size());
    Put(out, ChecksumOf(out));
    return out;
}

bool PeakFile::Load(const std::string& path, PeakFile& out, std::string* why)
{
    PeakFile f;
    const bool loaded = Load(
        path,
        [&f](const PeakFile& header) {
            f = header;
            f.values.reserve(size_t(f.GetBlockCount()) * size_t(f.channels) * 2);
            return true;
        },
        [&f](int64_t, const std::vector<float>& values) { f.values.insert(f.values.end(), values.begin(), values.end()); },
        why);
    if (!loaded)
        return false;
    out = std::move(f);
    return true;
}

bool PeakFile::Load(const std::string& path, const std::function<bool(const PeakFile& header)>& accept,
                    const ValueTaker& take, std::string* why)
{
    // Whatever sits at the name: a FIFO or a device is refused without waiting on it.
    zvcore::filesupport::RegularFileReader in(path);
    const auto unreadable = [&] {
        if (why)
            *why = "The peak file \"" + path + "\" cannot be read.";
        return false;
    };
    const auto readFully = [&in](char* to, size_t count, uint64_t at) {
        for (size_t got = 0; got < count;) {
            const ssize_t n = ::pread(in.Descriptor(), to + got, count - got, off_t(at + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            got += size_t(n);
        }
        return true;
    };
    if (!in.IsOpen() || in.Size() > kMaxBytes)
        return unreadable();
    const size_t size = size_t(in.Size());
    std::string head(std::min(size, kMaxHeaderBytes), '\0');
    if (!readFully(head.data(), head.size(), 0))
        return unreadable();
    Cursor header(head);
    PeakFile f;
    if (!ReadHeader(header, f, why))
        return false;
    const size_t headerBytes = head.size() - header.Left();
    if (size - headerBytes < kChecksumBytes)
        return Fail(why, "it does not hold the peaks it announces.");
    const size_t valueBytes = size - headerBytes - kChecksumBytes;
    if (!HoldsItsValues(f, valueBytes, why))
        return false;
    // The values are read twice, a piece at a time, never whole: the peaks of a long file are
    // tens of megabytes. The first reading checks the whole file against its checksum and every
    // pair, and keeps a checksum of each piece; the second hands the pieces over, each checked
    // against the first reading, so that nothing is handed over that the checks did not see.
    const int64_t blocks = f.GetBlockCount();
    const size_t blockBytes = size_t(f.channels) * 2 * 4;
    const int64_t pieceBlocks = std::max<int64_t>(1, int64_t(kLoadPieceBytes / blockBytes));
    std::vector<float> part;
    std::vector<uint64_t> pieceSums;
    Checksum sum;
    sum.Add(head.data(), headerBytes);
    bool pairsHold = true;
    for (int64_t at = 0; at < blocks; at += pieceBlocks) {
        const int64_t count = std::min(pieceBlocks, blocks - at);
        part.resize(size_t(count) * blockBytes / 4);
        char* bytes = reinterpret_cast<char*>(part.data());
        if (!readFully(bytes, size_t(count) * blockBytes, headerBytes + size_t(at) * blockBytes))
            return unreadable();
        sum.Add(bytes, size_t(count) * blockBytes);
        pieceSums.push_back(ChecksumOf(std::string_view(bytes, size_t(count) * blockBytes)));
        pairsHold = pairsHold && DecodeValues(part, nullptr);
    }
    char stored[kChecksumBytes];
    if (!readFully(stored, kChecksumBytes, headerBytes + valueBytes))
        return unreadable();
    if (StoredChecksum(stored) != sum.Value())
        return Fail(why, "its content does not match its checksum.");
    if (!pairsHold)
        return Fail(why, "a minimum lies above its maximum.");
    if (!accept(f))
        return false;
    for (int64_t at = 0, piece = 0; at < blocks; at += pieceBlocks, ++piece) {
        const int64_t count = std::min(pieceBlocks, blocks - at);
        part.resize(size_t(count) * blockBytes / 4);
        char* bytes = reinterpret_cast<char*>(part.data());
        if (!readFully(bytes, size_t(count) * blockBytes, headerBytes + size_t(at) * blockBytes))
            return unreadable();
        if (ChecksumOf(std::string_view(bytes, size_t(count) * blockBytes)) != pieceSums[size_t(piece)])
            return Fail(why, "it changed while it was read.");
        DecodeValues(part, nullptr);
        take(at, part);
    }
    return true;
}

bool PeakFile::Save(const std::string& path, std::string* why) const
{
    const size_t perBlock = size_t(std::max(channels, 0)) * 2;
    return Save(
        path,
        [this, perBlock](int64_t first, int64_t count, std::vector<float>& out) {
            if (size_t(first + count) * perBlock > values.size())
                return false;
            out.assign(values.begin() + std::ptrdiff_t(size_t(first) * perBlock),
                       values.begin() + std::ptrdiff_t(size_t(first + count) * perBlock));
            return true;
        },
        why);
}

bool PeakFile::Save(const std::string& path, const ValuePieces& piece, std::string* why) const
{
    try {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        zvcore::filesupport::SafeSave save{zvcore::filesupport::File(zvcore::UTF8to16(path))};
        {
            std::ofstream out(save.GetTempFile().NativePath(), std::ios::binary | std::ios::trunc);
            // A piece at a time: the peaks of a long file are tens of megabytes, which a copy of
            // them, or of the whole file, in memory would add to the peaks themselves.
            constexpr int64_t kPieceBlocks = int64_t(1) << 14;
            const int64_t blocks = GetBlockCount();
            std::string bytes = Header(*this);
            std::vector<float> part;
            Checksum sum;
            for (int64_t at = 0; out && at < blocks; at += kPieceBlocks) {
                const int64_t count = std::min(kPieceBlocks, blocks - at);
                if (!piece(at, count, part) || part.size() != size_t(count) * size_t(channels) * 2)
                    throw std::runtime_error("its peaks are not all made.");
                PutValues(bytes, part, 0, part.size());
                sum.Add(bytes.data(), bytes.size());
                out.write(bytes.data(), std::streamsize(bytes.size()));
                bytes.clear();
            }
            sum.Add(bytes.data(), bytes.size());
            Put(bytes, sum.Value());
            out.write(bytes.data(), std::streamsize(bytes.size()));
            if (!out || !out.flush())
                throw std::runtime_error("the write failed.");
        }
        // A peak file is a cache: one whose name a crash loses is missing or names an older
        // file (another inode, size or time), and one a crash left cut or damaged fails its
        // checksum; either is scanned again. So neither its content nor its folder is flushed.
        save.Commit(false, false);
        return true;
    } catch (const std::exception& e) {
        if (why)
            *why = "The peak file \"" + path + "\" cannot be written: " + e.what();
        return false;
    }
}

std::string PeakFile::GetDefaultPath(const std::string& sourcePath)
{
    zvcore::utility::MixHash hash;
    hash.MixInData(sourcePath.data(), sourcePath.size());
    static const char* digits = "0123456789abcdef";
    std::string name;
    for (uint8_t b : hash.Digest128()) {
        name.push_back(digits[b >> 4]);
        name.push_back(digits[b & 15]);
    }
    return zvcore::UTF16to8(AppConstants::GetApplicationSpecificTempFolder()) + "Peaks/" + name + ".hvpk";
}

} // namespace hbe::pk
