// The crash-recovery form of wave assets and of an asset's identity: what is written, what a
// restore rebuilds from it, what it refuses, and a save over the source that recovery must follow.
#include <functional>

#include <gtest/gtest.h>

#include "Asset/AssetRecoveryData.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAssetOriginalInfo.h"
#include "Constants/PropertyListKeys.h"
#include "Metadata/Metadata.h"
#include "WaveAssetTestSupport.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "hbe/PlayList.h"
#include "hbe/PlayListItem.h"
#include "hbe/XmpMetadata.h"
#include "zvcore/proplist/PropList.h"

namespace {

using namespace wavetest;
using app::AssetSpecifier;
using app::WaveAsset;
using hbe::PlioxHost;
using zvcore::proplist::PropList;

// Used where identifiers are just written, parsed and compared; no file is opened with it.
const zvcore::utility::Guid kHandler = zvcore::utility::Guid::FromString("6f7b0a52-3c1d-4e8a-9b2f-0d4c5e6f7a81");

// --- an asset's identity in a recovery list

TEST(AssetRecoveryData, ASpecifierComesBackEqual)
{
    boost::intrusive_ptr<AssetSpecifier> written(
        new AssetSpecifier(u"/music/take.mkv", hbe::PlioxHandlerID(kHandler, u"MKV"), u"AudioStream=1"));
    PropList list;
    app::AddAssetSpecifierToRecoveryData(written, list);
    const PropList* sub = list.GetSubList("AssetSpecifierPath");
    ASSERT_TRUE(sub);
    // The names are compared as a vector, so their order counts as well as their presence.
    std::vector<std::string> keys;
    sub->GetPropertyNames(keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"Path", "PlioxHandler", "PlioxFileTypeId", "PrivateSettings"}));

    auto read = app::GetAssetSpecifierFromRecoveryData(list);
    ASSERT_TRUE(read);
    // A different object with equal content: reading builds a new specifier and does not hand back
    // the one that was written.
    EXPECT_NE(read, written);
    EXPECT_EQ(read->GetPath(), u"/music/take.mkv");
    EXPECT_EQ(read->GetPlioxHandlerID(), written->GetPlioxHandlerID());
    EXPECT_EQ(read->GetPrivateSettings(), u"AudioStream=1");
}

TEST(AssetRecoveryData, ANullSpecifierWritesFourEmptyValues)
{
    PropList list;
    // Null still writes a full sublist. A reader refuses a list that lacks any of the four
    // entries, so leaving them out would make it unreadable.
    app::AddAssetSpecifierToRecoveryData(nullptr, list);
    const PropList* sub = list.GetSubList("AssetSpecifierPath");
    ASSERT_TRUE(sub);
    for (const char* key : {"Path", "PlioxHandler", "PlioxFileTypeId", "PrivateSettings"}) {
        // The value starts as something other than empty, so an entry that was never read cannot
        // pass for an empty one.
        std::u16string value = u"unset";
        EXPECT_TRUE(sub->GetValue(key, value)) << key;
        EXPECT_EQ(value, u"") << key;
    }
    // Read back: an empty path, and the nil handler the empty text parses to.
    auto read = app::GetAssetSpecifierFromRecoveryData(list);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->GetPlioxHandlerID().handlerID.IsNil());
}

