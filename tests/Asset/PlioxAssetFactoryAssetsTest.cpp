// What the media-import factory builds of an opened file: a wave asset, or the video asset and the
// wave asset of a video's audio; the settings and metadata it reads, with their errors and
// warnings.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/PlioxAssetFactory.h"
#include "Asset/VideoAsset.h"
#include "Asset/WaveAssetOriginalInfo.h"
#include "ChunkFiles.h"
#include "Constants/TypeIdentifiers.h"
#include "Metadata/Metadata.h"
#include "PlioxFactoryTestSupport.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Marker.h"
#include "hbe/MarkerChunks.h"
#include "hbe/MarkerContainer.h"
#include "hbe/XmpMetadata.h"

namespace {

using namespace factorytest;
using hbe::PlioxHost;
using AssetList = std::vector<boost::intrusive_ptr<app::Asset>>;

// The fakes of this fixture go in under this one identifier, so a test that needs a different
// outcome adjusts the plug-in returned by Opening or installs it again after RemovePlugIns.
const Guid kPlugIn = Guid::FromString("01000000-0000-0000-0000-0000000000aa");

// Compared whole against the error record, so a change of wording in the factory must be made here
// too. The first three arrive as errors with code 1; the last two are warnings, which leave
// HasError false.
const char16_t* const kNoContent = u"This file has neither video nor audio data.";
const char16_t* const kGetSettings = u"Failed to get metadata resources and settings information for this file.";
const char16_t* const kCacheMetadata = u"Failed to cache metadata resources for this file.";
const char16_t* const kTooLarge = u"Non-Audio data exceeds 100 MB and will not be read.";
const char16_t* const kXmpRead = u"Metadata was found in the file but it is corrupted and could not be read.";

/// Mono 16-bit 48 kHz PCM of `frames` frames of silence, for hand-made WAV files.
chunktest::Chunk Data(size_t frames) { return {"data", std::string(frames * 2, '\0')}; }

// Start positions in the order the container lists its markers, without sorting, so a comparison
// checks the order as well. The metadata must have a marker container, as its pointer is followed
// without a check.
std::vector<int64_t> MarkerStarts(const app::Metadata& metadata)
{
    std::vector<int64_t> starts;
    for (const auto& marker : metadata.GetMarkerContainer()->GetAllMarkers())
        starts.push_back(marker->GetStart());
    return starts;
}

// Only the native wave handler gets a readable name. Any other identifier is spelled out, so a
// failed comparison shows which handler was tried unexpectedly.
std::vector<std::string> Names(const std::vector<Guid>& ids)
{
    std::vector<std::string> names;
    for (const Guid& id : ids)
        names.push_back(id == Native(PlioxHost::kNativePlugin_Wave) ? "Wave" : id.AsStdString());
    return names;
}

class FactoryAssets : public FactoryTest {
protected:
    std::string WriteBytes(const std::string& name, const std::string& bytes) const
    {
        const std::string path = PathOf(name);
        // The stream is a temporary: it is destroyed at the end of this statement, which flushes
        // and closes the file before a test opens it. Binary mode keeps line-end bytes in the
        // chunk data unchanged.
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return path;
    }

    /// A fake plug-in under kPlugIn that opens every file with the reader.
    std::shared_ptr<FakePlugIn> Opening(boost::intrusive_ptr<hbe::MediaReader> reader)
    {
        // Install hands the host the same shared object that is returned here, so a test can still
        // change withSettings or chunkSource after this call, as long as it does so before the
        // import. Install also notes the identifier for removal at TearDown.
        auto plugIn = Install(kPlugIn, {u"mov"});
        plugIn->opens = true;
        plugIn->reader = std::move(reader);
        return plugIn;
    }

