// The video asset: what it keeps of the file's reader, its length in samples, its names, the
// playback stream and the reader's two hooks; and the exact frames-to-samples conversion.
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "Asset/AssetSpecifier.h"
#include "Asset/VideoAsset.h"
#include "Asset/VideoFramesToSamples.h"
#include "Constants/TypeIdentifiers.h"
#include "Metadata/Metadata.h"
#include "PlioxFactoryTestSupport.h"
#include "hbe/AudioSourceSequence.h"
#include "zvplayer/Player.h"
#include "zvplayer/VideoPlaybackStream.h"

namespace {

using app::VideoAsset;
using factorytest::FakeVideoReader;

TEST(VideoFramesToSamples, IsExactAndZeroWhereTheLengthCannotBeGiven)
{
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // This is the largest 32-bit count held in 64 bits, so the products in the table below are
    // computed in 64 bits as well.
    constexpr int64_t kMaxFrames = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* what;
        int64_t frames;
        // Frames per second as a fraction, so that 30000/1001 is kept exactly where a
        // floating-point rate would be rounded.
        boost::rational<int64_t> rate;
        int64_t sampleRate;
        int64_t samples;
    };
    // The result is frames * sampleRate / rate: 300 * 48000 * 1001 / 30000 = 480480. With
    // 3000000000000000001/3000000000000000000 the exact quotient lies a hair below 48000000 and
    // truncates to 47999999; in double precision that rate would be exactly 1. (2^31 - 1) * 2^32
    // is 2^63 - 2^32 and still fits in 64 bits, but a sample rate of 2 doubles it past the limit,
    // which gives 0 and not a wrapped number.
    const Case cases[] = {
        {"29.97 frames per second", 300, {30000, 1001}, 48000, 480480},
        {"30 frames per second", 300, {30, 1}, 48000, 480000},
        {"truncated toward zero", 1, {3, 1}, 48000, 16000},
        {"a rate just under 1, whose terms overflow 64 bits when multiplied", 1000,
         {3000000000000000001, 3000000000000000000}, 48000, 47999999},
        {"nearly the largest length", kMaxFrames, {1, int64_t(1) << 32}, 1, kMaxFrames * (int64_t(1) << 32)},
        {"one that does not fit", kMaxFrames, {1, int64_t(1) << 32}, 2, 0},
        {"a damaged rate", kMaxFrames, {1, kMax}, 48000, 0},
        {"no frames", 0, {30, 1}, 48000, 0},
        {"a rate numerator of 0", 300, {0, 1}, 48000, 0},
        {"a sample rate of 0", 300, {30, 1}, 0, 0},
        {"a negative frame count", -300, {30, 1}, 48000, 0},
        {"a negative rate", 300, {-30, 1}, 48000, 0},
    };
    // The expectation does not stop the loop, so one run reports all failing rows, each with its
    // own description.
    for (const Case& c : cases)
        EXPECT_EQ(app::VideoFramesToSamples(c.frames, c.rate, c.sampleRate), c.samples) << c.what;
}

// Builds on the wave asset fixture, because a video asset also answers the wave asset's calls.
class VideoAssetTest : public wavetest::WaveAssetTest {
protected:
    /// The asset of a file the reader describes, opened by the native container handler.
    boost::intrusive_ptr<VideoAsset> Make(const boost::intrusive_ptr<FakeVideoReader>& reader,
                                          boost::intrusive_ptr<app::Metadata> metadata = nullptr)
    {
        // The same handler goes into the file wrapper and the specifier, so both name one source.
        const hbe::PlioxHandlerID handler(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_ImportBridge));
        hbe::PlioxFileWrapper wrapper = wavetest::WrapperOf(reader, handler);
        auto asset = VideoAsset::Create(new app::AssetSpecifier(u"/media/clip.mov", handler, u""), wrapper,
                                        std::move(metadata));
        // Create's result is cast down, and the cast gives null for another kind of asset. A test
        // that asserts the pointer therefore checks the type too. The new pointer takes its own
        // reference before the local one is dropped.
        return boost::intrusive_ptr<VideoAsset>(dynamic_cast<VideoAsset*>(asset.get()));
    }
};