TEST(AssetRecoveryData, EitherFormIsReadOnlyWhenComplete)
{
    // The flat form keeps three strings at the top level. Its path uses the same key under which
    // the other form stores a sublist, so the type of that entry tells the two apart.
    PropList flat;
    flat.SetValue("AssetSpecifierPath", std::u16string(u"/old/take.wav"));
    flat.SetValue("AssetSpecifierPlioxHandler", kHandler.AsString());
    flat.SetValue("AssetSpecifierPlioxFileTypeId", std::u16string(u"WAV"));
    auto read = app::GetAssetSpecifierFromRecoveryData(flat);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetPath(), u"/old/take.wav");
    EXPECT_EQ(read->GetPlioxHandlerID(), hbe::PlioxHandlerID(kHandler, u"WAV"));
    // The flat form has no entry for private settings, so they come back empty and their absence
    // is no reason to refuse.
    EXPECT_EQ(read->GetPrivateSettings(), u"");

    // Each entry of either form is needed; one of another type counts as missing.
    for (const char* key : {"AssetSpecifierPath", "AssetSpecifierPlioxHandler", "AssetSpecifierPlioxFileTypeId"}) {
        // A new copy for each key, so exactly one entry is missing at a time.
        PropList damaged = flat;
        damaged.RemoveValue(key);
        EXPECT_FALSE(app::GetAssetSpecifierFromRecoveryData(damaged)) << key;
    }
    PropList full;
    app::AddAssetSpecifierToRecoveryData(new AssetSpecifier(u"/a.wav", kHandler, u""), full);
    for (const char* key : {"Path", "PlioxHandler", "PlioxFileTypeId", "PrivateSettings"}) {
        PropList damaged = full;
        damaged.GetSubList("AssetSpecifierPath")->RemoveValue(key);
        EXPECT_FALSE(app::GetAssetSpecifierFromRecoveryData(damaged)) << key;
        // Puts the key back as an integer. The entry is present again, so the refusal now comes
        // from its type.
        damaged.GetSubList("AssetSpecifierPath")->SetValue(key, int32_t(1));
        EXPECT_FALSE(app::GetAssetSpecifierFromRecoveryData(damaged)) << key;
    }
    EXPECT_FALSE(app::GetAssetSpecifierFromRecoveryData(PropList()));

    // Handler text that is no identifier is the nil identifier, as the parser leaves it.
    PropList odd = flat;
    // Entries must be present and of the right type, but their text is not judged: a malformed
    // handler gives a specifier with a nil handler, not a refusal.
    odd.SetValue("AssetSpecifierPlioxHandler", std::u16string(u"not a guid"));
    ASSERT_TRUE(app::GetAssetSpecifierFromRecoveryData(odd));
    EXPECT_TRUE(app::GetAssetSpecifierFromRecoveryData(odd)->GetPlioxHandlerID().handlerID.IsNil());
}

// --- wave assets

/// Fails when any value anywhere in the list holds samples (float arrays or bytes).
void ExpectNoSamples(const PropList& list, const std::string& where = "")
{
    std::vector<std::string> names;
    list.GetPropertyNames(names);
    for (const auto& name : names) {
        const auto type = list.GetPropertyType(name);
        // These checks do not stop the walk, so one run names all offending entries. The prefix
        // makes the message a path, such as "AudioSourceSequence/" followed by the entry's name.
        EXPECT_NE(type, zvcore::proplist::kPropertyType_FloatArray) << where << name;
        EXPECT_NE(type, zvcore::proplist::kPropertyType_DoubleArray) << where << name;
        EXPECT_NE(type, zvcore::proplist::kPropertyType_Data) << where << name;
        // Sublists are searched to any depth, since samples could hide in a nested part as easily
        // as at the top.
        if (type == zvcore::proplist::kPropertyType_PropList)
            ExpectNoSamples(*list.GetSubList(name), where + name + "/");
    }
}

