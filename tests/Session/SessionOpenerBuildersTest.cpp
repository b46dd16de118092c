// The opener's builders of components, racks, sends and the video reference track, over session
// records made here and read through the query interfaces.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Asset/AssetSpecifier.h"
#include "Asset/MultitrackAsset.h"
#include "Constants/PreferenceSections.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Preferences/ApplicationSettings.h"
#include "Session/SessionOpener.h"
#include "SessionRecords/ComponentRecords.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInfoTree.h"
#include "SessionRecords/SessionInterfaces.h"
#include "SessionRecords/TrackRecords.h"
#include "hbe/AudioEffectCompGroup.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioOutputComp.h"
#include "hbe/AudioTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/Clip.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoTrackGroup.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/AudioFilterProxy.h"
#include "zvaudiofilterhost/PresetData.h"
#include "zvcore/threads/Threads.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace {

using namespace app::session;
using zvcore::UTF16String;

// Passed to Initialize, SetValue and Terminate alike, so the switch is written to the same
// settings that are set up before it and taken down after it.
constexpr auto kFile = app::ApplicationSettings::ApplicationSettingsFile;
// A well-formed identity in braces. The call-order test needs only that the record's componentGuid
// is not the default one; the value itself is not compared. The sends test parses an identity
// without braces, so both spellings are accepted.
const char16_t* const kGuidText = u"{6B29FC40-CA47-1067-B31D-00DD010662DA}";

/// The application settings held in memory for one test, with the editor switch set; nothing is
/// read or written.
struct RackSettings {
    // The switch has to be in place before SetupEffectsRack runs, because it decides what the
    // opener does with a saved editorVisible: with true the effect shows its editor, with false it
    // stays closed, while the saved rectangle is restored either way.
    explicit RackSettings(bool restoreEditors)
    {
        // Initialize comes before SetValue, which needs the settings to exist. The destructor
        // holds the matching Terminate.
        app::ApplicationSettings::Get().Initialize(false, kFile, nullptr);
        app::ApplicationSettings::Get().SetValue<bool>(app::kSection_RootPrefsPanelsEffectsRack,
                                                       u"RestoreWhenOpeningSessions", restoreEditors, nullptr, kFile);
    }
    // The object is a local of its test, so this also runs when an ASSERT leaves the test early,
    // and the next test does not inherit the switch through the shared settings object.
    ~RackSettings() { app::ApplicationSettings::Get().Terminate(kFile, false); }
};

/// A component that writes down every call the builder makes of it.
class RecordingComponent : public hbe::AudioComponent {
public:
    // Gives the component as many audio parameters as asked for, named by index: 0 gives P0 and 1
    // gives P1. The index is added to a single character, so names are digits only for the first
    // ten parameters.
    explicit RecordingComponent(int parameters)
    {
        std::vector<hbe::AudioParam::Description> d;
        for (int i = 0; i < parameters; ++i)
            d.push_back({u"P" + UTF16String(1, char16_t(u'0' + i)), -100.0f, 100.0f, 0.0f,
                         hbe::AudioParamNormalizer::Scale::Linear});
        // With a count of 0 the base class is not handed an empty list; the component simply has
        // no parameters.
        if (parameters > 0)
            SetParameters(std::move(d));
    }
    // Written down but not forwarded to the base class, as are FinishLoadingSettings and
    // SetBypass. SetGuid and SetParam do forward, so the component really takes the identity and
    // the values.
    void StartLoadingSettings() override { calls.push_back("start"); }
    void SetGuid(const zvcore::utility::Guid& guid) override
    {
        calls.push_back("guid");
        AudioComponent::SetGuid(guid);
    }
    // The value is cut to a whole number for the text, so 5.0f gives "param0=5" and -3.0f gives
    // "param1=-3"; expected values have to be whole. The call is noted before the base class
    // judges the index, so an index the component lacks appears too.
    bool SetParam(int index, float value) override
    {
        calls.push_back("param" + std::to_string(index) + "=" + std::to_string(int(value)));
        return AudioComponent::SetParam(index, value);
    }
    // The cancelled form gets a text of its own, so a load that ends as cancelled cannot pass for
    // one that ends normally.
    void FinishLoadingSettings(bool cancelled) override { calls.push_back(cancelled ? "finish(true)" : "finish"); }
    void SetBypass(bool bypass) override { calls.push_back(bypass ? "bypass" : "on"); }