    // Each call starts with an empty list, so the count a test sees is what this one import built.
    // The error record belongs to the caller and may still hold an earlier outcome.
    AssetList Create(const boost::intrusive_ptr<app::AssetSpecifier>& specifier, hbe::ExtendedErrorInfo& error,
                     const app::AssetCreationParams& params = {})
    {
        AssetList assets;
        app::PlioxAssetFactory::Create(specifier, params, assets, error);
        return assets;
    }
};

TEST_F(FactoryAssets, AWavBecomesOneWaveAssetRecordingItsOpenerWithTheMarkersOfItsCueChunk)
{
    const std::string path = WriteBytes(
        "take.wav", chunktest::Riff({{"fmt ", chunktest::FmtBody()}, {"cue ", chunktest::Cue({{1, 100}, {2, 24000}})},
                                     Data(48000)},
                                    false));
    hbe::ExtendedErrorInfo error;
    // The caller's private settings mean nothing to the handler that opens it: its own are kept.
    const AssetList assets = Create(Specifier("take.wav", {}, u"Bogus=1"), error);
    EXPECT_EQ(Names(TakeAttempts()), std::vector<std::string>{"Wave"}) << "no other handler declares .wav first";
    EXPECT_FALSE(error.HasError());
    EXPECT_EQ(error.GetWarningCount(), 0u);
    ASSERT_EQ(assets.size(), 1u);
    const auto wave = wavetest::AsWave(assets[0]);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->GetType(), app::kWaveAssetID);
    // Durations count sample frames: the data chunk has 48000 * 2 = 96000 bytes, and at two bytes
    // per mono frame that is 48000.
    EXPECT_EQ(wave->GetDuration(), 48000);
    const auto specifier = wave->GetAssetSpecifier();
    EXPECT_EQ(specifier->GetPath(), zvcore::UTF8to16(path));
    EXPECT_EQ(specifier->GetPlioxHandlerID(), hbe::PlioxHandlerID(Native(PlioxHost::kNativePlugin_Wave), u"WAV"));
    EXPECT_EQ(specifier->GetPrivateSettings(), u"");
    ASSERT_TRUE(wave->GetMetadata());
    // The second number of each cue pair is the marker's start; the first is only the point's
    // identifier and must not show up here.
    EXPECT_EQ(MarkerStarts(*wave->GetMetadata()), (std::vector<int64_t>{100, 24000}));
}

// A cue chunk may announce millions of points, each a marker held while the file is open: the
// first million are read, and a warning says how many were left out.
TEST_F(FactoryAssets, MarkersBeyondTheBoundAreLeftOutWithAWarning)
{
    // One point more than the bound, the smallest excess, so exactly one marker must be dropped
    // and a limit that is off by one shows in the counts below.
    std::vector<std::pair<uint32_t, uint32_t>> points(hbe::kMaxMarkersRead + 1);
    // Identifiers run from 1 without repeats, while the positions wrap at 48000 to stay inside the
    // 48000 frames of data. Many markers therefore share a start, and none may be merged with
    // another.
    for (uint32_t i = 0; i < points.size(); ++i)
        points[i] = {i + 1, i % 48000};
    WriteBytes("many.wav", chunktest::Riff({{"fmt ", chunktest::FmtBody()}, {"cue ", chunktest::Cue(points)}, Data(48000)},
                                           false));
    points = {};
    hbe::ExtendedErrorInfo error;
    const AssetList assets = Create(Specifier("many.wav"), error);
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_FALSE(error.HasError());
    ASSERT_EQ(error.GetWarningCount(), 1u);
    EXPECT_EQ(zvcore::UTF16to8(error.GetWarningText(0)),
              "The file holds more markers than are read: the first 1000000 were read, 1 were left out.");
    const boost::intrusive_ptr<app::Metadata> metadata = assets[0]->GetMetadata();
    ASSERT_TRUE(metadata);
    // The number left out is also kept on the metadata itself, so it can be asked for after the
    // error record is gone.
    EXPECT_EQ(metadata->GetMarkersLeftOut(), 1u);
    const hbe::MarkerList markers = metadata->GetMarkerContainer()->GetAllMarkers();
    ASSERT_EQ(markers.size(), hbe::kMaxMarkersRead);
    // The first points of the chunk: the one left out, the last, would have been the 21st at 40000.
    auto at = [&](int64_t start) {
        return std::count_if(markers.begin(), markers.end(), [&](const auto& m) { return m->GetStart() == start; });
    };
    // The points read have i from 0 to 999999, and 1000000 = 20 * 48000 + 40000: twenty full
    // rounds, then one more over positions 0 to 39999. So 39999 occurs 21 times and 40000 only 20,
    // as the dropped i = 1000000 falls on 40000.
    EXPECT_EQ(at(39999), 21);
    EXPECT_EQ(at(40000), 20);
}