class WaveAssetRecovery : public WaveAssetTest {
protected:
    /// A 16-bit stereo WAV opened in place, with two markers, one of them in the playlist.
    boost::intrusive_ptr<WaveAsset> MarkedAsset()
    {
        // Sets the fixture's path, so a test must call this function before it uses path_.
        path_ = Write("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 24000);
        boost::intrusive_ptr<app::Metadata> metadata(new app::Metadata);
        EXPECT_TRUE(metadata->Initialize({}, true));
        // The asset shares this metadata object, so the markers added below through the local
        // pointer become the asset's own.
        auto asset = OpenAsset(path_, PlioxHost::kNativePlugin_Wave, metadata);
        boost::intrusive_ptr<hbe::Marker> verse(new hbe::Marker(hbe::kMarkerType_Cue, u"verse", 4800, 2400));
        // The marker joins the container before a playlist item refers to it, so the item points
        // to a marker the metadata knows.
        metadata->GetMarkerContainer()->AddMarkers({new hbe::Marker(hbe::kMarkerType_Cue, u"intro", 100, 0), verse});
        metadata->GetPlayList().AddPlayListItems({new hbe::PlayListItem(verse, 3)}, -1);
        return asset;
    }

    std::string path_;
};

TEST_F(WaveAssetRecovery, RestoresEverythingFromReferences)
{
    auto asset = MarkedAsset();
    // Set to a value other than the default, so the check after the restore cannot pass by chance.
    asset->GetEffectsRack()->SetBypass(true);
    PropList list;
    // The key list below has no "stale" in it, so SerializeOut must empty the list it is given and
    // not add to what is there.
    list.SetValue("stale", true);
    asset->SerializeOut(list);

    std::vector<std::string> keys;
    list.GetPropertyNames(keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"AssetSpecifierPath", "Metadata", "AudioSourceSequence", "EffectsRack",
                                              "OriginalInfoDescription", "OriginalInfoPluginSettings", "IsConforming"}));
    ExpectNoSamples(list);
    // Starts as the opposite of the expected value, so a read that wrote nothing would be noticed.
    // The WAV is read in place and there is nothing to conform.
    bool conforming = true;
    EXPECT_TRUE(list.GetValue("IsConforming", conforming));
    EXPECT_FALSE(conforming);

    auto restored = AsWave(WaveAsset::CreateFromSerialized(list));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->GetAssetSpecifier()->GetPath(), zvcore::UTF8to16(path_));
    EXPECT_EQ(restored->GetAssetSpecifier()->GetPlioxHandlerID(), asset->GetAssetSpecifier()->GetPlioxHandlerID());
    EXPECT_EQ(restored->GetDuration(), 24000);
    // The list holds no samples, so this audio was read from the source file again.
    EXPECT_EQ(Samples(*restored->GetAudioSourceSequence(false), 1), FileSamples(path_, 1));

    const auto markers = restored->GetMetadata()->GetMarkerContainer()->GetAllMarkers();
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0]->GetName(), u"intro");
    EXPECT_EQ(markers[1]->GetName(), u"verse");
    EXPECT_EQ(markers[1]->GetLength(), 2400);
    const hbe::PlayList& playlist = restored->GetMetadata()->GetPlayList();
    ASSERT_EQ(playlist.Size(), 1u);
    // The item points to the very marker in the restored container and not to a copy, so a later
    // change to the marker shows in the playlist too.
    EXPECT_EQ((*playlist.GetItemsBegin())->GetMarker(), markers[1]);
    EXPECT_EQ((*playlist.GetItemsBegin())->GetNumLoops(), 3u);

    EXPECT_EQ(restored->GetEffectsRack()->GetName(), u"File: take.wav");
    EXPECT_TRUE(restored->GetEffectsRack()->GetBypass());
    const auto info = restored->GetOriginalInfo();
    EXPECT_EQ(info->GetFormatDescription(), asset->GetOriginalInfo()->GetFormatDescription());
    ASSERT_TRUE(info->GetSettings());
    EXPECT_EQ(info->GetSettings()->GetHandlerID(), asset->GetAssetSpecifier()->GetPlioxHandlerID());
    EXPECT_EQ(info->GetSettings()->GetSampleCount(), 24000);
    hbe::AudioFormat format;
    restored->GetAudioFormat(format);
    EXPECT_EQ(info->GetSettings()->GetAudioFormat(), format);

    // Connected to its sequence.
    int changes = 0;
    boost::signals2::scoped_connection c = restored->GetAssetAudioChangedSignal().connect(
        [&](boost::intrusive_ptr<hbe::AudioSequence>, int64_t, int64_t, int64_t) { ++changes; });
    // The edit is made on the sequence and counted through the asset's signal, which proves that
    // the restore connected the two.
    restored->GetAudioSourceSequence(false)->RemoveAudio(0, 10, true);
    EXPECT_EQ(changes, 1);
}

