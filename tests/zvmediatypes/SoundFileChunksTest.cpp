// The walk of a sound file's chunk headers before the sound-file library reads it: a chunk or list
// entry that runs past the file or its list refuses the file before the sound data and cuts it
// after; sound data cut short, pad bytes missing at the end and other files pass whole.

#include <string>

#include <gtest/gtest.h>

#include "zvmediatypes/SoundFileChunks.h"

namespace {

using zvmediatypes::CheckSoundFileChunks;

std::string Hex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
        i += 2;
    }
    return bytes;
}

std::string Le32(uint32_t v)
{
    return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}
std::string Be32(uint32_t v) { return {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)}; }
std::string Le64(uint64_t v) { return Le32(uint32_t(v)) + Le32(uint32_t(v >> 32)); }

std::string Chunk(const std::string& id, const std::string& payload, int64_t size = -1)
{
    std::string bytes = id + Le32(size < 0 ? uint32_t(payload.size()) : uint32_t(size)) + payload;
    if (payload.size() & 1)
        bytes += '\0';
    return bytes;
}

const std::string kFmt = Chunk("fmt ", Hex("01000100 80bb0000 00770100 02001000"));
// AIFF's COMM payload: one channel, 20 frames, 16 bits, 48000 Hz as an 80-bit float.
const std::string kComm = Hex("0001 00000014 0010 400EBB80000000000000");

std::string Wave(const std::string& chunks) { return "RIFF" + Le32(uint32_t(4 + chunks.size())) + "WAVE" + chunks; }

zvmediatypes::SoundFileChunkCheck Check(const std::string& file)
{
    return CheckSoundFileChunks(file.size(), [&](uint64_t offset, size_t count, void* destination) {
        if (offset > file.size() || count > file.size() - offset)
            return false;
        file.copy(static_cast<char*>(destination), count, size_t(offset));
        return true;
    });
}