TEST_F(VideoAssetTest, KeepsTheReaderAndGivesTheVideosLengthInSamples)
{
    // The test holds its own reference to the reader, so it can compare the asset's answers with
    // the reader's fields.
    boost::intrusive_ptr<FakeVideoReader> reader(new FakeVideoReader);
    const auto asset = Make(reader);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->GetType(), app::kVideoAssetID);
    EXPECT_EQ(asset->GetReader(), reader);
    EXPECT_DOUBLE_EQ(asset->GetFrameRate(), 30000.0 / 1001.0);
    // This is the figure that 300 frames at 30000/1001 give at 48000 samples per second in the
    // conversion test above.
    EXPECT_EQ(asset->GetVideoDuration(), 480480);
    EXPECT_EQ(asset->GetDuration(), 480480);
    hbe::VideoFormat format;
    asset->GetVideoFormat(format);
    EXPECT_EQ(format, reader->videoFormat);
    EXPECT_EQ(asset->GetVideoFormatDescription(), u"Fake video, 640 x 360");
    EXPECT_TRUE(asset->IsEditable());
    EXPECT_TRUE(asset->HasVideo());
    // A wave asset, but without audio: the file's audio has an asset of its own.
    EXPECT_FALSE(asset->HasAudio());
    EXPECT_FALSE(asset->CreatePlayer());
    EXPECT_FALSE(asset->GetCurrentProcessingJob(true));
    // The audio sequence exists but is empty, so a caller can use it without a null check. It also
    // shows that GetDuration takes its 480480 from the video and not from this sequence.
    EXPECT_EQ(asset->GetAudioSourceSequence(false)->GetDuration(), 0);
    hbe::AudioFormat audio;
    asset->GetAudioFormat(audio);
    // The rate the video's length is counted in, even though the asset has no audio.
    EXPECT_EQ(audio.GetSampleRate(), 48000);
    // Its metadata, given or made, is read-only.
    ASSERT_TRUE(asset->GetMetadata());
    EXPECT_TRUE(asset->GetMetadata()->IsReadOnly());
    boost::intrusive_ptr<app::Metadata> given(new app::Metadata);
    given->Initialize({}, true);
    // Pointer equality shows that the asset uses the caller's object and not a copy. The temporary
    // asset is gone after this line, and the next one reads the flag through the caller's own
    // pointer.
    EXPECT_TRUE(Make(reader, given)->GetMetadata() == given);
    EXPECT_TRUE(given->IsReadOnly());
}

TEST_F(VideoAssetTest, WithoutVideoFramesItKeepsNoReaderButTheFormatAndDescription)
{
    boost::intrusive_ptr<FakeVideoReader> reader(new FakeVideoReader);
    // The frame count decides whether the reader is kept. It has to be set before Make, where the
    // asset takes what it needs from the reader.
    reader->videoFrames = 0;
    const auto asset = Make(reader);
    EXPECT_FALSE(asset->GetReader());
    EXPECT_EQ(asset->GetFrameRate(), 0.0);
    EXPECT_EQ(asset->GetDuration(), 0);
    // The name is the reader's, so without one both forms are empty; the specifier's "clip.mov"
    // does not stand in for it.
    EXPECT_EQ(asset->GetDisplayName(true), u"");
    EXPECT_EQ(asset->GetDisplayName(false), u"");
    hbe::VideoFormat format;
    asset->GetVideoFormat(format);
    // These still match although the reader was not kept, so the asset must hold them itself.
    EXPECT_EQ(format, reader->videoFormat);
    EXPECT_EQ(asset->GetVideoFormatDescription(), u"Fake video, 640 x 360");
}

TEST_F(VideoAssetTest, ARateNumeratorOfZeroGivesNoLength)
{
    boost::intrusive_ptr<FakeVideoReader> reader(new FakeVideoReader);
    reader->videoFormat = hbe::VideoFormat(); // 0/1
    const auto asset = Make(reader);
    // The reader is kept because it still reports frames. The zero rate affects just the frame
    // rate and the length, where a division by it has to be avoided.
    EXPECT_TRUE(asset->GetReader());
    EXPECT_EQ(asset->GetFrameRate(), 0.0);
    EXPECT_EQ(asset->GetDuration(), 0);
}