    // The order test compares the whole list, so an additional, missing or swapped call fails it.
    std::vector<std::string> calls;
};

// Sets the value in the component's own parameter record and hands that record back, so a caller
// can go on to give it a name, keyframes or flags.
boost::intrusive_ptr<AudioParameterInfo> Param(AudioComponentInfo& c, uint32_t index, float value)
{
    auto p = GetOrCreateParameter(c, index);
    p->value = value;
    return p;
}

// Appends in the order of the calls, without sorting and without looking for an equal time, so a
// test can deliver keyframes out of order or twice for one time.
void AddKeyframe(AudioParameterInfo& p, float value, int64_t time)
{
    Keyframe k;
    k.value = value;
    k.time = time;
    p.keyframes.push_back(k);
}

/// One session record with one audio track, read through a query session.
struct SessionFixture {
    // The default member initializers below have already made info and track when this body runs.
    // The calling thread is registered as the main thread before a test builds anything on it.
    SessionFixture()
    {
        zvcore::threads::RegisterMainThread();
        info->sampleRate = 48000;
        track->id = 7;
        track->trackType = kTrackType_AudioClip;
        info->audioTracks.push_back(track);
    }
    // Each call makes a new session over the records and keeps it in query, so the session
    // outlives the call that returns one of its tracks. Index 0 is the track pushed by the
    // constructor. Tests fill the records first and ask afterwards.
    hsdk::InterfacePtr<hses::IQueryAudioTrack> TrackQuery()
    {
        query = app::CreateQuerySession(info, {});
        return hsdk::InterfacePtr<hses::IQueryAudioTrack>(query->GetAudioTrack(0));
    }
    // What a test writes into track->audio.volume is what the opener reads through this interface.
    hsdk::InterfacePtr<hses::IQueryAudioComponent> FaderQuery()
    {
        return hsdk::InterfacePtr<hses::IQueryAudioComponent>(TrackQuery()->GetFaderComponent());
    }
    // Makes the rack record at the first effect, so a track without effects has none. The slot is
    // not checked, which lets tests write a slot that is taken or past the rack. The reference
    // stays valid when more effects are added: the list holds pointers, and the record itself does
    // not move.
    EffectSlotInfo& AddEffect(const UTF16String& id, uint32_t slot, bool enabled = true)
    {
        if (!track->effectsRack)
            track->effectsRack = new EffectsRackInfo;
        boost::intrusive_ptr<EffectSlotInfo> e(new EffectSlotInfo);
        e->component->identifier = id;
        // Derived from the identifier, so "ext.Missing" is shown as "ext.Missing name"; a test can
        // tell which of the two texts the opener used.
        e->component->displayName = id + u" name";
        e->slotIndex = slot;
        e->enabled = enabled;
        track->effectsRack->effects.push_back(e);
        return *e;
    }
    // The opener comes from the caller, because its effect count and its lists of missing and
    // referenced effects add up over the racks it builds. No document is given.
    boost::intrusive_ptr<hbe::AudioHvCompRack> BuildRack(SessionOpener& opener)
    {
        boost::intrusive_ptr<hbe::AudioHvCompRack> rack = hbe::AudioHvCompRack::Create();
        // This rack belongs to no track that could give it a format, so it is set before the
        // effects go in. The channel maps expected later rest on these two channels.
        rack->SetAudioFormat(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000));
        opener.SetupEffectsRack(nullptr, rack,
                                hsdk::InterfacePtr<hses::IQueryEffectsRack>(TrackQuery()->GetEffectsRack()));
        return rack;
    }

    boost::intrusive_ptr<SessionInfo> info{new SessionInfo};
    boost::intrusive_ptr<AudioTrackInfo> track{new AudioTrackInfo};
    hsdk::InterfacePtr<hses::IQuerySession> query;
};