// The packet's elements are never closed, so it cannot be parsed as XML. That must cost a single
// warning and no error, and the asset must still have a metadata object.
TEST_F(FactoryAssets, ADamagedXmpChunkIsAWarningAndTheImportGoesOn)
{
    WriteBytes("damaged.wav", chunktest::Riff({{"_PMX", "<x:xmpmeta><rdf:RDF>unclosed"}}));
    hbe::ExtendedErrorInfo error;
    const AssetList assets = Create(Specifier("damaged.wav"), error);
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_FALSE(error.HasError());
    ASSERT_EQ(error.GetWarningCount(), 1u);
    EXPECT_EQ(error.GetWarningText(0), kXmpRead);
    EXPECT_TRUE(assets[0]->GetMetadata());
}

TEST_F(FactoryAssets, NonAudioDataOverTheLimitIsLeftOutWithAWarning)
{
    // A chunk just over 100 MiB, as a hole in a sparse file: it is never read.
    const uint32_t big = uint32_t(app::Metadata::kMaxResourceSize) + 2;
    std::string head = chunktest::Riff({{"fmt ", chunktest::FmtBody()}}, false);
    std::string bigHeader = "big ";
    // The announced size is the limit plus 2, not plus 1: it stays even, so RIFF's word alignment
    // asks for no pad byte and the data chunk follows directly.
    chunktest::Le32(bigHeader, big);
    std::string tail = "data";
    chunktest::Le32(tail, 16);
    tail += std::string(16, '\0');
    // A RIFF size leaves out the first 8 bytes of the file, the tag and the size field itself. It
    // has to cover the big chunk in full, although its body is never written.
    const uint32_t riffSize = uint32_t(head.size() - 8 + bigHeader.size() + big + tail.size());
    // Riff computed the size at offset 4 for the head alone; it is overwritten so that the chunks
    // appended by hand lie inside the RIFF.
    head.replace(4, 4, std::string(reinterpret_cast<const char*>(&riffSize), 4));
    {
        std::ofstream file(PathOf("long.wav"), std::ios::binary);
        file << head << bigHeader;
        // Seeking past the end and writing there leaves a gap that reads as zeros. The tail has to
        // be written after it, or the file would end before the big chunk does. The enclosing
        // block closes the file before the import.
        file.seekp(std::streamoff(head.size() + bigHeader.size() + big));
        file << tail;
    }
    hbe::ExtendedErrorInfo error;
    const AssetList assets = Create(Specifier("long.wav"), error);
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_FALSE(error.HasError());
    ASSERT_EQ(error.GetWarningCount(), 1u);
    EXPECT_EQ(error.GetWarningText(0), kTooLarge);
    hbe::MetadataResourceList kept;
    assets[0]->GetMetadata()->GetUnknownMetadata(kept);
    for (const auto& resource : kept)
        EXPECT_LE(resource->GetSize(), app::Metadata::kMaxResourceSize);
}

TEST_F(FactoryAssets, AFileWithoutContentIsReportedAndStillBuilt)
{
    // With no channels the fake reports a default audio format and a duration of 0, and with no
    // frames there is no video, although its video format is still filled in.
    boost::intrusive_ptr<FakeVideoReader> reader(new FakeVideoReader);
    reader->channels = 0;
    reader->videoFrames = 0;
    Opening(reader);
    hbe::ExtendedErrorInfo error;
    const AssetList assets = Create(Specifier("empty.mov"), error);
    EXPECT_EQ(error.GetErrorCode(), 1);
    EXPECT_EQ(error.GetErrorText(), kNoContent);
    ASSERT_EQ(assets.size(), 1u);
    const auto wave = wavetest::AsWave(assets[0]);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->GetType(), app::kWaveAssetID);
    hbe::AudioFormat format;
    wave->GetAudioFormat(format);
    // The reader has no usable audio format to offer, so the empty wave asset comes out as stereo
    // at 48 kHz with no frames. Callers get an error and an asset together, and must not take the
    // error to mean an empty list.
    EXPECT_EQ(format.GetChannelCount(), 2);
    EXPECT_EQ(format.GetSampleRate(), 48000);
    EXPECT_EQ(wave->GetDuration(), 0);
}

