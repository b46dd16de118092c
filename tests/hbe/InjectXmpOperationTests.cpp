// The metadata write into an existing WAV file: in the file itself when its chunks have room,
// else a whole rewrite beside it; either way the audio stays as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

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

ino_t Inode(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_ino;
}

/// The body of the first chunk `id` of a RIFF file in memory, or "-" when there is none.
std::string Body(const std::string& file, const char* id)
{
    for (size_t at = 12; at + 8 <= file.size();) {
        uint32_t size = 0;
        for (int i = 0; i < 4; ++i)
            size |= uint32_t(uint8_t(file[at + 4 + i])) << (8 * i);
        if (file.compare(at, 4, id) == 0)
            return file.substr(at + 8, size);
        at += 8 + size + (size & 1);
    }
    return "-";
}

boost::intrusive_ptr<hbe::XmpMetadata> Packet(const std::string& title)
{
    boost::intrusive_ptr<hbe::XmpMetadata> xmp(new hbe::XmpMetadata);
    EXPECT_TRUE(xmp->SetAudioTitle(zvcore::UTF8to16(title)));
    EXPECT_TRUE(xmp->SetBwfTimeOffset(4800));
    return xmp;
}

int Inject(const fs::path& path, const boost::intrusive_ptr<hbe::XmpMetadata>& xmp)
{
    const auto wave = hbe::PlioxHost::GetXmpHandlerIdForPlugin(
        hbe::PlioxHandlerID(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave)));
    boost::intrusive_ptr<hbe::InjectXmpOperation> op(
        new hbe::InjectXmpOperation(u"p", u"d", zvcore::UTF8to16(path.string()), xmp, wave));
    op->ProcessStart(true);
    return op->GetOperationStatus();
}

TEST(InjectXmpOperation, WritesInPlaceWhenTheChunksHaveRoomElseRewritesTheFile)
{
    hvtest::TempDir root;
    std::string audio;
    for (int i = 0; i < 64; ++i)
        audio += char(i * 7 + 1);
    const Chunk fmt{"fmt ", chunktest::FmtBody()}, data{"data", audio};
    const Chunk bext{"bext", chunktest::Bext(1, "2020-01-01", "01:02:03")};
    const Chunk roomy{"_PMX", "<old/>" + std::string(6000, '\0')}, small{"_PMX", "<old/>"};
    std::string damagedSize = chunktest::Riff({fmt, bext, roomy, data}, false);
    damagedSize[damagedSize.find("_PMX") + 6] = '\x7f'; // the XMP chunk claims far more than the file
    std::string oddEnd = chunktest::Riff({fmt, data, bext, small}, false);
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
        const ino_t before = Inode(path);
        const int status = Inject(path, Packet(row.title));
        const std::string after = hvtest::ReadFile(path);
        if (status != hbe::kAsyncOperationStatus_Completed) {
            // A file that cannot be rewritten is refused and left as it was.
            EXPECT_FALSE(row.inPlace);
            EXPECT_EQ(after, row.file);
            continue;
        }
        EXPECT_EQ(Inode(path) == before, row.inPlace);
        EXPECT_EQ(Body(after, "data"), audio);
        if (row.inPlace) {
            // Everything before the metadata chunks is the same bytes, the audio among them.
            const size_t first = std::min(row.file.find("bext"), row.file.find("_PMX"));
            EXPECT_EQ(after.substr(0, first).substr(8), row.file.substr(0, first).substr(8));
            uint32_t riff = 0;
            for (int i = 0; i < 4; ++i)
                riff |= uint32_t(uint8_t(after[4 + i])) << (8 * i);
            EXPECT_EQ(riff + 8u, after.size());
        }
        bool unreadable = true;
        hbe::XmpMetadata read;
        ASSERT_TRUE(read.ReadFromFile(zvcore::UTF8to16(path.string()), unreadable));
        EXPECT_FALSE(unreadable);
        zvcore::UTF16String title;
        ASSERT_TRUE(read.GetAudioTitle(title));
        EXPECT_EQ(zvcore::UTF16to8(title), row.title);
        const std::string written = Body(after, "bext");
        ASSERT_GE(written.size(), 346u);
        EXPECT_EQ(written.substr(338, 8), std::string("\xc0\x12\0\0\0\0\0\0", 8));
        hbe::MetadataResourceList resources;
        hbe::MediaChunkReport report;
        ASSERT_TRUE(hbe::ReadMetadataChunksFromFile(zvcore::UTF8to16(path.string()), resources, &report));
        EXPECT_FALSE(report.damaged) << (report.problems.empty() ? "" : report.problems.front());
    }
}

TEST(InjectXmpOperation, SecondWriteOfARewrittenFileGoesInPlace)
{
    // The whole rewrite leaves the chunks a later write of the same size or smaller fits into.
    hvtest::TempDir root;
    std::string audio(4000, '\x11');
    const fs::path path =
        hvtest::WriteFile(root / "take.wav", chunktest::Riff({{"fmt ", chunktest::FmtBody()}, {"data", audio}}, false));
    ASSERT_EQ(Inject(path, Packet("first title")), hbe::kAsyncOperationStatus_Completed);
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

} // namespace
