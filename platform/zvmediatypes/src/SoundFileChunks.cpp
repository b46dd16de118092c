#include "zvmediatypes/SoundFileChunks.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zvmediatypes {

namespace {

uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint64_t Le64(const unsigned char* p) { return Le32(p) | (uint64_t(Le32(p + 4)) << 32); }
uint32_t Be32(const unsigned char* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

std::string Printable(const unsigned char* id)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        if (id[i] >= 0x20 && id[i] < 0x7F) {
            text += char(id[i]);
        } else {
            static const char kHex[] = "0123456789abcdef";
            text += "\\x";
            text += kHex[id[i] >> 4];
            text += kHex[id[i] & 15];
        }
    }
    return text;
}

bool IsChunkID(const unsigned char* id)
{
    for (int i = 0; i < 4; ++i)
        if (id[i] < 0x20 || id[i] > 0x7E)
            return false;
    return true;
}

class Walk {
public:
    Walk(uint64_t size, const ChunkByteReader& read, bool bigEndian) : size_(size), read_(read), bigEndian_(bigEndian)
    {
        result_.usableSize = size;
    }

    /// The sizes an RF64 file's "ds64" chunk gives: the data chunk's, and those of its table.
    void SetRf64(uint64_t dataSize) { rf64_ = true, rf64Data_ = dataSize; }

    /// Walks the chunks from `pos` to `end`; false once the walk is over (refused, cut or at the
    /// sound data that runs to the file's end). `parent` is the list walked in, at `parentPos`.
    bool Chunks(uint64_t pos, uint64_t end, const char* parent, uint64_t parentPos)
    {
        unsigned char header[8];
        while (end - pos >= 8) {
            if (++walked_ > kMaxSoundFileChunks)
                return Cut(pos, "it holds more than " + std::to_string(kMaxSoundFileChunks) + " chunks");
            if (!read_(pos, 8, header))
                return Refuse("the chunk header at offset " + std::to_string(pos) + " cannot be read");
            // What follows the sound data and is no chunk (zeros padding a block, say) is no part
            // of the file to read.
            if (audioSeen_ && !IsChunkID(header))
                return Cut(pos, "");
            uint64_t chunkSize = bigEndian_ ? Be32(header + 4) : Le32(header + 4);
            const bool audio = !parent && (std::memcmp(header, bigEndian_ ? "SSND" : "data", 4) == 0);
            if (rf64_ && chunkSize == 0xFFFFFFFFu && audio)
                chunkSize = rf64Data_;
            const uint64_t payload = pos + 8;
            if (chunkSize > end - payload) {
                // Sound data cut short ends the file; that is the reader's to handle.
                if (audio && end == size_)
                    return Stop();
                const std::string what = "the chunk '" + Printable(header) + "' at offset " + std::to_string(pos);
                const std::string past = parent ? " runs past the end of its '" + std::string(parent) + "' list at offset " +
                                                      std::to_string(parentPos)
                                                : std::string(" runs past the end of the file");
                return Cut(parent ? parentPos : pos, what + past);
            }
            if (!parent && !audioSeen_ && FormatGivesNoRate(header, payload, chunkSize))
                return Refuse("its header gives a sample rate of 0");
            if (audio)
                audioSeen_ = true;
            if (!parent && !bigEndian_ && std::memcmp(header, "LIST", 4) == 0 && chunkSize >= 4 &&
                !Chunks(payload + 4, payload + chunkSize, "LIST", pos))
                return false;
            // A last pad byte may be missing.
            const uint64_t next = payload + chunkSize + (chunkSize & 1);
            if (next >= end)
                return true;
            pos = next;
        }
        return true;
    }

    SoundFileChunkCheck Result() const { return result_; }

private:
    /// Whether the chunk is the format chunk ("fmt ", or AIFF's "COMM") and gives a rate of 0,
    /// which the sound-file library reads as 1 Hz (AIFF) or refuses with a message about its own
    /// structures (WAV).
    bool FormatGivesNoRate(const unsigned char* header, uint64_t payload, uint64_t chunkSize) const
    {
        if (!bigEndian_ && std::memcmp(header, "fmt ", 4) == 0 && chunkSize >= 8) {
            unsigned char rate[4];
            return read_(payload + 4, 4, rate) && Le32(rate) == 0;
        }
        // COMM: channels (2), frames (4), bits (2), then the rate as an 80-bit float, 0 when its
        // exponent and mantissa are.
        if (bigEndian_ && std::memcmp(header, "COMM", 4) == 0 && chunkSize >= 18) {
            unsigned char rate[10];
            if (!read_(payload + 8, 10, rate))
                return false;
            bool zero = (rate[0] & 0x7f) == 0;
            for (int i = 1; i < 10; ++i)
                zero = zero && rate[i] == 0;
            return zero;
        }
        return false;
    }

    bool Refuse(std::string why)
    {
        result_.usable = false;
        result_.why = std::move(why);
        return false;
    }
    /// Before the sound data the file is refused; after it, cut at `at`.
    bool Cut(uint64_t at, const std::string& why)
    {
        if (!audioSeen_)
            return Refuse(why);
        result_.usableSize = at;
        result_.why = why;
        return false;
    }
    bool Stop() { return false; }

    uint64_t size_;
    const ChunkByteReader& read_;
    bool bigEndian_;
    bool rf64_ = false;
    uint64_t rf64Data_ = 0;
    bool audioSeen_ = false;
    uint32_t walked_ = 0;
    SoundFileChunkCheck result_;
};

} // namespace

SoundFileChunkCheck CheckSoundFileChunks(uint64_t size, const ChunkByteReader& read)
{
    SoundFileChunkCheck passed;
    passed.usableSize = size;
    unsigned char head[12];
    if (size < 12 || !read(0, 12, head))
        return passed;
    const bool riff = std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    const bool rf64 = std::memcmp(head, "RF64", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    const bool aiff = std::memcmp(head, "FORM", 4) == 0 && (std::memcmp(head + 8, "AIFF", 4) == 0 ||
                                                            std::memcmp(head + 8, "AIFC", 4) == 0);
    if (!riff && !rf64 && !aiff)
        return passed;
    // The form's own size is often wrong (0 or too large from writers that stream): the file's end
    // bounds the walk.
    Walk walk(size, read, aiff);
    uint64_t pos = 12;
    if (rf64) {
        unsigned char ds64[8 + 28];
        if (size < 12 + sizeof ds64 || !read(12, sizeof ds64, ds64) || std::memcmp(ds64, "ds64", 4) != 0 ||
            Le32(ds64 + 4) < 28 || Le32(ds64 + 4) > size - 20) {
            SoundFileChunkCheck refused;
            refused.usable = false;
            refused.why = "its RF64 size chunk 'ds64' is missing or runs past the end of the file";
            return refused;
        }
        const uint32_t ds64Size = Le32(ds64 + 4);
        walk.SetRf64(Le64(ds64 + 8 + 8));
        pos = 20 + uint64_t(ds64Size) + (ds64Size & 1);
    }
    if (pos < size)
        walk.Chunks(pos, size, nullptr, 0);
    return walk.Result();
}

SoundFileChunkCheck CheckSoundFileChunks(int fd, uint64_t size)
{
    return CheckSoundFileChunks(size, [fd](uint64_t offset, size_t count, void* destination) {
        size_t done = 0;
        while (done < count) {
            const ssize_t n = ::pread(fd, static_cast<char*>(destination) + done, count - done, off_t(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return true;
    });
}

} // namespace zvmediatypes