TEST_F(FactoryAssets, SettingsThatCannotBeReadBuildNoAssetButTheReaderComesBack)
{
    boost::intrusive_ptr<FakeVideoReader> reader(new FakeVideoReader);
    // The open still succeeds and delivers its reader; only the settings are missing. This is a
    // failure after the handler search, so the search's own error text must not appear.
    Opening(reader)->withSettings = false;
    hbe::ExtendedErrorInfo error;
    EXPECT_TRUE(Create(Specifier("clip.mov"), error).empty());
    EXPECT_EQ(error.GetErrorCode(), 1);
    EXPECT_EQ(error.GetErrorText(), kGetSettings);

    // Cleared because Create left the very same text in it; without this the check below would
    // pass even if CreateReader reported nothing.
    error = hbe::ExtendedErrorInfo();
    // Starts as a real object so that the null afterwards proves CreateReader reset it, where a
    // null pointer passed in would prove nothing.
    boost::intrusive_ptr<app::Metadata> metadata(new app::Metadata);
    EXPECT_EQ(app::PlioxAssetFactory::CreateReader(Specifier("clip.mov"), {}, error, metadata), reader);
    EXPECT_FALSE(metadata);
    EXPECT_EQ(error.GetErrorText(), kGetSettings);

    // No reader at all: the metadata argument is left as it was.
    RemovePlugIns();
    // With the fake gone and no such file on disk, no handler can deliver a reader. The metadata
    // is reset only once a reader exists, so this object must survive.
    metadata = new app::Metadata;
    EXPECT_FALSE(app::PlioxAssetFactory::CreateReader(Specifier("clip.zzz"), {}, error, metadata));
    EXPECT_TRUE(metadata);
}

TEST_F(FactoryAssets, MetadataThatCannotBeCachedLeavesTheAssetsFreshEmptyMetadata)
{
    boost::intrusive_ptr<FakeVideoReader> reader(new FakeVideoReader);
    // The settings are delivered this time but name a file that was never written, so the failure
    // comes one step later than missing settings and costs only the metadata, not the assets.
    Opening(reader)->chunkSource = PathOf("gone.wav"); // its chunks cannot be read
    hbe::ExtendedErrorInfo error;
    const AssetList assets = Create(Specifier("clip.mov"), error);
    EXPECT_EQ(error.GetErrorCode(), 1);
    EXPECT_EQ(error.GetErrorText(), kCacheMetadata);
    ASSERT_EQ(assets.size(), 2u);
    const auto video = assets[0]->GetMetadata(), audio = assets[1]->GetMetadata();
    ASSERT_TRUE(video && audio);
    // Two separate objects: sharing one would let an edit of the audio's metadata show up in the
    // video's.
    EXPECT_NE(video, audio);
    for (const auto& metadata : {video, audio}) {
        ASSERT_TRUE(metadata->GetXmpMetadata());
        EXPECT_TRUE(metadata->GetXmpMetadata()->IsReadyForUse());
        hbe::MetadataResourceList resources;
        metadata->GetUnknownMetadata(resources);
        EXPECT_TRUE(resources.empty());
        EXPECT_TRUE(metadata->GetMarkerContainer()->Empty());
    }

    // The reader with its metadata: none, and the reason.
    error = hbe::ExtendedErrorInfo();
    boost::intrusive_ptr<app::Metadata> metadata(new app::Metadata);
    EXPECT_EQ(app::PlioxAssetFactory::CreateReader(Specifier("clip.mov"), {}, error, metadata), reader);
    // Create replaces unreadable metadata with empty objects, while CreateReader hands back null
    // and leaves the replacement to its caller.
    EXPECT_FALSE(metadata);
    EXPECT_EQ(error.GetErrorText(), kCacheMetadata);
}