// The parameters of the record, not those of the component, decide whether settings are loaded at
// all. The component has two in all the cases, yet a record without values brings neither a start
// nor a finish, nor the identity it holds.
TEST(SessionOpenerComponents, CallsTheComponentInOrder)
{
    struct Case {
        const char* what;
        int parameters;
        bool withGuid;
        bool enabled;
        bool rackEffect;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"two values, identity, disabled", 2, true, false, false,
         {"start", "guid", "param0=5", "param1=-3", "finish", "bypass"}},
        {"no identity: no SetGuid", 2, false, true, false, {"start", "param0=5", "param1=-3", "finish", "on"}},
        {"a rack effect takes no bypass", 2, true, true, true, {"start", "guid", "param0=5", "param1=-3", "finish"}},
        {"no parameters: bypass only", 0, true, false, false, {"bypass"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fixture per case, so that no value or identity is left over from the case before.
        SessionFixture f;
        AudioComponentInfo& fader = *f.track->audio.volume;
        if (c.parameters > 0) {
            Param(fader, 0, 5.0f);
            Param(fader, 1, -3.0f);
        }
        // Without this the record keeps its default identity, for which SetGuid must not be
        // called.
        if (c.withGuid) {
            ASSERT_TRUE(zvcore::utility::Guid::StringToGUID(std::u16string_view(kGuidText), fader.componentGuid));
        }
        // The record says enabled and the component is asked for bypass, so the sense is turned
        // round: enabled false is expected as "bypass", true as "on".
        fader.enabled = c.enabled;
        boost::intrusive_ptr<RecordingComponent> component(new RecordingComponent(2));
        // For a rack effect the last argument is true and the bypass call is left out; whether
        // such an effect runs is kept by its slot, as IsSlotPowered shows in the rack test.
        SessionOpener().SetAudioComponent(component, f.FaderQuery(), c.rackEffect);
        EXPECT_EQ(component->calls, c.calls);
    }
}

// The keyframes arrive as 300, 100, 300 and must come out as 100, 300, with the value 3 at 300,
// not the 9 delivered later for the same time.
TEST(SessionOpenerComponents, RestoresKeyframesSortedAndSafeMarks)
{
    SessionFixture f;
    AudioComponentInfo& fader = *f.track->audio.volume;
    auto p0 = Param(fader, 0, 1.0f);
    AddKeyframe(*p0, 3.0f, 300);
    AddKeyframe(*p0, 1.0f, 100);
    AddKeyframe(*p0, 9.0f, 300); // same time: the first delivered stays
    p0->splinesEnabled = true;
    p0->safeDuringWrite = true;
    auto p1 = Param(fader, 1, 7.0f); // the component has no second audio parameter
    AddKeyframe(*p1, 2.0f, 50);

    // One parameter here against two in the record, so the second value and its keyframe find no
    // audio parameter.
    boost::intrusive_ptr<RecordingComponent> component(new RecordingComponent(1));
    SessionOpener().SetAudioComponent(component, f.FaderQuery(), false);

    const auto param = component->GetAudioParams()->GetAudioParam(0);
    const hvc::KeyframeSet keyframes = param->GetKeyframeContainer().GetKeyframes();
    // Asserted, because begin and rbegin below may not be read on an empty set.
    ASSERT_EQ(keyframes.size(), 2u);
    EXPECT_EQ(keyframes.begin()->GetTime(), 100);
    EXPECT_EQ(keyframes.rbegin()->GetTime(), 300);
    EXPECT_EQ(keyframes.rbegin()->GetValue(), 3.0f);
    EXPECT_TRUE(param->GetKeyframeContainer().AreSplinesEnabled());
    EXPECT_TRUE(param->IsSafeDuringWrite());
    // The value of the parameter without an audio parameter is still handed over.
    EXPECT_NE(std::find(component->calls.begin(), component->calls.end(), "param1=7"), component->calls.end());

    // Handing keyframes to a parameter the component lacks changes nothing.
    SessionOpener().AddKeyframesToComponent(component, 5, keyframes, false);
    // An empty set replaces what is there, it is not merged: the two keyframes restored above are
    // gone afterwards.
    SessionOpener().AddKeyframesToComponent(component, 0, {}, false);
    EXPECT_TRUE(param->GetKeyframeContainer().GetKeyframes().empty());
}

// Covers in one rack an effect that is found, one that is not, three records that get no slot and
// one whose identifier carries a prefix. The same opener then builds a second rack, to show what
// it carries over.
TEST(SessionOpenerRacks, FillsSlotsAndKeepsAMissingEffectAsAProxy)
{
    SessionFixture f;
    const RackSettings settings(true);
    // Disabled in the record, which must end up as an unpowered slot 3, not as a missing effect.
    EffectSlotInfo& amplify = f.AddEffect(u"hv.Amplify", 3, false);
    Param(*amplify.component, 0, 6.0f);
    amplify.component->editorVisible = true;
    amplify.component->editorRect = {10, 20, 410, 320};
    amplify.sideChainChannels = 2;
    // The first two pairs swap the two channels, so the sources read {1, 0}. The third must be
    // dropped without spoiling them.
    amplify.channelMap0 = {{0, 1}, {1, 0}, {7, 0}};
    EffectSlotInfo& missing = f.AddEffect(u"ext.Missing", 5);
    // The proxy has no real effect to ask for parameter names, so the names saved in the record
    // are the ones it must show.
    Param(*missing.component, 0, 0.25f)->name = u"Drive";
    Param(*missing.component, 1, 0.75f)->name = u"Tone";
    // Zero bytes at the start and in the middle, and a byte of 0xFF: the comparison further down
    // would fail if the data were cut at a zero or treated as text.
    missing.component->presetData = {0x00, 0xFF, 0x10, 0x00, 0x7A};
    missing.sideChainChannels = 4;
    f.AddEffect(u"hv.Amplify", 3);  // the slot is taken: the first stays
    f.AddEffect(u"hv.Amplify", 16); // past the rack
    // The largest uint32_t, which would read as -1 if it were turned into a signed int; it has to
    // be refused as well.
    f.AddEffect(u"hv.Amplify", 0xFFFFFFFFu);
    // The prefix is dropped when the effect is looked up: both the referenced list and the ID of
    // the effect in slot 8 read "hv.AnalogDelay".
    f.AddEffect(u"vst2.hv.AnalogDelay", 8);
    f.track->effectsRack->preFader = true;
    Param(*f.track->effectsRack->mix, 0, 0.5f);

    SessionOpener opener;
    const auto rack = f.BuildRack(opener);

    // All six records count, also the three that get no slot: the second one for slot 3 and those
    // for 16 and 0xFFFFFFFF.
    EXPECT_EQ(opener.GetEffectCount(), 6u);
    EXPECT_EQ(opener.GetMissingEffects(), std::vector<UTF16String>{u"ext.Missing name"});
    // Each identifier stands here once, in the order first met, so the four records of
    // "hv.Amplify" give one entry.
    EXPECT_EQ(opener.GetReferencedEffects(),
              (std::vector<UTF16String>{u"hv.Amplify", u"ext.Missing", u"hv.AnalogDelay"}));
    for (unsigned slot = 0; slot < hbe::AudioHvCompRack::kSlotCount; ++slot)
        EXPECT_EQ(bool(rack->GetSlotEffect(slot)), slot == 3 || slot == 5 || slot == 8) << slot;
    EXPECT_TRUE(rack->IsPreFader());
    EXPECT_FLOAT_EQ(rack->GetEffectCompGroup()->GetParam(hbe::AudioEffectCompGroup::kMix), 0.5f);

    const auto real = rack->GetSlotEffect(3);
    EXPECT_FALSE(rack->IsSlotPowered(3));
    EXPECT_TRUE(rack->IsSlotPowered(5));
    EXPECT_FLOAT_EQ(real->GetParameter(0), 6.0f);
    EXPECT_TRUE(real->IsEditorVisible());
    EXPECT_EQ(real->GetEditorRect(), (zvcore::geom::RectT<int>{10, 20, 410, 320}));
    EXPECT_EQ(real->GetSideChainTargetBus().GetLayout(), zvmediatypes::CreateStereoChannelLayout());
    EXPECT_EQ(real->GetChannelMap(zvaudiofilterhost::AudioFilter::kChannelMap_Input).GetSources(),
              (std::vector<int32_t>{1, 0})); // (7, 0) lies outside the stereo input
    EXPECT_EQ(real->GetChannelMap(zvaudiofilterhost::AudioFilter::kChannelMap_Output).GetSources(),
              (std::vector<int32_t>{0, 1})); // no pairs: the default map
    // Values that come from a session belong to no named preset, and restoring them must not count
    // as a change by the user, hence the dirty state is expected to be false.
    EXPECT_EQ(real->GetPresetName(), u"(Custom)");
    EXPECT_FALSE(real->GetDirtyState());
    EXPECT_EQ(rack->GetSlotEffect(8)->GetID(), u"hv.AnalogDelay");

    // The cast succeeds only for a proxy, so this tells a kept missing effect from one that was
    // really made.
    const auto proxy = boost::dynamic_pointer_cast<zvaudiofilterhost::AudioFilterProxy>(rack->GetSlotEffect(5));
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->GetID(), u"ext.Missing");
    EXPECT_EQ(proxy->GetDisplayName(), u"ext.Missing name");
    EXPECT_EQ(proxy->GetParameterDisplayName(1), u"Tone");
    EXPECT_FLOAT_EQ(proxy->GetParameter(1), 0.75f);
    EXPECT_TRUE(proxy->HasChunk());
    EXPECT_EQ(proxy->GetChunk(), missing.component->presetData);
    EXPECT_TRUE(proxy->GetSideChainTargetBus().GetLayout().empty());
    EXPECT_EQ(proxy->GetPresetName(), u"(Custom)");
    // Saving the proxy must give back the very bytes that came in, so a session saved where the
    // effect is not installed still holds its settings.
    zvcore::proplist::PropList saved;
    zvaudiofilterhost::PresetData savedPreset(saved);
    proxy->SaveSettings(savedPreset);
    EXPECT_EQ(savedPreset.GetChunkData(), missing.component->presetData);

    // A second rack with the same missing effect lists it no second time.
    SessionFixture other;
    other.AddEffect(u"ext.Missing", 0);
    other.BuildRack(opener);
    EXPECT_EQ(opener.GetMissingEffects().size(), 1u);
    // Six from the first rack and one from the second: the count grows with each record, while the
    // list of missing names does not repeat itself.
    EXPECT_EQ(opener.GetEffectCount(), 7u);
}

