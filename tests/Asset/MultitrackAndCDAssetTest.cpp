// The assets of multitrack sessions and CD layouts over their back-end sequences, and the two files
// a document's recovery record names.
#include <gtest/gtest.h>

#include "Asset/AssetRecoveryData.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/CDAsset.h"
#include "Asset/MultitrackAsset.h"
#include "Constants/TypeIdentifiers.h"
#include "Metadata/Metadata.h"
#include "TestAssets.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/CDSequence.h"
#include "hbe/Clip.h"
#include "hbe/MediaReader.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/XmpMetadata.h"
#include "zvcore/proplist/PropList.h"
#include "zvplayer/Player.h"

namespace {

using app::AssetSpecifier;
using app::CDAsset;
using app::MultitrackAsset;

// Each call allocates a new specifier, and the returned smart pointer takes ownership of it, so no
// two assets here share one.
boost::intrusive_ptr<AssetSpecifier> Specifier(const zvcore::UTF16String& path) { return new AssetSpecifier(path); }

TEST(MultitrackAsset, ANewSessionHasItsFormatAndReadyMetadata)
{
    auto asset = MultitrackAsset::CreateNew(Specifier(u"/sessions/Mix.hvsx"), 48000, zvmediatypes::Create51ChannelLayout());
    hbe::AudioFormat format;
    asset->GetAudioFormat(format);
    EXPECT_EQ(format.GetSampleRate(), 48000);
    EXPECT_EQ(format.GetChannelLayout(), zvmediatypes::Create51ChannelLayout());
    ASSERT_TRUE(asset->GetMultitrackSequence());
    // A new session names its sequence after the file, extension included, while the display name
    // requested with false drops the extension: "Mix.hvsx" against "Mix". A session made with
    // Create uses the full path as the sequence name instead.
    EXPECT_EQ(asset->GetMultitrackSequence()->GetName(), u"Mix.hvsx");
    ASSERT_TRUE(asset->GetMetadata());
    ASSERT_TRUE(asset->GetMetadata()->GetXmpMetadata());
    EXPECT_TRUE(asset->GetMetadata()->GetXmpMetadata()->IsReadyForUse());
    // The metadata is prepared for the rate passed to CreateNew, so it agrees with the session's
    // format from the start.
    EXPECT_EQ(asset->GetMetadata()->GetReadyForUseSampleRate(), 48000);
    EXPECT_EQ(asset->GetType(), app::kMultitrackAssetID);
    EXPECT_TRUE(asset->HasAudio());
    EXPECT_EQ(asset->GetDisplayName(false), u"Mix");
}

TEST(MultitrackAsset, AnOpenedSessionIsStereo44100WithoutMetadataUntilConfigured)
{
    auto asset = MultitrackAsset::Create(Specifier(u"/sessions/Old.hvsx"));
    hbe::AudioFormat format;
    asset->GetAudioFormat(format);
    EXPECT_EQ(format.GetSampleRate(), 44100);
    EXPECT_EQ(format.GetChannelLayout(), zvmediatypes::CreateStereoChannelLayout());
    EXPECT_FALSE(asset->GetMetadata());
    EXPECT_EQ(asset->GetMultitrackSequence()->GetName(), u"/sessions/Old.hvsx");
    EXPECT_EQ(asset->GetDuration(), 0);
    // The asset keeps no duration of its own that could go stale: a change made on the sequence
    // shows in the next call.
    asset->GetMultitrackSequence()->SetDuration(4410);
    EXPECT_EQ(asset->GetDuration(), 4410);
}

TEST(MultitrackAsset, WithoutASequenceItAnswersTheDefaults)
{
    boost::intrusive_ptr<MultitrackAsset> asset(new MultitrackAsset);
    hbe::AudioFormat format;
    // A rate that differs from the default proves that the call overwrites the caller's format
    // even without a sequence, rather than leaving it untouched.
    format.SetSampleRate(1);
    asset->GetAudioFormat(format);
    EXPECT_EQ(format, hbe::AudioFormat());
    EXPECT_EQ(asset->GetDuration(), 0);
    EXPECT_FALSE(asset->CreatePlayer());
    EXPECT_FALSE(asset->HasVideo());
    // The bit depth can be set and read back with no sequence to pass it to.
    asset->SetBitDepth(pliox::kAudioSampleType_16Bit);
    EXPECT_EQ(asset->GetBitDepth(), pliox::kAudioSampleType_16Bit);

    // A rate that makes no sequence leaves the new session without one, not broken.
    auto bad = MultitrackAsset::CreateNew(Specifier(u"/s.hvsx"), 0, zvmediatypes::CreateStereoChannelLayout());
    // CreateNew still returns an asset for a rate of 0, so callers have to check the sequence and
    // not just the asset.
    EXPECT_FALSE(bad->GetMultitrackSequence());
    EXPECT_FALSE(bad->CreatePlayer());
}

TEST(MultitrackAsset, HasVideoOnlyWhenTheFirstVideoTrackStartsWithAVideoClip)
{
    // The clips and tracks come from lambdas so that each use gets a fresh object and no row
    // shares one with another.
    auto audioClip = [] {
        return hbe::AudioSourceSequenceClip::Create(
            hbe::AudioSourceSequence::CreateEmpty(u"a", hbe::AudioFormat::CreateDefaultAudioFormat(2, 44100)));
    };
    auto videoClip = [] { return hbe::VideoClip::Create(nullptr); };
    auto track = [] { return hbe::VideoClipTrack::Create(hbe::VideoFormat(), 44100, u"Video Reference"); };

    // The outer vector lists the video tracks in order, the inner one the clips of a track in the
    // order they are added.
    struct Row {
        const char* what;
        std::vector<std::vector<boost::intrusive_ptr<hbe::Clip>>> tracks;
        bool hasVideo;
    };
    // The rows separate the two conditions: the clip must be first on its track, and that track
    // must be the first. A video clip in second place, or on the second track, is not enough.
    const Row rows[] = {
        {"no video track", {}, false},
        {"an empty first track", {{}}, false},
        {"a video clip first", {{videoClip(), audioClip()}}, true},
        {"another clip first", {{audioClip(), videoClip()}}, false},
        {"video only on the second track", {{}, {videoClip()}}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto asset = MultitrackAsset::Create(Specifier(u"/s.hvsx"));
        auto sequence = asset->GetMultitrackSequence();
        for (const auto& clips : row.tracks) {
            auto t = track();
            for (const auto& clip : clips)
                t->AddClip(clip);
            // Inserting at the current track count appends, so the tracks keep the order of the
            // row: the first goes in at 0, the next at 1.
            sequence->InsertVideoClipTrack(t, sequence->GetVideoTrackGroup()->GetNumTracks());
        }
        EXPECT_EQ(asset->HasVideo(), row.hasVideo);
    }
}

TEST(MultitrackAsset, EverySessionGetsOneFormatDescriptionUntilItIsSet)
{
    auto first = MultitrackAsset::Create(Specifier(u"/a.hvsx"));
    auto second = MultitrackAsset::CreateNew(Specifier(u"/b.hvsx"), 48000, zvmediatypes::CreateStereoChannelLayout());
    boost::intrusive_ptr<MultitrackAsset> third(new MultitrackAsset);
    EXPECT_EQ(first->GetFormatDescription(), u"Orvane Halvern 1.0 Multitrack Session");
    EXPECT_EQ(second->GetFormatDescription(), first->GetFormatDescription());
    EXPECT_EQ(third->GetFormatDescription(), first->GetFormatDescription());

    // The description is overridden for one asset only. The first session keeps the common text,
    // and a reset brings the second back to it.
    second->SetFormatDescription(u"Imported Session");
    EXPECT_EQ(second->GetFormatDescription(), u"Imported Session");
    EXPECT_EQ(first->GetFormatDescription(), u"Orvane Halvern 1.0 Multitrack Session");
    second->ResetFormatDescription();
    EXPECT_EQ(second->GetFormatDescription(), first->GetFormatDescription());
}

TEST(MultitrackAsset, TheBitDepthIsKeptAndReachesTheSequence)
{
    auto asset = MultitrackAsset::Create(Specifier(u"/s.hvsx"));
    // 24 bit is the starting value, so the 16 bit set next can't pass by matching a default.
    EXPECT_EQ(asset->GetBitDepth(), pliox::kAudioSampleType_24Bit);
    asset->SetBitDepth(pliox::kAudioSampleType_16Bit);
    EXPECT_EQ(asset->GetBitDepth(), pliox::kAudioSampleType_16Bit);
    hbe::AudioFormat format;
    asset->GetAudioFormat(format);
    EXPECT_EQ(format.GetSampleType(), pliox::kAudioSampleType_16Bit);
}

TEST(MultitrackAsset, ItsPlayerIsAMultitrackPlayerOfTheSequence)
{
    auto asset = MultitrackAsset::Create(Specifier(u"/s.hvsx"));
    auto sequence = asset->GetMultitrackSequence();
    // Taken before the player exists. The later check asks only for an increase, so it doesn't
    // depend on how many references the player and its stream take.
    const int32_t before = sequence->RefCount();
    auto player = asset->CreatePlayer();
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->IsMultitrack());
    EXPECT_GT(sequence->RefCount(), before) << "held by the player and its stream";
}

TEST(MultitrackAsset, HoldsOtherAssetsAsAContainer)
{
    auto session = MultitrackAsset::Create(Specifier(u"/s.hvsx"));
    boost::intrusive_ptr<app::Asset> media(new assettest::TestAsset(Specifier(u"/media/take.wav")));
    session->AddAssets({media});
    // Lookup goes by the full path in the asset's specifier and returns the very object that was
    // added.
    EXPECT_EQ(session->FindAsset(u"/media/take.wav"), media);

    // A session inside a container is entered by a recursive traversal.
    app::AssetContainer& container = *session;
    std::vector<boost::intrusive_ptr<app::Asset>> visited;
    // A plain container that is not itself an asset, used to hold the session one level down.
    struct Outer : app::AssetContainer {} outer;
    outer.AddAssets({session});
    // The final true asks for recursion. The session is visited first and its content after it,
    // which gives two visits in that order.
    outer.Traverse([&](boost::intrusive_ptr<app::Asset> a) { visited.push_back(a); }, true);
    ASSERT_EQ(visited.size(), 2u);
    EXPECT_EQ(visited[0], boost::intrusive_ptr<app::Asset>(session));
    EXPECT_EQ(visited[1], media);
    // Removing through the base reference acts on the session itself, so the session is empty
    // afterwards.
    container.RemoveAssets({media});
    EXPECT_TRUE(session->Empty());
}

TEST(CDAsset, IsAlwaysADiscFormatWithoutAPlayer)
{
    auto asset = CDAsset::Create(Specifier(u"/layouts/Disc.hvcd"));
    ASSERT_TRUE(asset->GetCDSequence());
    // A float track: the layout still reports what a disc holds.
    auto audio = hbe::AudioSourceSequence::CreateEmpty(u"a", hbe::AudioFormat::CreateDefaultAudioFormat(2, 44100));
    std::vector<float> plane(1000, 0.25f);
    // Both channels read the same 1000-sample buffer, which has to outlive the AddAudio call
    // below.
    const float* planes[] = {plane.data(), plane.data()};
    audio->AddAudio(hbe::CreateAudioSelectionFromBuffers(0, 1000, 2, planes, 44100), false);
    // The sequence needs a track for the duration checks to mean something; with an empty layout,
    // comparing the two durations could pass as 0 against 0.
    ASSERT_TRUE(asset->GetCDSequence()->AppendCDTrack(audio, 0, 1000));
    hbe::AudioFormat format;
    asset->GetAudioFormat(format);
    EXPECT_EQ(format.GetSampleRate(), 44100);
    EXPECT_EQ(format.GetSampleType(), pliox::kAudioSampleType_16Bit);
    EXPECT_EQ(format.GetChannelLayout(), zvmediatypes::CreateStereoChannelLayout());
    EXPECT_EQ(asset->GetDuration(), asset->GetCDSequence()->GetDuration());
    EXPECT_GT(asset->GetDuration(), 0);
    EXPECT_FALSE(asset->CreatePlayer());
    EXPECT_TRUE(asset->HasAudio());
    EXPECT_EQ(asset->GetType(), app::kCDAssetID);
    EXPECT_EQ(asset->GetDisplayName(true), u"Disc.hvcd");
    // Create leaves the sequence unnamed even though the asset has a path; CreateNew passes the
    // disc name on to it.
    EXPECT_EQ(asset->GetCDSequence()->GetName(), u"");
}

TEST(CDAsset, ANewLayoutIsNamedAfterItsDisc)
{
    auto asset = CDAsset::CreateNew(u"My Disc");
    ASSERT_TRUE(asset->GetAssetSpecifier());
    // The specifier exists but carries only a name. With no extension to strip, both forms of the
    // display name are the same.
    EXPECT_FALSE(asset->GetAssetSpecifier()->HasPath());
    EXPECT_EQ(asset->GetDisplayName(true), u"My Disc");
    EXPECT_EQ(asset->GetDisplayName(false), u"My Disc");
    EXPECT_EQ(asset->GetCDSequence()->GetName(), u"My Disc");

    // Once it is saved, the file's name wins.
    asset->SetFullPath(u"/layouts/Saved.hvcd");
    EXPECT_EQ(asset->GetDisplayName(false), u"Saved");

    // Made without a factory function, the asset still answers with zero and an empty name.
    boost::intrusive_ptr<CDAsset> empty(new CDAsset);
    EXPECT_EQ(empty->GetDuration(), 0);
    EXPECT_EQ(empty->GetDisplayName(true), u"");
}

TEST(RecoveryData, TheAutoSaveFileAndTheOriginalPath)
{
    zvcore::proplist::PropList list;
    // A recognisable starting value shows that a failed lookup leaves the output argument alone.
    zvcore::UTF16String path = u"unchanged";
    EXPECT_TRUE(app::GetAutoSaveFileFromRecoveryData(list).IsEmpty());
    EXPECT_FALSE(app::GetOriginalFilePathFromRecoveryData(list, path));
    EXPECT_EQ(path, u"unchanged");

    list.SetValue("AutoSaveFile", u"");
    EXPECT_TRUE(app::GetAutoSaveFileFromRecoveryData(list).IsEmpty());
    // A value of the wrong type is treated like a missing one and gives an empty path. Each
    // SetValue on this key replaces the previous value, so the steps don't add up.
    list.SetValue("AutoSaveFile", int32_t(3)); // not text
    EXPECT_TRUE(app::GetAutoSaveFileFromRecoveryData(list).IsEmpty());
    list.SetValue("AutoSaveFile", u"/recovery/Mix autosave.hvsx");
    EXPECT_EQ(app::GetAutoSaveFileFromRecoveryData(list).FullPath(), u"/recovery/Mix autosave.hvsx");

    // Here presence is what counts: an empty text is reported as found and overwrites the output
    // with "", whereas an empty auto-save entry looks the same as none.
    list.SetValue("OriginalFilePath", u"");
    EXPECT_TRUE(app::GetOriginalFilePathFromRecoveryData(list, path));
    EXPECT_EQ(path, u"");
    list.SetValue("OriginalFilePath", u"/sessions/Mix.hvsx");
    EXPECT_TRUE(app::GetOriginalFilePathFromRecoveryData(list, path));
    EXPECT_EQ(path, u"/sessions/Mix.hvsx");
}

} // namespace