TEST_F(FactoryAssets, AVideoGivesItsVideoAssetAndTheWaveAssetOfItsAudio)
{
    boost::intrusive_ptr<FakeVideoReader> reader(new FakeVideoReader);
    Opening(reader);
    hbe::ExtendedErrorInfo error;
    const AssetList assets = Create(Specifier("clip.mov", kPlugIn), error);
    EXPECT_FALSE(error.HasError());
    ASSERT_EQ(assets.size(), 2u);

    auto* video = dynamic_cast<app::VideoAsset*>(assets[0].get());
    ASSERT_TRUE(video);
    EXPECT_EQ(video->GetType(), app::kVideoAssetID);
    EXPECT_EQ(video->GetReader(), reader);
    // Video length is expressed in 48 kHz samples: 300 frames * 1001 / 30000 * 48000 = 480480. The
    // fake's audio is only 4800 frames long, so this also shows that the length comes from the
    // frame count.
    EXPECT_EQ(video->GetDuration(), 480480);
    EXPECT_EQ(video->GetAssetSpecifier()->GetPath(), zvcore::UTF8to16(PathOf("clip.mov")));
    EXPECT_EQ(video->GetAssetSpecifier()->GetPlioxHandlerID(), hbe::PlioxHandlerID(kPlugIn, u"FAKE"));
    EXPECT_TRUE(video->GetMetadata()->IsReadOnly());

    const auto audio = wavetest::AsWave(assets[1]);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->GetType(), app::kWaveAssetID);
    // Built from the reader's name "a/b.mov": the extension goes, giving "a/b", the slash becomes
    // a dash, and "_audio" is appended.
    EXPECT_EQ(audio->GetDisplayName(false), u"a-b_audio");
    EXPECT_EQ(audio->GetAudioSourceSequence(false)->GetName(), u"a-b_audio");
    EXPECT_FALSE(audio->GetAssetSpecifier()->HasPath());
    const hbe::PlioxHandlerID nativeWave(Native(PlioxHost::kNativePlugin_Wave));
    // The identifier has no format part, unlike the video's, which carries both the plug-in and
    // "FAKE". The audio asset has no path and counts as native wave, whichever handler opened the
    // video.
    EXPECT_EQ(audio->GetAssetSpecifier()->GetPlioxHandlerID(), nativeWave);
    ASSERT_TRUE(audio->GetOriginalInfo()->GetSettings());
    EXPECT_EQ(audio->GetOriginalInfo()->GetSettings()->GetHandlerID(), nativeWave);
    EXPECT_EQ(audio->GetOriginalInfo()->GetFormatDescription(), u"Fake AAC");
    hbe::AudioFormat format;
    audio->GetAudioFormat(format);
    EXPECT_EQ(format.GetChannelCount(), 2);
    EXPECT_EQ(format.GetSampleRate(), 48000);
    // The audio asset has a copy of the metadata, not the video's read-only one.
    ASSERT_TRUE(audio->GetMetadata());
    EXPECT_NE(audio->GetMetadata(), video->GetMetadata());
    EXPECT_FALSE(audio->GetMetadata()->IsReadOnly());
    // Its audio is decoded by a conform job; it ends with the whole audio.
    EXPECT_TRUE(audio->IsDecompressing());
    EXPECT_TRUE(assettest::PumpUntil([&] { return !audio->IsDecompressing(); }));
    // Compared only after the wait, since the length is settled when the conform job is done.
    EXPECT_EQ(audio->GetDuration(), reader->audioFrames);
}

