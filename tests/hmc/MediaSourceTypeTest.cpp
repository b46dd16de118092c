// The kind of a media file by what its container holds: only a container with a video stream is
// a video source.

#include <gtest/gtest.h>

#include <sndfile.h>

#include <string>

#include "MediaTestFiles.h"
#include "TempFolders.h"
#include "hmc/MediaSourceType.h"

namespace {

TEST(MediaSourceType, OnlyAContainerWithVideoIsAVideoSource)
{
    hvtest::TempDir dir;
    const auto path = [&](const char* name) { return (dir.Path() / name).string(); };
    ASSERT_TRUE(mediatest::WriteSoundFile(path("a.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 4800));
    mediatest::ContainerSpec video;
    ASSERT_TRUE(mediatest::WriteContainer(path("v.mp4"), video));
    mediatest::ContainerSpec audioOnly;
    audioOnly.videoFrames = 0;
    ASSERT_TRUE(mediatest::WriteContainer(path("a.m4a"), audioOnly));
    hvtest::WriteFile(dir.Path() / "x.mp4", "not media");

    const struct {
        std::string path;
        hmc::TandrelMediaSourceType type;
    } rows[] = {
        {path("v.mp4"), hmc::kTandrelMediaSourceType_Video},
        {path("a.m4a"), hmc::kTandrelMediaSourceType_Audio},
        {path("a.wav"), hmc::kTandrelMediaSourceType_Audio},
        // a video's extension on bytes that are no container
        {path("x.mp4"), hmc::kTandrelMediaSourceType_Unknown},
        {path("missing.mov"), hmc::kTandrelMediaSourceType_Unknown},
        {"", hmc::kTandrelMediaSourceType_Unknown},
    };
    for (const auto& r : rows)
        EXPECT_EQ(hmc::GetTandrelMediaSourceType(zvcore::UTF8to16(r.path)), r.type) << r.path;
}

} // namespace