TEST_F(WaveAssetRecovery, MissingOriginalInfoKeysLeaveTheAssetUnnamedAndUnconnected)
{
    auto asset = MarkedAsset();
    PropList list;
    asset->SerializeOut(list);
    for (const char* key : {"OriginalInfoDescription", "OriginalInfoPluginSettings"}) {
        PropList damaged = list;
        damaged.RemoveValue(key);
        auto restored = AsWave(WaveAsset::CreateFromSerialized(damaged));
        ASSERT_TRUE(restored) << key;
        // The original info object is there but has no settings, so code that uses a restored
        // asset must check the settings for null.
        EXPECT_FALSE(restored->GetOriginalInfo()->GetSettings()) << key;
        EXPECT_EQ(restored->GetOriginalInfo()->GetFormatDescription(), u"") << key;
        EXPECT_EQ(restored->GetEffectsRack()->GetName(), u"") << key;
        // Without settings there is no handler to ask, so the asset cannot say that it can be
        // exported.
        EXPECT_FALSE(restored->CanExport(false)) << key;
        int changes = 0;
        boost::signals2::scoped_connection c = restored->GetAssetAudioChangedSignal().connect(
            [&](boost::intrusive_ptr<hbe::AudioSequence>, int64_t, int64_t, int64_t) { ++changes; });
        // The sequence itself still works and is shortened from 24000 to 23990 samples. Just the
        // asset fails to pass the change on.
        restored->GetAudioSourceSequence(false)->RemoveAudio(0, 10, true);
        EXPECT_EQ(changes, 0) << key;

        // Written again, without original info: both strings empty, and a restore of that builds
        // original info of the sequence with an empty description.
        PropList again;
        restored->SerializeOut(again);
        std::u16string description = u"unset", settings = u"unset";
        EXPECT_TRUE(again.GetValue("OriginalInfoDescription", description));
        EXPECT_TRUE(again.GetValue("OriginalInfoPluginSettings", settings));
        EXPECT_EQ(description, u"");
        EXPECT_EQ(settings, u"");
        // A missing key and an empty value are treated differently: a missing one leaves the asset
        // unconnected, while an empty one makes the restore build settings from the sequence and
        // name the rack.
        auto rebuilt = AsWave(WaveAsset::CreateFromSerialized(again));
        ASSERT_TRUE(rebuilt);
        ASSERT_TRUE(rebuilt->GetOriginalInfo()->GetSettings());
        EXPECT_EQ(rebuilt->GetOriginalInfo()->GetFormatDescription(), u"");
        // The rebuilt settings count the sequence as it was when written, after the ten samples
        // were removed.
        EXPECT_EQ(rebuilt->GetOriginalInfo()->GetSettings()->GetSampleCount(), rebuilt->GetDuration());
        EXPECT_EQ(rebuilt->GetEffectsRack()->GetName(), u"File: take.wav");
    }
}

TEST_F(WaveAssetRecovery, WithoutARestorableSequenceThereIsNoAsset)
{
    auto asset = MarkedAsset();
    PropList list;
    asset->SerializeOut(list);
    // Each entry damages its own copy of a good list. A sequence that is absent, of the wrong type
    // or inconsistent, as with a length of -5, ends the restore with null and not with a silent
    // asset.
    const std::pair<const char*, std::function<void(PropList&)>> damages[] = {
        {"no sequence", [](PropList& l) { l.RemoveValue("AudioSourceSequence"); }},
        {"sequence of another type", [](PropList& l) { l.SetValue("AudioSourceSequence", int32_t(3)); }},
        {"damaged sequence", [](PropList& l) { l.GetSubList("AudioSourceSequence")->SetValue("Duration", int64_t(-5)); }},
        {"empty list", [](PropList& l) { l.Clear(); }},
    };
    for (const auto& [name, damage] : damages) {
        PropList damaged = list;
        damage(damaged);
        EXPECT_FALSE(WaveAsset::CreateFromSerialized(damaged)) << name;
    }
    // The source file replaced since: its audio is not what the list describes.
    ASSERT_TRUE(mediatest::WriteSoundFile(path_ + ".new", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 24000));
    // The new file has the same format and length as the old one and takes its place under the
    // same name. The refusal therefore rests on which file it is, not on its path or shape. The
    // list used here is undamaged.
    std::filesystem::rename(path_ + ".new", path_);
    EXPECT_FALSE(WaveAsset::CreateFromSerialized(list));
}