TEST_F(FactoryAssets, WhatAVideoGivesFollowsTheParametersAndItsAudio)
{
    app::AssetCreationParams browsing, noAudioAsset;
    browsing.SetParametersForBrowsing();
    noAudioAsset.createAudioAssetForVideo = false;
    // Each row gives the expected asset types in list order. The last one differs from a file
    // without any content: here there is video, it just was not asked for, so the empty list comes
    // without an error.
    const struct {
        const char* what;
        app::AssetCreationParams params;
        int channels;
        std::vector<zvcore::utility::Guid> types;
    } cases[] = {
        {"browsing: the audio only", browsing, 2, {app::kWaveAssetID}},
        {"no audio channels: the video only", {}, 0, {app::kVideoAssetID}},
        {"no audio asset asked for", noAudioAsset, 2, {app::kVideoAssetID}},
        {"browsing a video without audio: nothing", browsing, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boost::intrusive_ptr<FakeVideoReader> reader(new FakeVideoReader);
        reader->channels = c.channels;
        Opening(reader);
        hbe::ExtendedErrorInfo error;
        std::vector<zvcore::utility::Guid> types;
        for (const auto& asset : Create(Specifier("clip.mov"), error, c.params))
            types.push_back(asset->GetType());
        EXPECT_EQ(types, c.types);
        EXPECT_FALSE(error.HasError());
        // Takes this row's fake out before the next is installed under the same identifier, so
        // each row meets only its own reader.
        RemovePlugIns();
    }
}

TEST_F(FactoryAssets, ARealVideoFileOpensThroughTheNativesIntoBothAssets)
{
    ASSERT_TRUE(mediatest::WriteContainer(PathOf("scene.mov"), {"mov", 30, true}));
    hbe::ExtendedErrorInfo error;
    const AssetList assets = Create(Specifier("scene.mov"), error);
    EXPECT_FALSE(error.HasError()) << zvcore::UTF16to8(error.GetErrorText());
    ASSERT_EQ(assets.size(), 2u);
    auto* video = dynamic_cast<app::VideoAsset*>(assets[0].get());
    ASSERT_TRUE(video);
    EXPECT_EQ(video->GetAssetSpecifier()->GetPlioxHandlerID().handlerID, Native(PlioxHost::kNativePlugin_ImportBridge));
    // 30 frames at 30000/1001 per second make 48048 samples. Multiplying first keeps the integer
    // division exact, and the product 1441440000 still fits a 32-bit int; a much longer clip would
    // not.
    EXPECT_EQ(video->GetDuration(), 30 * 1001 * 48000 / 30000);
    EXPECT_EQ(video->GetDisplayName(false), u"scene");
    const auto audio = wavetest::AsWave(assets[1]);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->GetDisplayName(false), u"scene_audio");
    EXPECT_TRUE(assettest::PumpUntil([&] { return !audio->IsDecompressing(); }));
    // A codec's priming and padding may add a frame or two of its own.
    EXPECT_NEAR(double(audio->GetDuration()), double(mediatest::ContainerAudioFrames({"mov", 30, true})), 2048.0);
}

TEST_F(FactoryAssets, ReadersAreMadeOnSeveralThreadsAtOnce)
{
    // Each thread gets a file of its own, and 800 frames is the length the workers look for.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(mediatest::WriteSoundFile(PathOf("t" + std::to_string(i) + ".wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                              1, 8000, 800));
    app::AssetCreationParams browsing;
    browsing.SetParametersForBrowsing();
    // Workers only count successes, and the comparison is made once on the main thread. Their
    // opens also reach the fixture's listener at the same time, which is why its list of attempts
    // is guarded by a mutex.
    std::atomic<int> opened{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([&, i] {
            for (int round = 0; round < 20; ++round) {
                hbe::ExtendedErrorInfo error;
                const auto specifier = Specifier("t" + std::to_string(i) + ".wav");
                if (auto reader = app::PlioxAssetFactory::CreateReader(specifier, browsing, error);
                    reader && reader->GetDuration() == 800)
                    ++opened;
                hbe::ExtendedErrorInfo missing;
                // The failing path runs alongside the succeeding one, with its own error record,
                // and counts only if there is no reader and an error is reported.
                if (!app::PlioxAssetFactory::CreateReader(Specifier("none.wav"), browsing, missing) && missing.HasError())
                    ++opened;
            }
        });
    // The workers hold references to locals of this test, so they must be joined before it returns
    // and before the total is read.
    for (auto& worker : workers)
        worker.join();
    // Four threads, 20 rounds and two successes a round make 160; a lower total means that an open
    // or an expected failure went wrong somewhere.
    EXPECT_EQ(opened, 4 * 20 * 2);
}

} // namespace