// The saved channel count picks the layout: 1, 2 and 6 are known, while 4 and 0 give an empty one.
// With the editor switch off, visibility is ignored but the rectangle is kept.
TEST(SessionOpenerRacks, SideChainLayoutsAndClosedEditors)
{
    const RackSettings settings(false);
    const std::pair<uint32_t, zvmediatypes::AudioChannelLayout> layouts[] = {
        {1, zvmediatypes::CreateMonoChannelLayout()},
        {2, zvmediatypes::CreateStereoChannelLayout()},
        {6, zvmediatypes::CreateBroadcast51ChannelLayout()},
        {4, {}},
        {0, {}},
    };
    SessionFixture f;
    // The index serves as the slot and as the last number of the rectangle, so an effect that got
    // its neighbour's rectangle is noticed.
    for (uint32_t i = 0; i < std::size(layouts); ++i) {
        EffectSlotInfo& e = f.AddEffect(u"hv.Amplify", i);
        e.sideChainChannels = layouts[i].first;
        e.component->editorVisible = true;
        e.component->editorRect = {1, 2, 3, int32_t(i)};
    }
    SessionOpener opener;
    const auto rack = f.BuildRack(opener);
    for (uint32_t i = 0; i < std::size(layouts); ++i) {
        SCOPED_TRACE(layouts[i].first);
        const auto effect = rack->GetSlotEffect(i);
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->GetSideChainTargetBus().GetLayout(), layouts[i].second);
        EXPECT_FALSE(effect->IsEditorVisible());
        EXPECT_EQ(effect->GetEditorRect(), (zvcore::geom::RectT<int>{1, 2, 3, int(i)}));
    }
}