TEST_F(WaveAssetRecovery, MissingOrDamagedMetadataRestoresEmpty)
{
    auto asset = MarkedAsset();
    PropList list;
    asset->SerializeOut(list);
    // Both kinds of damage lead to the same result. Unlike the audio, metadata can be lost without
    // losing the asset.
    const std::pair<const char*, std::function<void(PropList&)>> damages[] = {
        {"no metadata", [](PropList& l) { l.RemoveValue("Metadata"); }},
        {"unreadable packet", [](PropList& l) { l.GetSubList("Metadata")->SetValue("Xmp", std::string("<x:xmpmeta")); }},
    };
    for (const auto& [name, damage] : damages) {
        PropList damaged = list;
        damage(damaged);
        auto restored = AsWave(WaveAsset::CreateFromSerialized(damaged));
        ASSERT_TRUE(restored) << name;
        ASSERT_TRUE(restored->GetMetadata()) << name;
        ASSERT_TRUE(restored->GetMetadata()->GetXmpMetadata()) << name;
        // The replacement is ready to use, so code that works with the restored asset needs no
        // special case for lost metadata.
        EXPECT_TRUE(restored->GetMetadata()->GetXmpMetadata()->IsReadyForUse()) << name;
        // Markers and playlist are stored with the metadata, so they are lost along with it.
        EXPECT_TRUE(restored->GetMetadata()->GetMarkerContainer()->GetAllMarkers().empty()) << name;
        EXPECT_EQ(restored->GetMetadata()->GetPlayList().Size(), 0u) << name;
    }
}

TEST_F(WaveAssetRecovery, TheConformFlagComesWithTheSpecifierOnly)
{
    boost::intrusive_ptr<GatedReader> reader(new GatedReader(PathOf("take.flac"), 2, 40000, 1000));
    hbe::PlioxFileWrapper wrapper = WrapperOf(reader, hbe::PlioxHandlerID(Native(PlioxHost::kNativePlugin_LSF), u"FLAC"));
    auto asset = AsWave(WaveAsset::Create(
        new AssetSpecifier(zvcore::UTF8to16(PathOf("take.flac")), hbe::PlioxHandlerID(Native(PlioxHost::kNativePlugin_LSF), u"FLAC"), u""),
        wrapper, nullptr));
    PropList list;
    // Written while the reader's gate is still closed, so the asset has not finished conforming
    // and the flag is true. Opening the gate first would make the result depend on timing.
    asset->SerializeOut(list);
    reader->gate.Open();
    bool conforming = false;
    ASSERT_TRUE(list.GetValue("IsConforming", conforming));
    EXPECT_TRUE(conforming);

    boost::intrusive_ptr<AssetSpecifier> specifier;
    // Reads just the flag and the specifier from the list and builds no asset, so a caller can
    // learn which file was still being conformed.
    EXPECT_TRUE(WaveAsset::CheckSerializedDataForConformFlag(list, specifier));
    ASSERT_TRUE(specifier);
    EXPECT_EQ(specifier->GetPath(), zvcore::UTF8to16(PathOf("take.flac")));

    // A known object to recognise afterwards: if the call fails, the caller's pointer must still
    // hold it.
    const boost::intrusive_ptr<AssetSpecifier> untouched(new AssetSpecifier(u"untouched"));
    for (const char* key : {"IsConforming", "AssetSpecifierPath"}) {
        PropList damaged = list;
        damaged.RemoveValue(key);
        // Reset for each key, so one round cannot hide a change made in another.
        specifier = untouched;
        EXPECT_FALSE(WaveAsset::CheckSerializedDataForConformFlag(damaged, specifier)) << key;
        EXPECT_EQ(specifier, untouched) << key;
    }
    // Not conforming: false, and the specifier handed out.
    list.SetValue("IsConforming", false);
    specifier = untouched;
    // False has two meanings: the list lacked something, or the asset was not conforming. The
    // specifier tells them apart, as it is replaced in the second case and left alone in the
    // first.
    EXPECT_FALSE(WaveAsset::CheckSerializedDataForConformFlag(list, specifier));
    EXPECT_NE(specifier, untouched);
}

