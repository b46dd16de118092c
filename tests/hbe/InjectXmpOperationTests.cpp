// The metadata write into an existing WAV file: in the file itself when its chunks have room,
// else a whole rewrite beside it; either way the audio stays as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "ChunkFiles.h"
#include "TempFolders.h"
#include "hbe/AsyncOperation.h"
#include "hbe/InjectXmpOperation.h"
#include "hbe/MediaChunks.h"
#include "hbe/PlioxHost.h"
#include "hbe/XmpMetadata.h"

namespace {

namespace fs = std::filesystem;
using chunktest::Chunk;

// Tells the two ways of writing apart: a write into the file itself keeps the inode number, while
// a new file put in its place has another one.
ino_t Inode(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_ino;
}

/// The body of the first chunk `id` of a RIFF file in memory, or "-" when there is none.
std::string Body(const std::string& file, const char* id)
{
    // The walk starts at 12, past "RIFF", the size and "WAVE", and goes on only while a whole
    // 8-byte chunk header is left.
    for (size_t at = 12; at + 8 <= file.size();) {
        uint32_t size = 0;
        // Chunk sizes are little-endian. The cast to uint8_t comes first because a plain char of
        // 0x80 or more may be negative and would set the higher bits too.
        for (int i = 0; i < 4; ++i)
            size |= uint32_t(uint8_t(file[at + 4 + i])) << (8 * i);
        if (file.compare(at, 4, id) == 0)
            return file.substr(at + 8, size);
        // An odd body is followed by a pad byte that its size does not count: a body of 5 bytes
        // moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return "-";
}

// Metadata whose size follows the title, so a test picks the title length to make the packet fit
// its chunk or not. The offset of 4800 is the same for all titles; the tests look for it later in
// the raw "bext" bytes.
boost::intrusive_ptr<hbe::XmpMetadata> Packet(const std::string& title)
{
    boost::intrusive_ptr<hbe::XmpMetadata> xmp(new hbe::XmpMetadata);
    EXPECT_TRUE(xmp->SetAudioTitle(zvcore::UTF8to16(title)));
    EXPECT_TRUE(xmp->SetBwfTimeOffset(4800));
    return xmp;
}

// Runs one metadata write and gives its final status. The status is read right after ProcessStart
// returns, so the tests count on the operation having ended by then.
int Inject(const fs::path& path, const boost::intrusive_ptr<hbe::XmpMetadata>& xmp)
{
    const auto wave = hbe::PlioxHost::GetXmpHandlerIdForPlugin(
        hbe::PlioxHandlerID(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave)));
    boost::intrusive_ptr<hbe::InjectXmpOperation> op(
        new hbe::InjectXmpOperation(u"p", u"d", zvcore::UTF8to16(path.string()), xmp, wave));
    op->ProcessStart(true);
    return op->GetOperationStatus();
}

// Each row is a file layout and says whether the write must stay in the file. The inode decides
// which way was taken; then the audio, the title, the time offset and the chunk structure are
// checked on the result.
TEST(InjectXmpOperation, WritesInPlaceWhenTheChunksHaveRoomElseRewritesTheFile)
{
    hvtest::TempDir root;
    std::string audio;
    // The step of 7 gives 64 different byte values, so audio that was shifted, cut or reordered no
    // longer compares equal.
    for (int i = 0; i < 64; ++i)
        audio += char(i * 7 + 1);
    const Chunk fmt{"fmt ", chunktest::FmtBody()}, data{"data", audio};
    const Chunk bext{"bext", chunktest::Bext(1, "2020-01-01", "01:02:03")};
    // The first body has 6 + 6000 = 6006 bytes, enough for a packet with a short title; the second
    // has 6, too few for any packet with the long one.
    const Chunk roomy{"_PMX", "<old/>" + std::string(6000, '\0')}, small{"_PMX", "<old/>"};
    std::string damagedSize = chunktest::Riff({fmt, bext, roomy, data}, false);
    // The size field begins 4 bytes after the id, so + 6 is its third byte, worth 65536 a step.
    // The size 6006 (0x1776) becomes 0x7f1776, over 8 million.
    damagedSize[damagedSize.find("_PMX") + 6] = '\x7f'; // the XMP chunk claims far more than the file
    std::string oddEnd = chunktest::Riff({fmt, data, bext, small}, false);
    // The last body keeps 3 of its 6 bytes, while its chunk header and the RIFF size still count
    // all of them.
    oddEnd.resize(oddEnd.size() - 3); // the last chunk cut short

    const std::string longTitle(3000, 'L');
    struct Row {
        const char* name;
        std::string file;
        std::string title;
        bool inPlace;
    } rows[] = {
        {"room before the audio", chunktest::Riff({fmt, bext, roomy, data}, false), "short", true},
        {"last chunk grows at the end", chunktest::Riff({fmt, data, bext, small}, false), longTitle, true},
        {"too large and not last", chunktest::Riff({fmt, bext, small, data}, false), longTitle, false},
        {"no XMP chunk yet", chunktest::Riff({fmt, data}, false), "short", false},
        {"no broadcast-wave chunk", chunktest::Riff({fmt, roomy, data}, false), "short", false},
        {"two XMP chunks", chunktest::Riff({fmt, roomy, bext, roomy, data}, false), "short", false},
        {"a chunk size past the end", damagedSize, "short", false},
        {"the last chunk cut short", oddEnd, "short", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path path = hvtest::WriteFile(root / "take.wav", row.file);
        // Taken after the row's file is written and before the operation runs, so a change can
        // only come from the operation.
        const ino_t before = Inode(path);
        const int status = Inject(path, Packet(row.title));
        const std::string after = hvtest::ReadFile(path);
        // Only rows that need a rewrite may end here; a row marked as in place must complete.
        if (status != hbe::kAsyncOperationStatus_Completed) {
            // A file that cannot be rewritten is refused and left as it was.
            EXPECT_FALSE(row.inPlace);
            EXPECT_EQ(after, row.file);
            continue;
        }
        // Checks both directions: an in-place row must keep its inode, and a rewrite must not.
        EXPECT_EQ(Inode(path) == before, row.inPlace);
        EXPECT_EQ(Body(after, "data"), audio);
        if (row.inPlace) {
            // Everything before the metadata chunks is the same bytes, the audio among them.
            const size_t first = std::min(row.file.find("bext"), row.file.find("_PMX"));
            // The first 8 bytes, "RIFF" and the size, are left out of the comparison because the
            // size changes when the last chunk grows at the end of the file.
            EXPECT_EQ(after.substr(0, first).substr(8), row.file.substr(0, first).substr(8));
            uint32_t riff = 0;
            for (int i = 0; i < 4; ++i)
                riff |= uint32_t(uint8_t(after[4 + i])) << (8 * i);
            // The RIFF size counts everything after its own 8 bytes, so a write that makes the
            // file longer must update it as well.
            EXPECT_EQ(riff + 8u, after.size());
        }
        // Starts as true, so the check below passes only if ReadFromFile itself sets it to false.
        bool unreadable = true;
        hbe::XmpMetadata read;
        ASSERT_TRUE(read.ReadFromFile(zvcore::UTF8to16(path.string()), unreadable));
        EXPECT_FALSE(unreadable);
        zvcore::UTF16String title;
        ASSERT_TRUE(read.GetAudioTitle(title));
        EXPECT_EQ(zvcore::UTF16to8(title), row.title);
        const std::string written = Body(after, "bext");
        // Must hold before the substr below, which reads 8 bytes from 338 and throws when the
        // start lies past the end.
        ASSERT_GE(written.size(), 346u);
        // The time reference of a "bext" chunk lies at 338, after texts of 256 + 32 + 32 + 10 + 8
        // bytes. 4800 is 0x12c0, stored low byte first as c0 12. The length 8 is given because the
        // literal holds zero bytes.
        EXPECT_EQ(written.substr(338, 8), std::string("\xc0\x12\0\0\0\0\0\0", 8));
        hbe::MetadataResourceList resources;
        hbe::MediaChunkReport report;
        ASSERT_TRUE(hbe::ReadMetadataChunksFromFile(zvcore::UTF8to16(path.string()), resources, &report));
        EXPECT_FALSE(report.damaged) << (report.problems.empty() ? "" : report.problems.front());
    }
}

// The file starts with neither metadata chunk, so the first write has to rewrite it. Both titles
// have 11 characters.
TEST(InjectXmpOperation, SecondWriteOfARewrittenFileGoesInPlace)
{
    // The whole rewrite leaves the chunks a later write of the same size or smaller fits into.
    hvtest::TempDir root;
    std::string audio(4000, '\x11');
    const fs::path path =
        hvtest::WriteFile(root / "take.wav", chunktest::Riff({{"fmt ", chunktest::FmtBody()}, {"data", audio}}, false));
    ASSERT_EQ(Inject(path, Packet("first title")), hbe::kAsyncOperationStatus_Completed);
    // The inode to keep is the one after the first write, since that write replaces the file.
    const ino_t rewritten = Inode(path);
    const std::string first = hvtest::ReadFile(path);
    ASSERT_EQ(Inject(path, Packet("next title!")), hbe::kAsyncOperationStatus_Completed);
    EXPECT_EQ(Inode(path), rewritten);
    EXPECT_EQ(Body(hvtest::ReadFile(path), "data"), Body(first, "data"));
    bool unreadable = true;
    hbe::XmpMetadata read;
    ASSERT_TRUE(read.ReadFromFile(zvcore::UTF8to16(path.string()), unreadable));
    zvcore::UTF16String title;
    ASSERT_TRUE(read.GetAudioTitle(title));
    EXPECT_EQ(title, u"next title!");
}

/// The chunks of a RIFF file in memory, in order, as (id, body); empty when the file does not hold
/// together: its RIFF size is not the file's, a chunk runs past the end or a pad byte is not 0.
std::vector<std::pair<std::string, std::string>> ChunkList(const std::string& file)
{
    const auto le32 = [&file](size_t at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(uint8_t(file[at + i])) << (8 * i);
        return v;
    };
    std::vector<std::pair<std::string, std::string>> chunks;
    // The length test comes first, as le32(4) needs those bytes to exist. Adding 8ull makes the
    // sum 64 bits wide, so a RIFF size close to 4 GiB does not wrap round.
    if (file.size() < 12 || file.compare(0, 4, "RIFF") != 0 || file.compare(8, 4, "WAVE") != 0 ||
        le32(4) + 8ull != file.size())
        return {};
    for (size_t at = 12; at < file.size();) {
        // With at least 8 bytes left, the subtraction in the next size check cannot go below zero.
        if (file.size() - at < 8)
            return {};
        const uint32_t size = le32(at + 4);
        // The room needed includes the pad byte: an odd body of 5 bytes needs 6.
        if (file.size() - at - 8 < size + (size & 1) || ((size & 1) && file[at + 8 + size] != '\0'))
            return {};
        chunks.emplace_back(file.substr(at, 4), file.substr(at + 8, size));
        at += 8 + size + (size & 1);
    }
    return chunks;
}

TEST(InjectXmpOperation, ARewriteKeepsEveryChunkItDoesNotReplaceByteForByte)
{
    hvtest::TempDir root;
    std::string audio;
    for (int i = 0; i < 64; ++i)
        audio += char(i * 5 + 3);
    // A 16-byte format body without the extension size: float samples (3), one channel, 48000
    // frames a second, 192000 bytes a second, 4 bytes a frame, 32 bits. The rewrite is expected to
    // add two zero bytes, giving 18.
    std::string floatFmt;
    chunktest::Le16(floatFmt, 3), chunktest::Le16(floatFmt, 1), chunktest::Le32(floatFmt, 48000);
    chunktest::Le32(floatFmt, 192000), chunktest::Le16(floatFmt, 4), chunktest::Le16(floatFmt, 32);
    const Chunk fmt{"fmt ", chunktest::FmtBody()}, data{"data", audio};
    const Chunk cue{"cue ", chunktest::Cue({{1, 8}, {2, 20}})};
    // Odd sizes, so each takes a pad byte.
    const Chunk list{"LIST", "adtl" + chunktest::Sub("labl", chunktest::Text(1, "Verse")) +
                                 chunktest::Sub("note", chunktest::Text(2, "odd"))};
    const Chunk other{"hvZZ", "another program's chunk"};
    const Chunk oldBext{"bext", chunktest::Bext(1, "2020-01-01", "01:02:03")}, oldXmp{"_PMX", "<old/>"};
    std::string cut = chunktest::Riff({fmt, cue, data}, false);
    // 61 of the 64 audio bytes remain, and the row below expects 60 of them after the rewrite.
    cut.resize(cut.size() - 3); // the audio cut short, in the middle of a frame

    using List = std::vector<std::pair<std::string, std::string>>;
    // The rows also fix where new metadata goes: "bext" right before the audio and "_PMX" after it
    // when the file had neither, or in the places of the old chunks when it had them.
    struct Row {
        const char* name;
        std::string file;
        List kept; // the chunks the rewrite must give, in order; "*" bodies are the new metadata
    } rows[] = {
        {"markers, lists and another program's chunk; no metadata yet",
         chunktest::Riff({fmt, cue, list, other, data}, false),
         {{"fmt ", fmt.body}, {"cue ", cue.body}, {"LIST", list.body}, {"hvZZ", other.body}, {"bext", "*"},
          {"data", audio}, {"_PMX", "*"}}},
        {"old metadata too small for the packet and not last: replaced where it lies",
         chunktest::Riff({fmt, oldBext, oldXmp, cue, data, list, other}, false),
         {{"fmt ", fmt.body}, {"bext", "*"}, {"_PMX", "*"}, {"cue ", cue.body}, {"data", audio}, {"LIST", list.body},
          {"hvZZ", other.body}}},
        {"a float format chunk gets the size of its extension",
         chunktest::Riff({{"fmt ", floatFmt}, list, data}, false),
         {{"fmt ", floatFmt + std::string(2, '\0')}, {"LIST", list.body}, {"bext", "*"}, {"data", audio},
          {"_PMX", "*"}}},
        {"audio cut short keeps its whole frames",
         cut,
         {{"fmt ", fmt.body}, {"cue ", cue.body}, {"bext", "*"}, {"data", audio.substr(0, 60)}, {"_PMX", "*"}}},
    };
    // 3000 characters cannot fit the old 6-byte "_PMX" body, which forces the rewrite in the row
    // that already has metadata.
    const std::string title(3000, 'T');
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path path = hvtest::WriteFile(root / "take.wav", row.file);
        // Unlike in the first test, a refusal is not accepted here: each of these files must be
        // rewritten.
        ASSERT_EQ(Inject(path, Packet(title)), hbe::kAsyncOperationStatus_Completed);
        const List after = ChunkList(hvtest::ReadFile(path));
        // Stops before the loop can index past row.kept. A result that does not hold together
        // fails here too, because ChunkList then gives an empty list.
        ASSERT_EQ(after.size(), row.kept.size());
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].first, row.kept[i].first) << i;
            if (row.kept[i].second != "*") {
                // Compared inside EXPECT_TRUE, so a mismatch prints the chunk id and not the
                // binary bodies.
                EXPECT_TRUE(after[i].second == row.kept[i].second) << after[i].first;
            }
        }
        bool unreadable = true;
        hbe::XmpMetadata read;
        ASSERT_TRUE(read.ReadFromFile(zvcore::UTF8to16(path.string()), unreadable));
        zvcore::UTF16String written;
        ASSERT_TRUE(read.GetAudioTitle(written));
        EXPECT_EQ(zvcore::UTF16to8(written), title);
        EXPECT_EQ(Body(hvtest::ReadFile(path), "bext").substr(338, 8), std::string("\xc0\x12\0\0\0\0\0\0", 8));
    }
}

} // namespace