// Of two sends the one without a destination is not made, and the other keeps its own slot 1
// instead of moving up to 0.
TEST(SessionOpenerSends, AssignsOnlySendsWithADestination)
{
    SessionFixture f;
    auto sequence = hbe::MultitrackSequence::Create(u"S", zvmediatypes::CreateStereoChannelLayout(), 48000);
    auto track = hbe::AudioClipTrack::Create(sequence->GetAudioFormat(), u"T");
    auto bus = hbe::BusTrack::Create(sequence->GetAudioFormat(), u"B");
    // Both tracks are in the sequence before the bus is asked for its ID, which the second send's
    // record then names as its destination.
    ASSERT_TRUE(sequence->InsertAudioClipTrack(track, 0, false));
    ASSERT_TRUE(sequence->InsertBusTrack(bus, 1, false));

    f.track->sendList = new SendListInfo;
    // Writes the volume as parameter 0, which is the one read back from the finished send.
    const auto addSend = [&](uint32_t index, uint32_t destination, bool pre, float volume) {
        boost::intrusive_ptr<AudioSendComponentInfo> s(new AudioSendComponentInfo);
        s->sendIndex = index;
        s->destinationTrackId = destination;
        s->preFader = pre;
        Param(*s, 0, volume);
        f.track->sendList->sends.push_back(s);
    };
    addSend(0, 0, true, 0.5f);            // feeds nothing
    addSend(1, uint32_t(bus->GetID()), true, 0.25f);
    // The send's output stage keeps the identity it was saved with.
    zvcore::utility::Guid outputID;
    ASSERT_TRUE(zvcore::utility::Guid::StringToGUID(std::u16string_view(u"6a1d3c2b-0f4e-4a77-9c65-1234567890ab"), outputID));
    f.track->sendList->sends.back()->output->componentGuid = outputID;

    SessionOpener opener;
    // SetupSendsForTrack is given only the record and the track, so the opener must know the
    // sequence beforehand.
    opener.SetSequence(sequence);
    opener.SetupSendsForTrack(f.TrackQuery(), track);
    EXPECT_FALSE(track->GetAudioSendComp(0));
    const auto send = track->GetAudioSendComp(1);
    ASSERT_TRUE(send);
    EXPECT_TRUE(send->IsPreFader());
    EXPECT_FLOAT_EQ(send->GetParam(0), 0.25f);
    ASSERT_TRUE(send->GetOutputComponent());
    EXPECT_EQ(send->GetOutputComponent()->GetGuid(), outputID);
}