TEST_F(WaveAssetRecovery, ConformedAudioComesBackFromTheTemporaryFiles)
{
    const std::string path = Write("take.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, 30000);
    auto asset = OpenAsset(path, PlioxHost::kNativePlugin_LSF);
    bool finished = false;
    boost::signals2::scoped_connection c = asset->GetDecompressFinishedSignal().connect(
        [&](boost::intrusive_ptr<WaveAsset>, bool, int64_t, int64_t) { finished = true; });
    // The list is written after decompression has ended, so it refers to the complete conformed
    // audio. Written earlier, it would describe an asset still conforming, as in the test above.
    ASSERT_TRUE(assettest::PumpUntil([&] { return finished; }));
    PropList list;
    asset->SerializeOut(list);
    ExpectNoSamples(list);
    auto restored = AsWave(WaveAsset::CreateFromSerialized(list));
    ASSERT_TRUE(restored);
    // The restored samples are compared with the FLAC's own decoded audio, so a gap in the
    // temporary files would show.
    EXPECT_EQ(Samples(*restored->GetAudioSourceSequence(false), 0), FileSamples(path, 0));
    // The original info still names the handler of the source file, although the audio now comes
    // from temporary files.
    EXPECT_EQ(restored->GetOriginalInfo()->GetSettings()->GetHandlerID(), asset->GetAssetSpecifier()->GetPlioxHandlerID());
}

TEST_F(WaveAssetRecovery, ANewAssetRestoresWithoutAnyFile)
{
    // Mono at 32000 Hz differs from the stereo 48000 Hz used elsewhere, so a restore that fell
    // back to a fixed format would be caught.
    auto asset = AsWave(WaveAsset::CreateNew(u"Untitled", hbe::AudioFormat::CreateDefaultAudioFormat(1, 32000)));
    PropList list;
    asset->SerializeOut(list);
    auto restored = AsWave(WaveAsset::CreateFromSerialized(list));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->GetDisplayName(true), u"Untitled");
    EXPECT_EQ(restored->GetAudioSourceSequence(false)->GetSampleRate(), 32000);
    EXPECT_EQ(restored->GetOriginalInfo()->GetSettings()->GetHandlerID().handlerID, Native(PlioxHost::kNativePlugin_Wave));
    EXPECT_EQ(restored->GetOriginalInfo()->GetFormatDescription(), asset->GetOriginalInfo()->GetFormatDescription());
}

TEST_F(WaveAssetRecovery, ASaveOverTheSourceIsWhatRecoveryReadsAfterwards)
{
    auto asset = MarkedAsset();
    auto sequence = asset->GetAudioSourceSequence(false);
    // With false the range is silenced and not cut out, so samples 1000 to 9000 become zero and
    // the length stays 24000.
    ASSERT_TRUE(sequence->RemoveAudio(1000, 9000, false)); // silence in the middle
    // Copies taken before the save. They are the reference for both the restored asset and the
    // live sequence afterwards.
    const auto edited0 = Samples(*sequence, 0), edited1 = Samples(*sequence, 1);
    PropList beforeSave;
    // This list refers to the source file as it is now, before the save replaces it.
    asset->SerializeOut(beforeSave);

    boost::intrusive_ptr<FakeExport> save(new FakeExport);
    save->fileName = zvcore::UTF8to16(path_);
    // The export reads from the sequence whose source it is replacing, which is the hard case: the
    // sequence must not lose its audio in the process.
    save->write = sequence;
    save->settings = new hbe::PlioxAudioFileSettings(sequence->GetAudioFormat(), sequence->GetDuration(),
                                                     hbe::PlioxHandlerID(Native(PlioxHost::kNativePlugin_Wave), u"WAV"));
    // The asset learns of the save through this slot, which has to be connected before the job
    // runs, because the whole job is done inside ProcessStart.
    ASSERT_TRUE(save->ConnectToProcessingFinishedSignal([asset](hbe::AsyncOperationPtr job) { asset->OnExportFinished(job); }, 50));
    ASSERT_TRUE(save->ProcessStart(true));
    ASSERT_EQ(save->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);

    // The file the old list names was replaced by the save.
    EXPECT_FALSE(WaveAsset::CreateFromSerialized(beforeSave));
    PropList afterSave;
    asset->SerializeOut(afterSave);
    auto restored = AsWave(WaveAsset::CreateFromSerialized(afterSave));
    ASSERT_TRUE(restored);
    // The new list leads to the edited audio, with the silence included, on both channels.
    EXPECT_EQ(Samples(*restored->GetAudioSourceSequence(false), 0), edited0);
    EXPECT_EQ(Samples(*restored->GetAudioSourceSequence(false), 1), edited1);
    EXPECT_EQ(Samples(*sequence, 0), edited0); // the live sequence reads the same
}

} // namespace