TEST_F(VideoAssetTest, TheDisplayNameDropsOnlyWhatFollowsTheLastDot)
{
    struct Case {
        const char16_t* name;
        bool withExtension;
        const char16_t* shown;
    };
    // Without the extension, "clip.final.mov" loses ".mov" and keeps its first dot, and a name
    // without a dot stays whole.
    const Case cases[] = {
        {u"clip.final.mov", false, u"clip.final"},
        {u"clip.final.mov", true, u"clip.final.mov"},
        {u"noextension", false, u"noextension"},
    };
    for (const Case& c : cases) {
        boost::intrusive_ptr<FakeVideoReader> reader(new FakeVideoReader);
        reader->displayName = c.name;
        EXPECT_EQ(Make(reader)->GetDisplayName(c.withExtension), c.shown);
    }
}

TEST_F(VideoAssetTest, TheReaderIsToldOnceOfTheCloseAndOnceOfTheRelease)
{
    boost::intrusive_ptr<FakeVideoReader> reader(new FakeVideoReader);
    auto asset = Make(reader);
    // Closing and releasing are two separate notices: this call gives the first, and destroying
    // the asset gives the second.
    asset->SetAssetReadyForClose();
    EXPECT_EQ(reader->preparedForClose, 1);
    EXPECT_EQ(reader->videoReleased, 0);
    // Drops the last reference to the asset. The reader outlives it through the test's own
    // pointer, so its counters can still be read.
    asset.reset();
    EXPECT_EQ(reader->preparedForClose, 1);
    EXPECT_EQ(reader->videoReleased, 1);

    // A reader the asset did not keep is told nothing.
    boost::intrusive_ptr<FakeVideoReader> unkept(new FakeVideoReader);
    // With no frames the asset lets go of the reader, so neither hook may be called on it.
    unkept->videoFrames = 0;
    asset = Make(unkept);
    asset->SetAssetReadyForClose();
    asset.reset();
    EXPECT_EQ(unkept->preparedForClose, 0);
    EXPECT_EQ(unkept->videoReleased, 0);
}

// Reports its own destruction through a flag it refers to but does not own, so the flag must
// outlive the stream.
class Stream : public zvplayer::VideoPlaybackStream {
public:
    explicit Stream(bool& destroyed) : destroyed_(destroyed) {}
    ~Stream() override { destroyed_ = true; }

private:
    bool& destroyed_;
};

TEST_F(VideoAssetTest, ThePlaybackStreamIsReplacedSafely)
{
    const auto asset = Make(new FakeVideoReader);
    EXPECT_FALSE(asset->GetVideoPlaybackStream());
    bool firstGone = false, secondGone = false;
    asset->SetVideoPlaybackStream(new Stream(firstGone));
    // A raw pointer is taken so that the test adds no reference of its own, which would hide a
    // premature release and upset the count checked below.
    const zvplayer::VideoPlaybackStream* first = asset->GetVideoPlaybackStream().get();
    // The asset holds the only reference; setting the same stream again keeps it alive.
    asset->SetVideoPlaybackStream(asset->GetVideoPlaybackStream());
    EXPECT_FALSE(firstGone);
    EXPECT_EQ(asset->GetVideoPlaybackStream().get(), first);
    // A count of 1 shows that setting the same stream again neither leaked a reference nor gave up
    // the one the asset had.
    EXPECT_EQ(first->RefCount(), 1);
    asset->SetVideoPlaybackStream(new Stream(secondGone));
    EXPECT_TRUE(firstGone);
    // Null releases the second stream while the flags still exist. They are declared after the
    // asset and so are destroyed before it; a stream left in the asset would write to a dead flag.
    asset->SetVideoPlaybackStream(nullptr);
    EXPECT_TRUE(secondGone);
}

} // namespace