/// The rack of the session's first clip track, alone in a record of its own, as text.
std::string RackTree(const SessionInfo& info)
{
    // Only the track type and the rack go into the new record. IDs, names and clips stay out, so
    // two texts can differ only through the rack. The rack is shared, not copied. Without a clip
    // track the text is that of an empty record.
    boost::intrusive_ptr<SessionInfo> only(new SessionInfo);
    for (const auto& track : info.audioTracks)
        if (track->trackType == kTrackType_AudioClip) {
            boost::intrusive_ptr<AudioTrackInfo> copy(new AudioTrackInfo);
            copy->trackType = kTrackType_AudioClip;
            copy->effectsRack = track->effectsRack;
            only->audioTracks.push_back(copy);
            break;
        }
    return WriteSessionInfoTree(*only);
}

// A round trip: the first pass starts from records made by hand, the second from the records the
// first pass produced. If both give the same text, building and saving lose nothing and add
// nothing.
TEST(SessionOpenerRacks, ASavedAndReopenedRackKeepsItsRecords)
{
    const RackSettings settings(true);
    SessionFixture f;
    EffectSlotInfo& amplify = f.AddEffect(u"hv.Amplify", 2);
    Param(*amplify.component, 0, -6.0f);
    amplify.component->editorVisible = true;
    amplify.component->editorRect = {5, 6, 305, 206};
    amplify.sideChainChannels = 2;
    EffectSlotInfo& missing = f.AddEffect(u"ext.Missing", 4, false);
    Param(*missing.component, 0, 0.5f)->name = u"Drive";
    missing.component->presetData = {1, 2, 3, 0, 255};
    f.track->effectsRack->preFader = true;
    Param(*f.track->effectsRack->mix, 0, 0.3f);

    // Records → a document's rack → records, twice: the second pass changes nothing.
    SessionOpener opener;
    // Builds the rack on a clip track of a new document, then takes the document's records. Unlike
    // BuildRack this passes a document, as the snapshot is taken from it. The document is closed
    // before the records are returned.
    const auto buildAndSnapshot = [&](const hsdk::InterfacePtr<hses::IQueryEffectsRack>& rackQuery) {
        boost::intrusive_ptr<app::MultitrackDocument> document(app::MultitrackDocument::Create(nullptr));
        const auto sequence = document->GetMultitrackSequence();
        const auto track = hbe::AudioClipTrack::Create(sequence->GetAudioFormat(), u"T");
        EXPECT_TRUE(sequence->InsertAudioClipTrack(track, 0, false));
        opener.SetupEffectsRack(document, track->GetAudioHvCompRack(), rackQuery);
        boost::intrusive_ptr<SessionInfo> info(new SessionInfo);
        std::map<zvcore::utility::Guid, unsigned> fileIds;
        document->GetSessionInfo(info, app::CreateEditSession(info, {}), fileIds, false, true, false);
        document->SetDocumentReadyForClose();
        return info;
    };
    const auto first = buildAndSnapshot(hsdk::InterfacePtr<hses::IQueryEffectsRack>(f.TrackQuery()->GetEffectsRack()));
    // Kept in a local, so the session is there as long as the rack interface taken from it is in
    // use.
    const auto session = app::CreateQuerySession(first, {});
    hsdk::InterfacePtr<hses::IQueryEffectsRack> reread;
    // The snapshot describes a whole document, so the clip track's place in it is not assumed: the
    // loop looks for the type and stops once it has a rack.
    for (uint32_t t = 0; t < session->GetAudioTrackCount() && !reread; ++t) {
        const hsdk::InterfacePtr<hses::IQueryAudioTrack> track(session->GetAudioTrack(t));
        if (track->GetTrackType() == kTrackType_AudioClip)
            reread = hsdk::InterfacePtr<hses::IQueryEffectsRack>(track->GetEffectsRack());
    }
    ASSERT_TRUE(reread);
    const auto second = buildAndSnapshot(reread);
    EXPECT_EQ(RackTree(*first), RackTree(*second));

    boost::intrusive_ptr<EffectsRackInfo> rack;
    for (const auto& track : first->audioTracks)
        if (track->trackType == kTrackType_AudioClip)
            rack = track->effectsRack;
    ASSERT_TRUE(rack);
    EXPECT_TRUE(rack->preFader);
    EXPECT_FLOAT_EQ(rack->mix->parameters.at(0)->value, 0.3f);
    // Saved racks list only the filled slots: slot 2 becomes entry 0 and slot 4 becomes entry 1.
    ASSERT_EQ(rack->effects.size(), 2u);
    EXPECT_TRUE(rack->effects[0]->component->editorVisible);
    EXPECT_EQ(rack->effects[0]->component->editorRect.right, 305);
    EXPECT_EQ(rack->effects[0]->sideChainChannels, 2u);
    EXPECT_FLOAT_EQ(rack->effects[0]->component->parameters.at(0)->value, -6.0f);
    EXPECT_EQ(rack->effects[1]->component->identifier, u"ext.Missing");
    EXPECT_EQ(rack->effects[1]->component->presetData, missing.component->presetData);
    // The switch of the missing effect survives too, though no real effect was there to hold it.
    EXPECT_FALSE(rack->effects[1]->enabled);
}

