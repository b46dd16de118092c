// PNG files of single frames: what is written decodes to the frame's pixels, alpha included; a
// file in the way is replaced whole; a write that fails (a full disk, a missing folder, a frame
// without pixels) answers false and leaves the old file as it was, with nothing beside it.

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "FileSizeLimit.h"
#include "SmallTmpfs.h"
#include "TempFolders.h"
#include "VideoFrameTestSupport.h"
#include "hbe/VideoFormat.h"
#include "hbe/VideoFrameContent.h"
#include "hmc/SaveVideoFrameAsPng.h"
#include "zvplayer/VideoFrame.h"

namespace fs = std::filesystem;

namespace {

// Fills every byte of a packed buffer of four bytes a pixel, alpha included, so a lost channel or
// shifted row changes the comparison. With seed 1, byte 3 is 21 + 31 + 0 = 52; the i >> 6 term
// adds one more for each 64 bytes, and the seed sets frames apart.
boost::intrusive_ptr<zvplayer::VideoFrame> Frame(int width, int height, int seed)
{
    auto content = boost::make_shared<hbe::VideoFrameContent>();
    EXPECT_TRUE(content->ReserveBuffer(hbe::VideoFormat(25, width, height)));
    char* base = content->GetVideoFrameBaseAddress();
    for (int i = 0; i < width * height * 4; ++i)
        base[i] = char((i * 7 + seed * 31 + (i >> 6)) & 0xff);
    return new zvplayer::VideoFrame(content);
}

// Copies rowBytes * height bytes in memory order. Comparing this with a decoded picture works only
// because rows carry no padding.
std::vector<uint8_t> Pixels(const zvplayer::VideoFrame& frame)
{
    // The address is asked for through a non-const reference, hence the cast; the pixels are only
    // read.
    const auto& data = *frame.GetData();
    const auto* header = data.GetVideoFrameHeader();
    const char* base = const_cast<zvplayer::VideoFrameData&>(data).GetVideoFrameBaseAddress();
    return std::vector<uint8_t>(base, base + size_t(header->rowBytes) * size_t(header->height));
}

// Binary mode keeps the bytes exact. A file that cannot be opened reads as an empty string, so a
// caller must rule that out before comparing.
std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts direct entries only, which is enough to show a temporary file left beside the picture.
size_t Entries(const fs::path& folder) { return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator())); }

TEST(SaveVideoFrameAsPng, WritesTheFramesPixelsAndReplacesAFileInTheWay)
{
    hvtest::TempDir folder;
    const fs::path png = folder.Path() / "frame.png";
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // the save starts.
    std::ofstream(png) << "an older file";
    const auto frame = Frame(40, 30, 1);
    zvplayer::VideoFrame* handed = frame.get();
    ASSERT_TRUE(hmc::SaveVideoFrameAsPng(handed, zvcore::UTF8to16(png.string())));
    const videoframes::Picture picture = videoframes::DecodePng(png.string());
    EXPECT_EQ(picture.width, 40);
    EXPECT_EQ(picture.height, 30);
    EXPECT_EQ(picture.rgba, Pixels(*frame));
    EXPECT_EQ(Entries(folder.Path()), 1u);
}

// The first save makes a valid file to protect; the second must fail without touching it.
TEST(SaveVideoFrameAsPng, FailedWriteLeavesTheOldFileWhole)
{
    hvtest::TempDir folder;
    const fs::path png = folder.Path() / "frame.png";
    const auto small = Frame(8, 8, 2);
    zvplayer::VideoFrame* handed = small.get();
    ASSERT_TRUE(hmc::SaveVideoFrameAsPng(handed, zvcore::UTF8to16(png.string())));
    const std::string before = Bytes(png);
    ASSERT_FALSE(before.empty());

    // A picture of noise needs far more than the disk has left.
    const auto large = Frame(400, 300, 3);
    // 400 * 300 * 4 is 480,000 bytes of pixels, against a limit of 1024 for the file.
    handed = large.get();
    {
        // The limit lasts for this block only, so the checks below run without it.
        hbetest::FileSizeLimit full(1024);
        EXPECT_FALSE(hmc::SaveVideoFrameAsPng(handed, zvcore::UTF8to16(png.string())));
    }
    EXPECT_EQ(Bytes(png), before);
    // One entry means the failed save also removed whatever it had begun to write.
    EXPECT_EQ(Entries(folder.Path()), 1u);
}

