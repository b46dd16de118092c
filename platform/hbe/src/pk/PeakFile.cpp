#include "hbe/pk/PeakFile.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "hbe/AppConstants.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/RegularFileReader.h"
#include "zvcore/filesupport/SafeSave.h"
#include "zvcore/utility/MixHash.h"

namespace hbe::pk {

namespace {

constexpr char kMagic[4] = {'H', 'V', 'P', 'K'};
constexpr uint32_t kVersion = 1;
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

} // namespace

bool PeakFile::Read(std::string_view bytes, PeakFile& out, std::string* why)
{
    Cursor in(bytes);
    char magic[4];
    uint32_t version = 0, pathBytes = 0, channels = 0, rate = 0, blockSize = 0;
    PeakFile f;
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
    // Exactly the values announced, no more: checked against the bytes before anything is made.
    const uint64_t floats = 2 * uint64_t(channels);
    if (blocks > in.Left() / (floats * 4) || blocks * floats * 4 != in.Left())
        return Fail(why, "it does not hold the peaks it announces.");
    f.values.resize(size_t(blocks * floats));
    for (float& v : f.values) {
        uint32_t bits = 0;
        in.Number(bits);
        std::memcpy(&v, &bits, 4);
    }
    for (size_t i = 0; i + 1 < f.values.size(); i += 2)
        if (!(f.values[i] <= f.values[i + 1]))
            return Fail(why, "a minimum lies above its maximum.");
    out = std::move(f);
    return true;
}

std::string PeakFile::Write() const
{
    std::string out(kMagic, 4);
    Put(out, kVersion);
    Put(out, uint32_t(sourcePath.size()));
    out += sourcePath;
    Put(out, identity.device);
    Put(out, identity.inode);
    Put(out, identity.size);
    Put(out, identity.modifiedNanoseconds);
    Put(out, uint32_t(channels));
    Put(out, uint32_t(sampleRate));
    Put(out, frames);
    Put(out, uint32_t(blockSize));
    Put(out, uint64_t(GetBlockCount()));
    for (float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        Put(out, bits);
    }
    return out;
}

bool PeakFile::Load(const std::string& path, PeakFile& out, std::string* why)
{
    // Whatever sits at the name: a FIFO or a device is refused without waiting on it.
    zvcore::filesupport::RegularFileReader in(path);
    std::string bytes;
    if (!in.IsOpen() || in.Size() > kMaxBytes || !in.ReadAll(bytes, kMaxBytes)) {
        if (why)
            *why = "The peak file \"" + path + "\" cannot be read.";
        return false;
    }
    return Read(bytes, out, why);
}

bool PeakFile::Save(const std::string& path, std::string* why) const
{
    try {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        zvcore::filesupport::SafeSave save{zvcore::filesupport::File(zvcore::UTF8to16(path))};
        {
            std::ofstream out(save.GetTempFile().NativePath(), std::ios::binary | std::ios::trunc);
            const std::string bytes = Write();
            if (!out.write(bytes.data(), std::streamsize(bytes.size())) || !out.flush())
                throw std::runtime_error("the write failed.");
        }
        save.Commit();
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
