// The query interfaces over a record filled field by field, over a new record, and over items
// that are not there.

#include <cmath>

#include <gtest/gtest.h>

#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInterfaces.h"
#include "SessionTestSupport.h"

namespace {

using namespace app::session;
using namespace hses;
using hsdk::InterfacePtr;
using hvtest::Take;
using hvtest::Text;

// Ptr counts references to the record structs, while InterfacePtr holds the interface objects that
// present them. The lifetime tests at the end depend on the two being separate: a record must stay
// alive through the interface objects alone.
template <class T>
using Ptr = boost::intrusive_ptr<T>;

// Builds a written parameter with a single keyframe. The parameter's own value and the keyframe's
// value differ (0.5 from Fill against 0.75), so a getter that reads the wrong one is caught.
Ptr<AudioParameterInfo> Parameter(float value, const char16_t* name)
{
    Ptr<AudioParameterInfo> parameter(new AudioParameterInfo);
    parameter->value = value;
    parameter->name = name;
    parameter->splinesEnabled = true;
    parameter->safeDuringWrite = true;
    Keyframe keyframe;
    // Four different numbers, so that ExpectComponent notices if GetKeyframe hands back its four
    // outputs in the wrong order.
    keyframe.value = 0.75f, keyframe.time = 960, keyframe.flag1 = 3, keyframe.flag2 = 4;
    parameter->keyframes.push_back(keyframe);
    return parameter;
}

// Gives a component the same contents everywhere except for the identifier. ExpectComponent can
// therefore check any filled component, and the identifier alone proves that a getter reached the
// right one. A value changed here has to be changed in ExpectComponent too.
void Fill(AudioComponentInfo& component, const char16_t* identifier)
{
    component.identifier = identifier;
    component.displayName = u"Display";
    // The null at index 0 stands for a parameter that was never written. It still counts, so the
    // list has two entries and the real parameter sits at index 1.
    component.parameters = {nullptr, Parameter(0.5f, u"Gain")};
    component.presetData = {9, 8, 7};
    // All hexadecimal digits take part, so a group of the identifier that is swapped or cut short
    // shows when it is turned back into text.
    component.componentGuid = zvcore::utility::Guid::FromString("12345678-9abc-def0-1234-56789abcdef0");
    component.editorVisible = true;
    // False on purpose: a clip component that was never written reads as enabled, so only a real
    // read of this field gives false.
    component.enabled = false;
    component.editorRect = {1, 2, 3, 4};
}

// One of everything, every field away from its default.
Ptr<SessionInfo> FilledSession()
{
    // Several tests share this record and check literal values from it, so an added list entry or
    // a changed number here moves the counts and the "index at the count" checks further down.
    Ptr<SessionInfo> info(new SessionInfo);
    info->name = u"Mix";
    info->formatDescription = u"Session file";
    info->sampleRate = 44100;
    info->duration = 441000;
    info->bitDepth = 16;
    // The channel count is not stored separately in this record: the query derives 6 from the
    // entries of this layout.
    info->masterChannels = zvmediatypes::CreateBroadcast51ChannelLayout();
    info->reservedFlag = true;

    Ptr<WaveFileInfo> file(new WaveFileInfo);
    // Both clips below name this file through the identifier 12, which is unrelated to its
    // position 0 in the list.
    file->fileId = 12, file->path = u"/media/a.wav", file->duration = 88200, file->privateSettings = u"x=1";
    file->documentId = zvcore::utility::Guid::FromString("00000000-0000-0000-0000-000000000001");
    file->importHandlerId = zvcore::utility::Guid::FromString("00000000-0000-0000-0000-000000000002");
    info->files.push_back(file);

    info->device.inputDeviceId = u"in";
    // Port 9 is given before port 2, yet the query has to list them ascending: index 0 gives
    // identifier 2 and index 1 gives the name "Nine".
    info->device.inputPorts = {{9, u"Nine"}, {2, u"Two"}};
    info->device.outputDeviceId = u"out";
    info->device.outputPorts = {{5, u"Five"}};

    SessionState& state = info->state;
    // Running single digits let the test pack several outputs into one number. The view state, for
    // example, reads 3, 4, 5, 6 and is compared as 3456, which fails if two of them change places.
    state.selectionStart = 1, state.selectionLength = 2, state.viewStart = 3, state.viewLength = 4;
    state.trackControlsWidth = 5, state.verticalScrollOffset = 6;
    state.timecodeFormat = zvmediatypes::utility::kTimecodeFormat_SMPTE;
    // The two flags differ, and so do the two values, so GetTimeDisplay cannot mix up either pair
    // unnoticed.
    state.timeValue1 = 30, state.timeFlag1 = true, state.timeFlag2 = false, state.timeValue2 = 24;
    state.followsTimeDefaults = true, state.beatTempo = 120.0;
    state.beatValue1 = 4, state.beatValue2 = 4, state.beatValue3 = 96;
    state.playPosition = 7, state.smpteStart = 8, state.stereoPanModeLogarithmic = true, state.panPower = -3.0;
    info->metadata.xmpPacket = u"<xmp/>";

    Ptr<VideoTrackInfo> video(new VideoTrackInfo);
    video->id = 70, video->index = 0, video->selected = true;
    video->parameter.height = 50, video->parameter.name = u"Video", video->parameter.hue = 10.0;
    video->parameter.minimized = true;
    Ptr<ClipInfo> videoClip(new ClipInfo);
    // The hue is left unset here, so the query shows the default 153 for this clip, while the
    // audio clip below has its own 77.
    videoClip->index = 0, videoClip->fileId = 12, videoClip->name = u"Picture";
    // Only rate, size and pixel type are set. Pixel aspect and field type keep their initial
    // values, which the query reads as 1:1 and 0.
    videoClip->videoFormat.format.SetFrameRate(25, 1);
    videoClip->videoFormat.format.SetSize(720, 576);
    videoClip->videoFormat.format.SetPixelType(3);
    video->clips.push_back(videoClip);
    info->videoTracks.push_back(video);

    Ptr<AudioTrackInfo> track(new AudioTrackInfo);
    // The track's identifier (1), its index (2) and its place in the list (0) all differ, so a
    // getter that confuses them fails.
    track->id = 1, track->index = 2, track->selected = true;
    track->parameter.height = 90, track->parameter.name = u"Vox", track->parameter.hue = 200.0;
    track->parameter.minimized = true;
    track->trackType = kTrackType_AudioClip;
    TrackAudioParameter& audio = track->audio;
    audio.channelCount = 2, audio.solo = audio.armedForRecord = audio.inputMonitoring = audio.soloSafe = true;
    // reserved64 is the base of the track's channel assignment: with 10 here and two channels,
    // channel 0 reads 10, channel 1 reads 11 and channel 2 reads as unassigned.
    audio.outputTrackId = 3, audio.inputPortId = 9, audio.outputPortId = 5, audio.reserved64 = 10;
    // The components are dereferenced without being created first, because a new track already
    // owns them. The mute and output components are left unfilled, so the query can also be
    // checked against untouched ones.
    Fill(*audio.volume, u"volume");
    Fill(*audio.eq, u"eq");
    track->phaseInvert = track->sumToMono = true, track->visible = false;
    // The two values of 1 are read back as plain yes/no answers, by IsPreRendered and
    // IsAutomationVisible. The mode 4 differs from the mode 1 that a track added through the edit
    // interface has.
    track->preRenderMode = 1, track->automationVisibility = 1, track->automationMode = 4;
    track->preRenderedFileName = u"Vox.wav";
    // One pair, returned by GetChannelPair as its two outputs; the test packs it as 100 * 1000 +
    // 200 = 100200.
    track->editParameters = {{100, 200}};

    // Unlike the components, the effects rack and the send list are null until someone assigns
    // them, so they have to be created before use.
    track->effectsRack = new EffectsRackInfo;
    track->effectsRack->preFader = true;
    Fill(*track->effectsRack->mix, u"mix");
    Ptr<EffectSlotInfo> slot(new EffectSlotInfo);
    // Slot number 6 at list position 0: GetEffectSlot and GetSlot must return the stored number,
    // not the position.
    slot->slotIndex = 6, slot->enabled = true, slot->sideChainChannels = 2;
    // The two maps differ in length and in their first entry, so the input and output getters
    // cannot be exchanged unnoticed: the first entries pack to 1 and 10.
    slot->channelMap0 = {{0, 1}}, slot->channelMap1 = {{1, 0}, {0, 1}};
    Fill(*slot->component, u"reverb");
    track->effectsRack->effects.push_back(slot);

    track->sendList = new SendListInfo;
    Ptr<AudioSendComponentInfo> send(new AudioSendComponentInfo);
    send->sendIndex = 1, send->destinationTrackId = 3, send->sideChainSlot = 4, send->preFader = true;
    // A send is itself a component and also owns two more. All three get different identifiers,
    // because the query hands each of them out through a different slot.
    Fill(*send, u"send");
    Fill(*send->output, u"send output");
    Fill(*send->extraComponent, u"send extra");
    track->sendList->sends.push_back(send);

    Ptr<ClipInfo> clip(new ClipInfo);
    // The clip's index is 5 although it is the first in the list. The query reports this number as
    // the clip's identifier, and the clip group below refers to the clip by it.
    clip->index = 5, clip->fileId = 12, clip->sourceStart = 100, clip->startTime = 200, clip->duration = 300;
    clip->hue = 77.0, clip->name = u"Take", clip->looping = clip->offline = clip->selected = true;
    clip->lockedInTime = true, clip->zOrder = 2;
    // No clip on this track has index 4 or 6. The query passes the stored partner numbers on
    // without looking the clips up.
    clip->headCrossfadeClip = 4, clip->tailCrossfadeClip = 6, clip->autoCrossfadeAllowed = false;
    // Three lists with three different readers: editParameters feeds GetPair, clipItems feeds the
    // crossfade entries and channelMap feeds GetChannelMapping. The negative entry makes sure that
    // the sign of a clip item survives.
    clip->editParameters = {{1, 2}}, clip->clipItems = {-5, 6}, clip->channelMap = {{0, 1}, {1, 0}};
    clip->properties.serializedProperties = u"{\"k\":1}";
    // The mute component is a member of the clip and not a separate object, so no pointer is
    // dereferenced. That is why whatever presents it later has to keep the whole clip alive.
    Fill(clip->mute, u"clip mute");
    // Only the fade-in is created. The missing fade-out must then come back as a null object.
    clip->fadeIn = new FadeInfo;
    // Both flags read back as numbers in the opposite sense: logarithmic = true gives curve type
    // 0, and symmetricLink = true gives a second-curve flag of 0.
    clip->fadeIn->beginOffset = 0, clip->fadeIn->endOffset = 480, clip->fadeIn->logarithmic = true;
    clip->fadeIn->shape = 30, clip->fadeIn->symmetricLink = true;
    clip->stretch = new StretchInfo;
    // These values all lie within the accepted ranges and must come back unchanged; the test of
    // out-of-range values covers the rest.
    clip->stretch->parameters.stretchMode = 1, clip->stretch->parameters.stretchType = 2;
    clip->stretch->parameters.stretchRatio = 0.5, clip->stretch->parameters.pitchAdjustment = 12.0;
    clip->stretch->parameters.stretchQuality = 1, clip->stretch->parameters.transientSensitivity = 20;
    clip->stretch->parameters.adaptiveWindowSize = 40, clip->stretch->parameters.preserveFormants = true;
    // An empty rack is enough here, since for the clip only its presence is checked.
    clip->effectsRack = new EffectsRackInfo;
    track->clips.push_back(clip);
    info->audioTracks.push_back(track);

    Ptr<hbe::Marker> marker(new hbe::Marker(hbe::kMarkerType_Track, u"Intro", 10, 20, u"first"));
    info->markers.push_back(marker);
    Ptr<ClipGroupInfo> group(new ClipGroupInfo);
    group->id = 3, group->name = u"Group", group->hue = 45.0;
    group->items.push_back({});
    // A member is named by the track's identifier and the clip's index, not by list positions. The
    // test packs the pair as 1 * 10 + 5 = 15.
    group->items[0].trackId = 1, group->items[0].clipIndex = 5;
    info->clipGroups.push_back(group);

    info->metronome.enabled = true;
    info->metronome.soundType = hbe::kMetronomeSoundType_Cowbell;
    info->metronome.pattern = {hbe::kMetronomeBeatType_Accent, hbe::kMetronomeBeatType_Weak};
    // The metronome has no track by default, so one has to be created before its identifier can be
    // set.
    info->metronome.track = new AudioTrackInfo;
    info->metronome.track->id = 40000;
    // The keys are given out of order and must be listed as "a", then "b". The strings are narrow
    // here but are read as UTF-16, and the accented letters show that the conversion handles more
    // than ASCII.
    info->properties = {{"b", "two"}, {"a", "één"}};
    return info;
}

// Checks a component that Fill wrote. Because the contents are the same everywhere, the identifier
// is the only thing that varies between calls.
void ExpectComponent(const InterfacePtr<IQueryAudioComponent>& c, const char16_t* identifier)
{
    // A fatal failure leaves only this function. The calling test continues with its next check.
    ASSERT_TRUE(c);
    // Adds the identifier to each failure message below, since many components pass through the
    // same lines. The copy narrows character by character, so identifiers should stay plain ASCII.
    SCOPED_TRACE(std::string(identifier, identifier + std::char_traits<char16_t>::length(identifier)));
    EXPECT_EQ(Text(c->GetComponentID()), identifier);
    EXPECT_EQ(Text(c->GetDisplayName()), u"Display");
    EXPECT_EQ(c->GetParameterCount(), 2u);
    float value = -1;
    EXPECT_FALSE(c->GetParameterValue(0, &value)); // an entry never written
    EXPECT_EQ(Text(c->GetParameterName(0)), u"(null)");
    EXPECT_FALSE(Take(c->GetParameterKeyframes(0)));
    EXPECT_TRUE(c->GetParameterValue(1, &value));
    EXPECT_EQ(value, 0.5f);
    EXPECT_EQ(Text(c->GetParameterName(1)), u"Gain");
    const auto keyframes = Take(c->GetParameterKeyframes(1));
    ASSERT_TRUE(keyframes);
    EXPECT_EQ(keyframes->GetKeyframeCount(), 1u);
    EXPECT_TRUE(keyframes->AreSplinesEnabled());
    float kv = 0;
    int64_t time = 0;
    uint8_t f1 = 0, f2 = 0;
    keyframes->GetKeyframe(0, &kv, &time, &f1, &f2);
    EXPECT_EQ(kv, 0.75f);
    EXPECT_EQ(time, 960);
    EXPECT_EQ(f1, 3);
    EXPECT_EQ(f2, 4);
    // This has to be a fatal check: GetState is given no buffer size, so the three bytes below are
    // enough only if the reported size is 3.
    ASSERT_EQ(c->GetStateSize(), 3u);
    uint8_t state[3] = {};
    EXPECT_TRUE(c->GetState(state));
    // Packs the three bytes into one number, 9 * 100 + 8 * 10 + 7 = 987, so their order is checked
    // as well as their values.
    EXPECT_EQ(state[0] * 100 + state[1] * 10 + state[2], 987);
    EXPECT_TRUE(c->IsEditorVisible());
    int32_t left = 0, bottom = 0;
    c->GetEditorRect(&left, nullptr, nullptr, &bottom); // unwanted values may be left out
    EXPECT_EQ(left, 1);
    EXPECT_EQ(bottom, 4);
    EXPECT_FALSE(c->IsEnabled());
    EXPECT_TRUE(c->IsParameterSafeDuringWrite(1));
    EXPECT_FALSE(c->IsParameterSafeDuringWrite(0));
    EXPECT_EQ(Text(c->GetComponentGuid()), u"12345678-9abc-def0-1234-56789abcdef0");
}

// Reads the whole of FilledSession back, from the session's own values down to tracks, clips,
// effects and sends. Small values are packed into one decimal number, so that a single comparison
// covers both their values and their order.
TEST(SessionQuery, EverySlotReadsTheFieldsOfAFilledRecord)
{
    const auto query = app::CreateQuerySession(FilledSession(), {});
    ASSERT_TRUE(query);
    uint32_t major = 0, minor = 0;
    query->GetInterfaceVersion(&major, &minor);
    // Version 1.4 packs to 14.
    EXPECT_EQ(major * 10 + minor, 14u);
    EXPECT_EQ(Text(query->GetSequenceName()), u"Mix");
    EXPECT_EQ(Text(query->GetFormatDescription()), u"Session file");
    EXPECT_EQ(query->GetSampleRate(), 44100u);
    EXPECT_EQ(query->GetChannelCount(), 6u);
    EXPECT_EQ(query->GetDuration(), 441000);
    EXPECT_EQ(query->GetBitDepth(), 16u);
    EXPECT_TRUE(query->GetEmbedFlag());
    EXPECT_EQ(Text(query->GetXMPMetadata()), u"<xmp/>");

    // Ports in ascending identifier order.
    EXPECT_EQ(Text(query->GetInputDeviceName()), u"in");
    ASSERT_EQ(query->GetInputPortCount(), 2u);
    EXPECT_EQ(query->GetInputPortID(0), 2u);
    EXPECT_EQ(Text(query->GetInputPortName(1)), u"Nine");
    EXPECT_EQ(Text(query->GetOutputDeviceName()), u"out");
    EXPECT_EQ(query->GetOutputPortCount(), 1u);
    EXPECT_EQ(query->GetOutputPortID(0), 5u);
    EXPECT_EQ(Text(query->GetOutputPortName(0)), u"Five");

    int64_t a = 0, b = 0;
    int32_t c = 0, d = 0, e = 0;
    // These start as the opposite of what GetTimeDisplay should return, so an output that is never
    // written fails the check.
    bool f1 = false, f2 = true;
    query->GetTimeSelection(&a, &b);
    EXPECT_EQ(a * 10 + b, 12);
    query->GetPlayPosition(&a);
    EXPECT_EQ(a, 7);
    query->GetViewState(&a, &b, &c, &d);
    EXPECT_EQ(a * 1000 + b * 100 + c * 10 + d, 3456);
    query->GetTimeDisplay(&c, &d, &f1, &f2, &e);
    EXPECT_EQ(c, int32_t(zvmediatypes::utility::kTimecodeFormat_SMPTE));
    EXPECT_EQ(d, 30);
    EXPECT_TRUE(f1);
    EXPECT_FALSE(f2);
    EXPECT_EQ(e, 24);
    double power = 0;
    query->GetMixingOptions(&f1, &power);
    EXPECT_TRUE(f1);
    EXPECT_EQ(power, -3.0);
    EXPECT_TRUE(query->GetFollowTimeDefaults());
    double tempo = 0;
    query->GetTempo(&tempo, &c, &d, &e);
    EXPECT_EQ(tempo, 120.0);
    // 4 * 1000 + 4 * 100 + 96 = 4496.
    EXPECT_EQ(c * 1000 + d * 100 + e, 4496);
    query->GetSMPTEStart(&a);
    EXPECT_EQ(a, 8);

    const auto layout = Take(query->GetChannelLayout());
    ASSERT_EQ(layout->GetChannelCount(), 6u);
    // In the 5.1 layout the low-frequency channel comes fourth, hence index 3.
    EXPECT_EQ(layout->GetChannelDescription(3), uint32_t(zvmediatypes::kAudioChannel_LFE));

    const auto file = Take(query->GetFile(0));
    EXPECT_EQ(file->GetFileID(), 12u);
    EXPECT_EQ(Text(file->GetPath()), u"/media/a.wav");
    EXPECT_EQ(Text(file->GetDocumentID()), u"00000000-0000-0000-0000-000000000001");
    EXPECT_EQ(file->GetDuration(), 88200);
    EXPECT_EQ(Text(file->GetImportHandlerID()), u"00000000-0000-0000-0000-000000000002");
    EXPECT_EQ(Text(file->GetImportSettings()), u"x=1");

    const auto video = Take(query->GetVideoTrack(0));
    EXPECT_EQ(video->GetID(), 70u);
    EXPECT_EQ(video->GetIndex(), 0u);
    EXPECT_TRUE(video->IsSelected() && video->IsMinimized());
    EXPECT_EQ(video->GetHue(), 10.0);
    EXPECT_EQ(Text(video->GetName()), u"Video");
    EXPECT_EQ(video->GetHeight(), 50u);
    ASSERT_EQ(video->GetClipCount(), 1u);
    const auto videoClip = Take(video->GetClip(0));
    EXPECT_EQ(Text(videoClip->GetName()), u"Picture");
    EXPECT_EQ(videoClip->GetHue(), 153.0);
    const auto format = Take(videoClip->GetVideoFormat());
    // 25 * 10 + 1 = 251, a rate of 25/1.
    EXPECT_EQ(format->GetFrameRateNumerator() * 10 + format->GetFrameRateDenominator(), 251);
    EXPECT_EQ(format->GetPixelType(), 3);
    EXPECT_EQ(format->GetWidth(), 720);
    EXPECT_EQ(format->GetHeight(), 576);
    EXPECT_EQ(format->GetPixelAspectNumerator(), 1u);
    EXPECT_EQ(format->GetPixelAspectDenominator(), 1u);
    EXPECT_EQ(format->GetFieldType(), 0);

    const auto track = Take(query->GetAudioTrack(0));
    EXPECT_EQ(track->GetID(), 1u);
    EXPECT_EQ(track->GetIndex(), 2u);
    EXPECT_EQ(track->GetTrackType(), 1u);
    EXPECT_TRUE(track->IsSelected() && track->IsMinimized());
    EXPECT_EQ(track->GetHue(), 200.0);
    EXPECT_EQ(Text(track->GetName()), u"Vox");
    EXPECT_EQ(track->GetHeight(), 90u);
    EXPECT_EQ(track->GetChannelCount(), 2u);
    EXPECT_TRUE(track->IsSolo() && track->IsArmedForRecord() && track->IsInputMonitoring() && track->IsSoloSafe());
    EXPECT_EQ(track->GetOutputTrackID(), 3u);
    EXPECT_EQ(track->GetInputPortID(), 9u);
    EXPECT_EQ(track->GetOutputPortID(), 5u);
    EXPECT_TRUE(track->IsPhaseInverted() && track->IsPreRendered() && track->IsSumToMono());
    EXPECT_EQ(Text(track->GetPreRenderFileName()), u"Vox.wav");
    EXPECT_EQ(track->GetChannelPairCount(), 1u);
    uint32_t first = 0, second = 0;
    track->GetChannelPair(0, &first, &second);
    EXPECT_EQ(first * 1000 + second, 100200u);
    EXPECT_TRUE(track->IsAutomationVisible());
    EXPECT_EQ(track->GetAutomationMode(), 4u);
    EXPECT_FALSE(track->IsVisible());
    const auto assignment = Take(track->GetChannelAssignment());
    EXPECT_EQ(assignment->GetChannel(0), 10u);
    EXPECT_EQ(assignment->GetChannel(1), 11u);
    // The track has two channels, so the third has no assignment and reads as 0xFFFFFFFF instead
    // of continuing with 12.
    EXPECT_EQ(assignment->GetChannel(2), 0xFFFFFFFFu);
    ExpectComponent(Take(track->GetFaderComponent()), u"volume");
    ExpectComponent(Take(track->GetEQComponent()), u"eq");
    EXPECT_TRUE(Take(track->GetMuteComponent())->IsEnabled());
    // The output component was never filled; it is still handed out as an object, with no
    // parameters.
    EXPECT_EQ(Take(track->GetOutputComponent())->GetParameterCount(), 0u);

    const auto rack = Take(track->GetEffectsRack());
    ASSERT_TRUE(rack);
    EXPECT_TRUE(rack->IsPreFader());
    ExpectComponent(Take(rack->GetGroupComponent()), u"mix");
    EXPECT_EQ(Take(rack->GetGroupInputComponent())->GetParameterCount(), 0u);
    EXPECT_TRUE(Take(rack->GetGroupOutputComponent()));
    EXPECT_EQ(rack->GetEffectCount(), 1u);
    EXPECT_EQ(rack->GetEffectSlot(0), 6u);
    const auto effect = Take(rack->GetEffect(0));
    EXPECT_EQ(effect->GetSlot(), 6u);
    EXPECT_TRUE(effect->GetSlotFlag());
    EXPECT_EQ(effect->GetChannelValue(), 2u);
    ExpectComponent(Take(effect->GetComponent()), u"reverb");
    int32_t from = -1, to = -1;
    EXPECT_EQ(effect->GetInputMapCount(), 1u);
    effect->GetInputMapEntry(0, &from, &to);
    EXPECT_EQ(from * 10 + to, 1);
    EXPECT_EQ(effect->GetOutputMapCount(), 2u);
    effect->GetOutputMapEntry(0, &from, &to);
    EXPECT_EQ(from * 10 + to, 10);

    const auto sends = Take(track->GetSendList());
    ASSERT_EQ(sends->GetSendCount(), 1u);
    const auto send = Take(sends->GetSend(0));
    EXPECT_EQ(send->GetSendIndex(), 1u);
    EXPECT_EQ(send->GetDestinationTrackID(), 3u);
    EXPECT_TRUE(send->IsPreFader());
    EXPECT_EQ(send->GetSendChannel(), 4u);
    ExpectComponent(Take(send->GetSendComponent()), u"send");
    ExpectComponent(Take(send->GetOutputComponent()), u"send output");
    // This component is reached by slot number instead of by a named method, so the check depends
    // on the order of the interface's methods staying as it is.
    ExpectComponent(Take(hvtest::CallSlot<IQueryAudioComponent*>(send.Get(), 9)), u"send extra");

    ASSERT_EQ(track->GetClipCount(), 1u);
    const auto clip = Take(track->GetClip(0));
    EXPECT_EQ(clip->GetID(), 5u);
    EXPECT_EQ(clip->GetFileID(), 12u);
    EXPECT_EQ(clip->GetContentInPoint(), 100);
    EXPECT_EQ(clip->GetStartTime(), 200);
    EXPECT_EQ(clip->GetDuration(), 300);
    EXPECT_EQ(clip->GetHue(), 77.0);
    EXPECT_EQ(Text(clip->GetName()), u"Take");
    EXPECT_TRUE(clip->IsLooped() && clip->IsOffline() && clip->IsSelected() && clip->IsLockedInTime());
    EXPECT_EQ(clip->GetZOrder(), 2u);
    EXPECT_EQ(clip->GetChannelMapCount(), 2u);
    // The mapping returns the second number of the pair at that position: {0, 1} gives 1 and {1,
    // 0} gives 0.
    EXPECT_EQ(clip->GetChannelMapping(0), 1u);
    EXPECT_EQ(clip->GetChannelMapping(1), 0u);
    EXPECT_EQ(clip->GetHeadCrossfadePartnerID(), 4u);
    EXPECT_EQ(clip->GetTailCrossfadePartnerID(), 6u);
    EXPECT_FALSE(clip->IsAutoCrossfadeAllowed());
    EXPECT_EQ(clip->GetCrossfadeEntryCount(), 2u);
    EXPECT_EQ(clip->GetCrossfadeEntry(0), -5);
    EXPECT_EQ(clip->GetCrossfadeEntry(1), 6);
    EXPECT_EQ(clip->GetPairCount(), 1u);
    clip->GetPair(0, &first, &second);
    EXPECT_EQ(first * 10 + second, 12u);
    EXPECT_TRUE(Take(clip->GetEffectsRack()));
    EXPECT_TRUE(Take(clip->GetVolumeComponent()));
    ExpectComponent(Take(clip->GetMuteComponent()), u"clip mute");
    EXPECT_TRUE(Take(clip->GetOutputComponent()));
    const auto properties = Take(clip->GetClipProperties());
    EXPECT_EQ(Text(properties->GetPropertiesText()), u"{\"k\":1}");
    EXPECT_FALSE(properties->IsEmpty());
    const auto fade = Take(clip->GetFadeIn());
    EXPECT_EQ(fade->GetStartTime(), 0);
    EXPECT_EQ(fade->GetEndTime(), 480);
    EXPECT_EQ(fade->GetCurveType(), 0);
    EXPECT_EQ(fade->GetShape(), 30);
    EXPECT_EQ(fade->GetSecondCurveFlag(), 0);
    EXPECT_FALSE(Take(clip->GetFadeOut()));
    const auto stretch = Take(clip->GetStretch());
    EXPECT_EQ(stretch->GetMode(), 1u);
    EXPECT_EQ(stretch->GetType(), 2u);
    EXPECT_EQ(stretch->GetRatio(), 0.5);
    EXPECT_EQ(stretch->GetPitchAdjustment(), 12.0);
    EXPECT_EQ(stretch->GetQuality(), 1u);
    EXPECT_EQ(stretch->GetTransientSensitivity(), 20u);
    EXPECT_EQ(stretch->GetWindowSize(), 40u);
    EXPECT_TRUE(stretch->GetPreserveFormants());

    ASSERT_EQ(query->GetMarkerCount(), 1u);
    const auto marker = Take(query->GetMarker(0));
    EXPECT_EQ(marker->GetStart(), 10);
    EXPECT_EQ(marker->GetLength(), 20);
    EXPECT_EQ(Text(marker->GetName()), u"Intro");
    EXPECT_EQ(Text(marker->GetDescription()), u"first");
    EXPECT_EQ(marker->GetType(), 1u);

    ASSERT_EQ(query->GetClipGroupCount(), 1u);
    const auto group = Take(query->GetClipGroup(0));
    EXPECT_EQ(group->GetID(), 3u);
    EXPECT_EQ(Text(group->GetName()), u"Group");
    EXPECT_EQ(group->GetHue(), 45.0);
    EXPECT_EQ(group->GetMemberCount(), 1u);
    group->GetMember(0, &first, &second);
    EXPECT_EQ(first * 10 + second, 15u);

    // Kept as a plain pointer without Take, unlike the other objects the query returns: repeated
    // calls give the same object, and the caller has no reference to release.
    IQueryMetronomeInfo* metronome = query->GetMetronomeInfo();
    EXPECT_EQ(metronome, query->GetMetronomeInfo()); // the session's own object
    EXPECT_TRUE(metronome->IsEnabled());
    EXPECT_EQ(metronome->GetSoundType(), int32_t(hbe::kMetronomeSoundType_Cowbell));
    EXPECT_EQ(metronome->GetPatternLength(), 2u);
    EXPECT_EQ(metronome->GetPatternEntry(1), int32_t(hbe::kMetronomeBeatType_Weak));
    EXPECT_EQ(Take(metronome->GetMetronomeTrack())->GetID(), 40000u);

    const auto map = Take(query->GetProperties());
    ASSERT_EQ(map->GetCount(), 2u);
    EXPECT_EQ(Text(map->GetKey(0)), u"a");
    EXPECT_EQ(Text(map->GetKey(1)), u"b");
    EXPECT_EQ(Text(map->GetValue(u"a")), u"één");
}

// The track and the clip are added through the edit interface, so the values below are what a
// caller finds after adding them and setting nothing.
TEST(SessionQuery, ANewRecordReadsItsDefaults)
{
    const Ptr<SessionInfo> info(new SessionInfo);
    {
        // The edit session ends with this block. Its additions are still visible to the query
        // session because both work on the same record.
        const auto edit = app::CreateEditSession(info, {});
        Take(Take(edit->AddAudioTrack(1))->AddClip(0));
    }
    const auto query = app::CreateQuerySession(info, {});
    EXPECT_EQ(query->GetBitDepth(), 32u);
    bool logarithmic = true;
    double power = 0;
    query->GetMixingOptions(&logarithmic, &power);
    EXPECT_EQ(power, -10000.0);
    EXPECT_EQ(query->GetMetronomeInfo()->GetSoundType(), 8);
    EXPECT_FALSE(Take(query->GetMetronomeInfo()->GetMetronomeTrack()));
    EXPECT_FALSE(query->GetEmbedFlag());
    const auto track = Take(query->GetAudioTrack(0));
    EXPECT_EQ(track->GetTrackType(), 10000u);
    EXPECT_EQ(track->GetHue(), -1.0);
    EXPECT_EQ(track->GetAutomationMode(), 1u);
    EXPECT_TRUE(track->IsVisible());
    EXPECT_EQ(track->GetOutputTrackID(), 0xFFFFFFFFu);
    // A name that was never set reads as the text "(null)", neither as a null object nor as an
    // empty string.
    EXPECT_EQ(Text(track->GetPreRenderFileName()), u"(null)");
    // The equalizer of a new track is off, whereas other untouched components, such as a clip's
    // volume, read as enabled.
    EXPECT_FALSE(Take(track->GetEQComponent())->IsEnabled());
    EXPECT_FALSE(Take(track->GetEffectsRack()));
    EXPECT_FALSE(Take(track->GetSendList()));
    const auto clip = Take(track->GetClip(0));
    EXPECT_EQ(clip->GetHue(), 153.0);
    EXPECT_TRUE(clip->IsAutoCrossfadeAllowed());
    EXPECT_EQ(clip->GetHeadCrossfadePartnerID(), 0xFFFFFFFFu);
    EXPECT_TRUE(Take(clip->GetClipProperties())->IsEmpty());
    // None of these parts exists until it is asked for, so each getter returns null.
    EXPECT_FALSE(Take(clip->GetFadeIn()) || Take(clip->GetStretch()) || Take(clip->GetEffectsRack()));
}

// Uses the first index past the end of each list, where an off-by-one comparison would read beyond
// it. The answer depends on the kind of getter: objects are null, identifiers 0xFFFFFFFF, texts
// empty or "(null)", and outputs passed by pointer stay as they were.
TEST(SessionQuery, AnIndexAtTheCountFindsNothing)
{
    const auto query = app::CreateQuerySession(FilledSession(), {});
    EXPECT_FALSE(Take(query->GetFile(1)));
    EXPECT_FALSE(Take(query->GetVideoTrack(1)));
    EXPECT_FALSE(Take(query->GetAudioTrack(1)));
    EXPECT_FALSE(Take(query->GetMarker(1)));
    EXPECT_FALSE(Take(query->GetClipGroup(1)));
    EXPECT_EQ(query->GetInputPortID(2), 0xFFFFFFFFu);
    EXPECT_EQ(Text(query->GetInputPortName(2)), u"");
    EXPECT_EQ(query->GetOutputPortID(1), 0xFFFFFFFFu);
    EXPECT_EQ(query->GetMetronomeInfo()->GetPatternEntry(2), 0);
    EXPECT_EQ(Take(query->GetChannelLayout())->GetChannelDescription(6), 0u);
    EXPECT_EQ(Text(Take(query->GetProperties())->GetKey(2)), u"");
    // A null key is answered like a key that is not there, with an empty text.
    EXPECT_EQ(Text(Take(query->GetProperties())->GetValue(nullptr)), u"");
    EXPECT_EQ(Text(Take(query->GetProperties())->GetValue(u"absent")), u"");

    const auto track = Take(query->GetAudioTrack(0));
    EXPECT_FALSE(Take(track->GetClip(1)));
    // Marker values that no getter here should overwrite; packed as 77 * 100 + 78 they give 7778,
    // and they are reused for each pair getter in this test.
    uint32_t first = 77, second = 78;
    track->GetChannelPair(1, &first, &second);
    EXPECT_EQ(first * 100 + second, 7778u); // untouched
    const auto clip = Take(track->GetClip(0));
    EXPECT_EQ(clip->GetChannelMapping(2), 0xFFFFFFFFu);
    EXPECT_EQ(clip->GetCrossfadeEntry(2), 0);
    clip->GetPair(1, &first, &second);
    EXPECT_EQ(first * 100 + second, 7778u);
    const auto rack = Take(track->GetEffectsRack());
    EXPECT_FALSE(Take(rack->GetEffect(1)));
    EXPECT_EQ(rack->GetEffectSlot(1), 0u);
    const auto effect = Take(rack->GetEffect(0));
    int32_t from = 5, to = 6;
    effect->GetInputMapEntry(1, &from, &to);
    // The input map has one entry and the output map two, so the first index past the end is 1 for
    // one and 2 for the other. Both calls share the same variables, and one check afterwards
    // covers both.
    effect->GetOutputMapEntry(2, &from, &to);
    EXPECT_EQ(from * 10 + to, 56);
    EXPECT_FALSE(Take(Take(track->GetSendList())->GetSend(1)));
    const auto fader = Take(track->GetFaderComponent());
    float value = 9;
    EXPECT_FALSE(fader->GetParameterValue(2, &value));
    EXPECT_EQ(value, 9);
    EXPECT_EQ(Text(fader->GetParameterName(2)), u"(null)");
    EXPECT_FALSE(Take(fader->GetParameterKeyframes(2)));
    EXPECT_FALSE(fader->IsParameterSafeDuringWrite(2));
    // Parameter 1 is the written one. Parameter 0 has no keyframes object at all, so calling into
    // it would go through a null pointer.
    const auto keyframes = Take(fader->GetParameterKeyframes(1));
    int64_t time = 3;
    keyframes->GetKeyframe(1, &value, &time, nullptr, nullptr);
    EXPECT_EQ(time, 3);
    const auto group = Take(query->GetClipGroup(0));
    group->GetMember(1, &first, &second);
    EXPECT_EQ(first * 100 + second, 7778u);
}

// Compares a component that is absent from the record with one that is present but never written.
// Both must be handed out as usable objects, and they differ only in whether GetState succeeds.
TEST(SessionQuery, AMissingComponentAnswersAsAnEmptyEnabledOne)
{
    const Ptr<SessionInfo> info(new SessionInfo);
    Ptr<AudioTrackInfo> track(new AudioTrackInfo);
    track->audio.mute = nullptr; // a record some reader left without the component
    // A clip's components, properties and picture format are parts of its record: never written,
    // they answer the same.
    Ptr<ClipInfo> clip(new ClipInfo);
    // The same clip record is put on an audio and on a video track, so one object serves to check
    // both its components and its picture format.
    track->clips.push_back(clip);
    info->audioTracks.push_back(track);
    Ptr<VideoTrackInfo> video(new VideoTrackInfo);
    video->clips.push_back(clip);
    info->videoTracks.push_back(video);

    const auto query = app::CreateQuerySession(info, {});
    const auto audioTrack = Take(query->GetAudioTrack(0));
    // The track's mute is missing; the clip's volume is there but was never written.
    for (const auto& [component, missing] :
         {std::pair{Take(audioTrack->GetMuteComponent()), true}, std::pair{Take(Take(audioTrack->GetClip(0))->GetVolumeComponent()), false}}) {
        ASSERT_TRUE(component);
        EXPECT_EQ(component->GetParameterCount(), 0u);
        EXPECT_EQ(component->GetStateSize(), 0u);
        EXPECT_EQ(Text(component->GetComponentID()), u"");
        EXPECT_EQ(Text(component->GetDisplayName()), u"");
        EXPECT_EQ(Text(component->GetComponentGuid()), u"");
        EXPECT_TRUE(component->IsEnabled());
        EXPECT_FALSE(component->IsEditorVisible());
        // One byte is more than either component needs, since both report a state size of 0; it
        // only provides a valid address.
        uint8_t byte = 0;
        EXPECT_EQ(component->GetState(&byte), !missing) << "an empty state reads; a missing one does not";
        int32_t left = 8;
        // Here the output is written even for a missing component: 8 becomes 0. Getters with an
        // index past the end behave differently and leave their outputs alone.
        component->GetEditorRect(&left, nullptr, nullptr, nullptr);
        EXPECT_EQ(left, 0);
    }
    EXPECT_TRUE(Take(Take(audioTrack->GetClip(0))->GetClipProperties())->IsEmpty());
    EXPECT_EQ(Take(Take(Take(query->GetVideoTrack(0))->GetClip(0))->GetVideoFormat())->GetWidth(), 0);
}

// The record holds whatever was stored; the values are brought into range when they are read.
// Choices such as mode and quality fall back to 0, while quantities move to the nearest limit.
TEST(SessionQuery, StoredValuesOutsideTheirRangeReadWithinIt)
{
    const Ptr<SessionInfo> info(new SessionInfo);
    Ptr<AudioTrackInfo> track(new AudioTrackInfo);
    Ptr<ClipInfo> clip(new ClipInfo);
    clip->stretch = new StretchInfo;
    hbe::StretchParameters& p = clip->stretch->parameters;
    // All three are unknown choices and read as 0. They are not clamped to the highest valid
    // choice, which would select something nobody asked for.
    p.stretchMode = 7, p.stretchType = 3, p.stretchQuality = 0xFFFFFFFF;
    // The ratio 0.0 rises to 0.125, the sensitivity 0 to 1, and the window 1000 drops to 100. NaN
    // needs handling of its own and reads as 0.0: every ordered comparison with it is false, so a
    // simple limit check would let it through.
    p.stretchRatio = 0.0, p.pitchAdjustment = NAN, p.transientSensitivity = 0, p.adaptiveWindowSize = 1000;
    track->clips.push_back(clip);
    info->audioTracks.push_back(track);
    // A known channel between two codes without a name: the first and last read as 0, the middle
    // one keeps its code 127. Unknown entries keep their place, so the later indexes do not shift.
    info->masterChannels = {zvmediatypes::AudioChannelDescription(120), zvmediatypes::kAudioChannel_Mono,
                            zvmediatypes::AudioChannelDescription(143)};

    const auto query = app::CreateQuerySession(info, {});
    const auto stretch = Take(Take(Take(query->GetAudioTrack(0))->GetClip(0))->GetStretch());
    EXPECT_EQ(stretch->GetMode(), 0u);
    EXPECT_EQ(stretch->GetType(), 0u);
    EXPECT_EQ(stretch->GetQuality(), 0u);
    EXPECT_EQ(stretch->GetRatio(), 0.125);
    EXPECT_EQ(stretch->GetPitchAdjustment(), 0.0);
    EXPECT_EQ(stretch->GetTransientSensitivity(), 1u);
    EXPECT_EQ(stretch->GetWindowSize(), 100u);
    // Only the codes of named channels pass.
    const auto layout = Take(query->GetChannelLayout());
    EXPECT_EQ(layout->GetChannelDescription(0), 0u);
    EXPECT_EQ(layout->GetChannelDescription(1), 127u);
    EXPECT_EQ(layout->GetChannelDescription(2), 0u);
}

TEST(SessionQuery, SubObjectsOutliveTheSessionObject)
{
    // Declared outside the block so that they are still there after the session object is gone.
    InterfacePtr<IQueryAudioTrack> track;
    InterfacePtr<IQueryProperties> properties;
    {
        // The record is passed as a temporary and the test keeps no reference to it, so afterwards
        // only the two sub-objects can hold it.
        const auto query = app::CreateQuerySession(FilledSession(), {});
        track = Take(query->GetAudioTrack(0));
        properties = Take(query->GetProperties());
    }
    // The record lives as long as something reads it.
    EXPECT_EQ(Text(track->GetName()), u"Vox");
    EXPECT_EQ(Text(properties->GetValue(u"b")), u"two");
}

// Goes a level deeper than the previous test: these parts are members of the clip and have no
// lifetime of their own, so each interface object must hold the clip that contains its part.
TEST(SessionQuery, AClipsPartsOutliveTheClipAndTheSession)
{
    // A clip's components, properties and picture format are parts of its record: what presents
    // one holds the clip.
    InterfacePtr<IQueryAudioComponent> volume, mute, output;
    InterfacePtr<IQueryClipProperties> properties;
    InterfacePtr<IQueryVideoFormat> format;
    {
        Ptr<SessionInfo> info = FilledSession();
        // Moved in, so that no reference held by the test can keep the record alive by accident.
        const auto query = app::CreateQuerySession(std::move(info), {});
        // The track object is a temporary and is released at the end of this statement, so the
        // clip already has to manage without it.
        const auto clip = Take(Take(query->GetAudioTrack(0))->GetClip(0));
        volume = Take(clip->GetVolumeComponent());
        mute = Take(clip->GetMuteComponent());
        output = Take(clip->GetOutputComponent());
        properties = Take(clip->GetClipProperties());
        // The video track and its clip are both released at the end of this line; the format has
        // to keep the clip's record by itself.
        format = Take(Take(Take(query->GetVideoTrack(0))->GetClip(0))->GetVideoFormat());
    }
    EXPECT_EQ(Text(mute->GetComponentID()), u"clip mute");
    EXPECT_EQ(mute->GetParameterCount(), 2u);
    // One step further still: the keyframes are fetched through the component only after the
    // session and the clip are gone.
    const auto keyframes = Take(mute->GetParameterKeyframes(1));
    ASSERT_TRUE(keyframes);
    int64_t time = 0;
    keyframes->GetKeyframe(0, nullptr, &time, nullptr, nullptr);
    EXPECT_EQ(time, 960);
    EXPECT_EQ(volume->GetParameterCount(), 0u);
    EXPECT_TRUE(output->IsEnabled());
    EXPECT_EQ(Text(properties->GetPropertiesText()), u"{\"k\":1}");
    EXPECT_EQ(format->GetWidth(), 720);
    EXPECT_EQ(format->GetFrameRateNumerator(), 25);

    // The same for the edit side: the part stays writable after the session and the clip are gone.
    InterfacePtr<IEditAudioComponent> editMute;
    InterfacePtr<IEditClipProperties> editProperties;
    InterfacePtr<IEditVideoFormat> editFormat;
    {
        // The new record goes straight into the session, so nothing in the test owns it once the
        // block ends.
        const auto edit = app::CreateEditSession(Ptr<SessionInfo>(new SessionInfo), {});
        const auto clip = Take(Take(edit->AddAudioTrack(1))->AddClip(0));
        editMute = Take(clip->GetMuteComponent());
        editProperties = Take(clip->GetClipProperties());
        editFormat = Take(Take(Take(edit->AddVideoTrack(2))->AddClip(0))->GetVideoFormat());
    }
    // The writes themselves are the test, and nothing is read back: each one reaches into a clip
    // whose session, track and clip objects have already been released.
    editMute->SetComponentID(u"kept");
    editMute->SetParameterValue(3, 0.25f);
    editProperties->SetPropertiesText(u"{}");
    editFormat->SetSize(640, 360);
}

// Both factories answer a null record with a null session, so a caller has to test the result
// before using it.
TEST(SessionQuery, ANullRecordGivesNoSession)
{
    EXPECT_FALSE(app::CreateQuerySession(nullptr, {}));
    EXPECT_FALSE(app::CreateEditSession(nullptr, {}));
}

} // namespace