TEST(SaveVideoFrameAsPng, FullDiskLeavesTheOldFileWhole)
{
    hvtest::TempDir folder;
    // Declared after the folder, so it is destroyed first, while the folder holding its path still
    // exists.
    hvtest::SmallTmpfs disk(folder.Path() / "disk", 256 * 1024);
    // Where the small disk cannot be mounted, the test is skipped rather than failed.
    if (!disk.Mounted())
        GTEST_SKIP() << disk.WhyNot();
    const fs::path png = disk.Path() / "frame.png";
    const auto small = Frame(8, 8, 5);
    zvplayer::VideoFrame* handed = small.get();
    ASSERT_TRUE(hmc::SaveVideoFrameAsPng(handed, zvcore::UTF8to16(png.string())));
    const std::string before = Bytes(png);
    // Filled only after the small frame is saved and read back, since that first save needs the
    // room.
    disk.FillLeaving(1024);
    const auto large = Frame(400, 300, 6);
    handed = large.get();
    EXPECT_FALSE(hmc::SaveVideoFrameAsPng(handed, zvcore::UTF8to16(png.string())));
    EXPECT_EQ(Bytes(png), before);
}

TEST(SaveVideoFrameAsPng, RefusesWhatCannotBeWritten)
{
    hvtest::TempDir folder;
    const auto frame = Frame(8, 8, 4);
    zvplayer::VideoFrame* handed = frame.get();
    EXPECT_FALSE(hmc::SaveVideoFrameAsPng(handed, zvcore::UTF8to16((folder.Path() / "missing" / "f.png").string())));
    EXPECT_FALSE(hmc::SaveVideoFrameAsPng(handed, u""));

    // A frame made without any content, unlike the one further down, whose content exists but has
    // no buffer.
    boost::intrusive_ptr<zvplayer::VideoFrame> empty(new zvplayer::VideoFrame);
    zvplayer::VideoFrame* none = empty.get();
    EXPECT_FALSE(hmc::SaveVideoFrameAsPng(none, zvcore::UTF8to16((folder.Path() / "empty.png").string())));
    zvplayer::VideoFrame* null = nullptr;
    EXPECT_FALSE(hmc::SaveVideoFrameAsPng(null, zvcore::UTF8to16((folder.Path() / "null.png").string())));
    // Pixels never reserved: a header of no size.
    boost::intrusive_ptr<zvplayer::VideoFrame> unsized(new zvplayer::VideoFrame(boost::make_shared<hbe::VideoFrameContent>()));
    zvplayer::VideoFrame* unsizedFrame = unsized.get();
    EXPECT_FALSE(hmc::SaveVideoFrameAsPng(unsizedFrame, zvcore::UTF8to16((folder.Path() / "unsized.png").string())));
    // No refusal may leave a file, and the missing parent folder must not have been created
    // either.
    EXPECT_EQ(Entries(folder.Path()), 0u);
}

TEST(VideoFrameContent, RefusesFormatsWithoutVideoOrTooLarge)
{
    hbe::VideoFrameContent content;
    EXPECT_FALSE(content.ReserveBuffer(hbe::VideoFormat()));
    EXPECT_FALSE(content.GetVideoFrameBaseAddress());
    // 32768 * 32768 * 4 is 4,294,967,296 bytes, one more than 32 bits can count.
    EXPECT_FALSE(content.ReserveBuffer(hbe::VideoFormat(25, 32768, 32768)));
    EXPECT_FALSE(content.GetVideoFrameHeader()->IsUsable());
    // The same object takes a good format after two refusals, so a refusal does not spoil it.
    // Three pixels of four bytes give rows of 12, with no padding.
    ASSERT_TRUE(content.ReserveBuffer(hbe::VideoFormat(25, 3, 2)));
    EXPECT_EQ(content.GetVideoFrameHeader()->rowBytes, 12);
    EXPECT_TRUE(content.GetVideoFrameHeader()->IsUsable());
}

} // namespace