/// A session with one video track of the given clips.
struct VideoFixture {
    // The opener gets the fixture's own sequence here. A test that builds into a document has to
    // set both the opener's sequence and the fixture's again, since Track reads the latter.
    VideoFixture()
    {
        zvcore::threads::RegisterMainThread();
        info->sampleRate = 48000;
        video->id = 42;
        video->parameter.name = u"Picture";
        video->parameter.height = 90;
        video->parameter.hue = 200.0;
        video->parameter.minimized = true;
        info->videoTracks.push_back(video);
        opener.SetSequence(sequence);
    }
    // All clips last 1000 and begin 250 into their source, so the clip at 0 ends at 1000. The name
    // takes one digit: 1 gives "clip1". Without a picture the format is left as made, which sends
    // the opener to its fallback.
    ClipInfo& AddClip(uint32_t id, int64_t start, bool withVideo)
    {
        boost::intrusive_ptr<ClipInfo> c(new ClipInfo);
        c->index = id;
        c->startTime = start;
        c->duration = 1000;
        c->sourceStart = 250;
        c->name = u"clip" + UTF16String(1, char16_t(u'0' + id));
        if (withVideo) {
            c->videoFormat.format.SetFrameRate(25, 1);
            c->videoFormat.format.SetSize(640, 360);
        }
        video->clips.push_back(c);
        return *c;
    }
    // Checks on behalf of all the video tests that building brings no warning.
    void Build(const boost::intrusive_ptr<app::MultitrackDocument>& document = nullptr)
    {
        const auto session = app::CreateQuerySession(info, {});
        hbe::ExtendedErrorInfo warnings;
        opener.AddVideoTrackToSequence(document, session,
                                       hsdk::InterfacePtr<hses::IQueryVideoTrack>(session->GetVideoTrack(0)), warnings);
        EXPECT_EQ(warnings.GetWarningCount(), 0u);
    }
    boost::intrusive_ptr<hbe::VideoClipTrack> Track(size_t i) const
    {
        return sequence->GetVideoTrackGroup()->GetVideoClipTrack(i);
    }