TEST(SoundFileChunks, RefusesOrCutsAChunkThatRunsPastItsFileOrList)
{
    const std::string data = Chunk("data", std::string(400, '\x01'));
    const std::string info = "INFO" + Chunk("INAM", "name");
    struct Case {
        const char* what;
        std::string file;
        bool usable;
        int64_t usableSize; // -1: the whole file
        const char* why;    // the start of the reason, when refused
    } cases[] = {
        // The file that had the library loop for ever: a list that runs past the file, holding
        // an entry of size 0xFFFFFFF7.
        {"the 52-byte file",
         Hex("52494646 92002400 57415645 666d7420 10000000 03000100 80bb0000 00ee0200 04002000 4c495354 "
             "26000000 6e918b9a f7ffffff"),
         false, 0, "the chunk 'LIST' at offset 36 runs past the end of the file"},
        {"a list entry past its list before the sound data",
         Wave(kFmt + "LIST" + Le32(16) + "INFO" + "INAM" + Le32(0xFFFFFFF7u) + "abcd" + data), false, 0,
         "the chunk 'INAM' at offset 48 runs past the end of its 'LIST' list at offset 36"},
        {"a chunk past the end before the sound data", Wave(kFmt + Chunk("bext", "abc", 1000) + data), false, 0,
         "the chunk 'bext' at offset 36 runs past the end of the file"},
        {"a chunk past the end after the sound data: cut where it starts",
         Wave(kFmt + data + Chunk("LIST", "INFO", 0xFFFFFFF7u)), true, int64_t(12 + kFmt.size() + data.size()), ""},
        {"a list entry past its list after the sound data: cut where the list starts",
         Wave(kFmt + data + "LIST" + Le32(12) + "INFO" + "INAM" + Le32(900) + "abcd"), true,
         int64_t(12 + kFmt.size() + data.size()), ""},
        {"zeros padding the file after the sound data: cut where they start",
         Wave(kFmt + data + std::string(4096, '\0')), true, int64_t(12 + kFmt.size() + data.size()), ""},
        {"sound data cut short passes whole", Wave(kFmt + Chunk("data", std::string(100, '\x01'), 4000)), true, -1, ""},
        {"a last pad byte missing passes whole",
         [&] {
             std::string file = Wave(kFmt + data + Chunk("LIST", info + "x"));
             file.pop_back();
             return file;
         }(),
         true, -1, ""},
        {"a whole file with a list passes whole", Wave(kFmt + Chunk("LIST", info) + data), true, -1, ""},
        {"an AIFF chunk past the end before the sound data",
         "FORM" + Be32(100) + "AIFF" + "COMM" + Be32(18) + kComm + "MARK" + Be32(0x7FFFFFFF) + "ab",
         false, 0, "the chunk 'MARK' at offset 38 runs past the end of the file"},
        {"an AIFF file with its sound data cut short passes whole",
         "FORM" + Be32(100) + "AIFF" + "COMM" + Be32(18) + kComm + "SSND" + Be32(5000) +
             std::string(40, '\0'),
         true, -1, ""},
        {"an RF64 file whose sound data size is in its ds64 chunk passes whole",
         "RF64" + Le32(0xFFFFFFFFu) + "WAVE" + "ds64" + Le32(28) + Le64(400) + Le64(400) + Le64(200) + Le32(0) + kFmt +
             "data" + Le32(0xFFFFFFFFu) + std::string(400, '\x01'),
         true, -1, ""},
        {"an RF64 file without its ds64 chunk", "RF64" + Le32(0xFFFFFFFFu) + "WAVE" + kFmt + data, false, 0,
         "its RF64 size chunk 'ds64' is missing"},
        {"not a chunk file passes whole", std::string("fLaC") + std::string(60, '\xff'), true, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const zvmediatypes::SoundFileChunkCheck result = Check(c.file);
        EXPECT_EQ(result.usable, c.usable) << result.why;
        if (c.usable)
            EXPECT_EQ(result.usableSize, c.usableSize < 0 ? c.file.size() : uint64_t(c.usableSize));
        else
            EXPECT_EQ(result.why.rfind(c.why, 0), 0u) << result.why;
    }
}

TEST(SoundFileChunks, AFileOfMoreChunksThanTheBoundIsRefusedBeforeItsSoundData)
{
    std::string chunks = kFmt;
    for (uint32_t i = 0; i <= zvmediatypes::kMaxSoundFileChunks; ++i)
        chunks += Chunk("JUNK", "");
    const zvmediatypes::SoundFileChunkCheck result = Check(Wave(chunks + Chunk("data", "abcd")));
    EXPECT_FALSE(result.usable);
    EXPECT_EQ(result.why, "it holds more than 65536 chunks");
}

} // namespace

namespace {

// A format chunk that gives a rate of 0 refuses the file before the sound-file library reads it;
// any other rate passes.
TEST(SoundFileChunks, AFormatChunkGivingARateOfZeroIsRefused)
{
    const std::string data = Chunk("data", std::string(40, '\x01'));
    const std::string zeroFmt = Chunk("fmt ", Hex("01000100 00000000 00770100 02001000"));
    const zvmediatypes::SoundFileChunkCheck wav = Check(Wave(zeroFmt + data));
    EXPECT_FALSE(wav.usable);
    EXPECT_EQ(wav.why, "its header gives a sample rate of 0");
    EXPECT_TRUE(Check(Wave(kFmt + data)).usable);

    // AIFF's COMM: channels, frames, bits, then the 80-bit rate (48000 Hz: 400E BB80 0000 0000 0000).
    const auto comm = [](const std::string& rate) {
        const std::string payload = Hex("0001 00000014 0010") + Hex(rate);
        return "COMM" + Be32(uint32_t(payload.size())) + payload;
    };
    const std::string ssnd = "SSND" + Be32(8 + 40) + std::string(48, '\0');
    const auto aiff = [&](const std::string& chunks) { return "FORM" + Be32(uint32_t(4 + chunks.size())) + "AIFF" + chunks; };
    EXPECT_FALSE(Check(aiff(comm("0000 0000000000000000") + ssnd)).usable);
    EXPECT_TRUE(Check(aiff(comm("400E BB80000000000000") + ssnd)).usable);
}

} // namespace