    boost::intrusive_ptr<SessionInfo> info{new SessionInfo};
    boost::intrusive_ptr<VideoTrackInfo> video{new VideoTrackInfo};
    boost::intrusive_ptr<hbe::MultitrackSequence> sequence =
        hbe::MultitrackSequence::Create(u"S", zvmediatypes::CreateStereoChannelLayout(), 48000);
    SessionOpener opener;
};

// A video track without clips must not vanish: it keeps its name and ID, and the opener's key map
// finds it under the session's ID.
TEST(SessionOpenerVideo, WithoutClipsMakesOneEmptyNamedTrack)
{
    VideoFixture f;
    f.Build();
    ASSERT_EQ(f.sequence->GetVideoTrackGroup()->GetNumTracks(), 1u);
    EXPECT_EQ(f.Track(0)->GetName(), u"Picture");
    EXPECT_EQ(f.Track(0)->GetID(), 42);
    EXPECT_EQ(f.Track(0)->GetClips().size(), 0u);
    EXPECT_EQ(f.opener.GetTrackKeyMap().at(42), f.Track(0));
}

TEST(SessionOpenerVideo, AllClipsGoOntoOneTrackWithTheSessionTracksIdentity)
{
    VideoFixture f;
    f.AddClip(1, 0, true);
    f.AddClip(2, 5000, false); // no picture in the session: the fallback format
    f.AddClip(3, 9000, true).selected = true;
    // The third clip loses its name; Build still expects no warning.
    f.video->clips[2]->name.clear();
    f.video->selected = true;
    boost::intrusive_ptr<app::MultitrackDocument> document(app::MultitrackDocument::Create(nullptr));
    // Selections are held by the document, so the clips must go into the document's own sequence.
    // The fixture's member is changed with it, or Track would look into the empty sequence made at
    // the start.
    f.opener.SetSequence(document->GetMultitrackSequence());
    f.sequence = document->GetMultitrackSequence();
    f.Build(document);

    ASSERT_EQ(f.sequence->GetVideoTrackGroup()->GetNumTracks(), 1u);
    const auto track = f.Track(0);
    EXPECT_EQ(track->GetID(), 42);
    EXPECT_EQ(track->GetName(), u"Picture");
    EXPECT_EQ(track->GetHeight(), 90);
    EXPECT_EQ(track->GetHue(), 200.0);
    EXPECT_TRUE(track->IsMinimized());
    // The width of the clips with a picture; the 320 of the second clip's fallback does not reach
    // the track.
    EXPECT_EQ(track->GetVideoFormat().GetWidth(), 640);
    // Keyed first by the track, then by the clip's index in the record, here 1 to 3.
    const auto& clips = f.opener.GetClipMaps().at(track);
    ASSERT_EQ(clips.size(), 3u);
    const auto first = boost::dynamic_pointer_cast<hbe::VideoClip>(clips.at(1));
    EXPECT_EQ(first->GetStartTime(), 0);
    EXPECT_EQ(first->GetEndTime(), 1000);
    EXPECT_EQ(first->GetContentInPoint(), 250);
    const auto second = boost::dynamic_pointer_cast<hbe::VideoClip>(clips.at(2));
    EXPECT_EQ(second->GetVideoFormat().GetWidth(), 320);
    EXPECT_EQ(second->GetVideoFormat().GetHeight(), 240);
    EXPECT_EQ(second->GetVideoFormat().GetFrameRateNumerator(), 24);
    EXPECT_EQ(second->GetVideoFormat().GetPlioxPixelType(), 1);
    EXPECT_TRUE(document->GetClipSelectionManager()->IsSelected(clips.at(3)));
    EXPECT_TRUE(document->GetTrackSelectionManager()->IsSelected(track));
    document->SetDocumentReadyForClose();
}

} // namespace
