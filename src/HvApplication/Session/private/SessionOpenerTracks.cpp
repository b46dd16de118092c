// The opener's builder of the audio side's tracks: clip tracks, buses, the master and the
// metronome, with their routing, device ports, components, rack and edit parameters, and then
// the clips of each clip track.

#include "Session/SessionOpener.h"

#include <algorithm>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Localization/LocString.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Preferences/ApplicationSettings.h"
#include "SessionRecords/TrackRecords.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/AudioCompFactory.h"
#include "hbe/AudioFaderComp.h"
#include "hbe/AudioMuteComp.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioOutputComp.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/MetronomeTrack.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/PreRenderState.h"
#include "hsdk/IString.h"
#include "zvaudiodevice/AudioDevice.h"
#include "zvaudiodevice/DevicePort.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvcore/geom/Rect.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace app::session {

namespace {

using zvcore::UTF16String;
using TrackQuery = hsdk::InterfacePtr<hses::IQueryAudioTrack>;
using ComponentQuery = hsdk::InterfacePtr<hses::IQueryAudioComponent>;

// All bits set stands for "no ID" in port and track fields. Read as a signed number it is -1, the
// value the track setters below are given for none.
constexpr uint32_t kNone = 0xFFFFFFFF;

// Null reads as empty text, so a track without a recorded name takes the same path as one whose
// name is empty.
UTF16String Take(hsdk::IString* string)
{
    const hsdk::InterfacePtr<hsdk::IString> held(string);
    return held ? UTF16String(held->GetString(), held->GetLength()) : UTF16String();
}

bool ReadSetting(const UTF16String& section, const UTF16String& key)
{
    // Starts as true, so a preference for which GetValue sets nothing counts as switched on.
    bool value = true;
    ApplicationSettings::Get().GetValue<bool>(section, key, value, ApplicationSettings::ApplicationSettingsFile);
    return value;
}

/// The warning text with the track's name in place of "@0".
void Warn(hbe::ExtendedErrorInfo& warnings, const char* key, const UTF16String& name)
{
    warnings.AddWarning(zvcore::utility::ReplaceInString(GetLocString(key), name), false);
}

/// Whether a stored component leaves `fresh` (a new one of its kind) as it is but for its switch:
/// the values it holds are the fresh one's, with no keyframes and none kept out of writing; its
/// editor closed and without a place (what a missing component reads as too).
bool LeavesAsMade(hses::IQueryAudioComponent& stored, const hbe::AudioComponent& fresh)
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    stored.GetEditorRect(&left, &top, &right, &bottom);
    if (stored.IsEditorVisible() || left != 0 || top != 0 || right != 0 || bottom != 0)
        return false;
    // Looks at the parameters without asking for them to be made. A stored component with values
    // cannot match a fresh one that has no parameters or a different number of them. With no
    // stored values there is nothing to compare, and the loop below is skipped.
    const hbe::AudioParams* params = fresh.PeekAudioParams();
    const uint32_t count = stored.GetParameterCount();
    if (count != 0 && (!params || count != params->GetNumParams()))
        return false;
    for (uint32_t index = 0; index < count; ++index) {
        float value = 0.0f;
        // The comparison is exact, so even a tiny difference counts as a change and the real
        // component gets made. A value that cannot be read is not compared, but its write
        // protection and keyframes still are.
        if (stored.GetParameterValue(index, &value) && value != fresh.GetParam(int(index)))
            return false;
        if (stored.IsParameterSafeDuringWrite(index))
            return false;
        const hsdk::InterfacePtr<hses::IQueryKeyframeList> list(stored.GetParameterKeyframes(index));
        if (list && list->GetKeyframeCount() != 0)
            return false;
    }
    return true;
}

zvmediatypes::AudioChannelLayout LayoutOf(uint32_t channels)
{
    // Any count other than 1 or 6 is treated as stereo, so each track gets a valid format.
    switch (channels) {
    case 1:
        return zvmediatypes::CreateMonoChannelLayout();
    case 6:
        return zvmediatypes::CreateBroadcast51ChannelLayout();
    default:
        return zvmediatypes::CreateStereoChannelLayout();
    }
}

/// The current device's name for a side; empty without a device.
UTF16String CurrentDeviceName(bool input)
{
    const std::shared_ptr<const zvaudiodevice::AudioDevice> device = zvaudiodevice::GetCurrentDevice();
    return device ? device->GetDeviceName(input) : UTF16String();
}

/// The first current port of the side with that ID, or the first port for -1; null for none.
zvaudiodevice::DevicePortPtr CurrentPort(bool input, int32_t portID)
{
    // With ports 4 and 7, asking for 7 gives the second, -1 gives the first and 9 gives null.
    // Empty entries in the list are skipped.
    for (const zvaudiodevice::DevicePortPtr& port : zvaudiodevice::GetPortList(input, true))
        if (port && (portID == -1 || port->GetPortID() == portID))
            return port;
    return nullptr;
}

/// "None (description)" for the session's recorded port with that ID; the bare "None" text when
/// the session recorded no such port.
UTF16String NullPortDescription(const SessionOpener::SessionQuery& session, bool input, uint32_t portID,
                                const UTF16String& none)
{
    const uint32_t count = input ? session->GetInputPortCount() : session->GetOutputPortCount();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = input ? session->GetInputPortID(i) : session->GetOutputPortID(i);
        if (id == portID)
            return none + u" (" + Take(input ? session->GetInputPortName(i) : session->GetOutputPortName(i)) + u")";
    }
    return none;
}

// The record keeps IDs unsigned and the tracks take them signed; all ones becomes -1.
int32_t Signed(uint32_t value) { return int32_t(value); }

} // namespace

// Works in two stages. The switch creates the track, or finds the one the group already has, and
// enters it in mTrackKeyMap; the rest applies what the kinds share, and a clip track gets its
// clips last. Leaving from the switch adds no map entry, which is how BuildSession can tell that
// no track was built for a record.
void SessionOpener::AddAudioTrackToSequence(const boost::intrusive_ptr<MultitrackDocument>& document,
                                            const SessionQuery& session, const TrackQuery& query, uint32_t index,
                                            hbe::ExtendedErrorInfo& warnings)
{
    if (!mSequence || !session || !query)
        return;
    const UTF16String none = GetLocString("$$$/app/SessionOpener/NullPortDescritpion=None");
    const uint32_t type = query->GetTrackType();
    const uint32_t trackID = query->GetID();

    UTF16String name = Take(query->GetName());
    // A bus or a master without a name gets a default one; clip tracks and the metronome keep the
    // empty name.
    if (name.empty() && type == kTrackType_Bus)
        name = GetLocString("$$$/app/SessionOpener/UntitledBus=Untitled Bus");
    else if (name.empty() && type == kTrackType_Master)
        name = GetLocString("$$$/app/SessionOpener/Master=Master");

    const int sampleRate = int(std::min<uint32_t>(session->GetSampleRate(), uint32_t(INT32_MAX)));
    const hbe::AudioFormat format = hbe::AudioFormat::CreateAudioFormat(LayoutOf(query->GetChannelCount()), sampleRate);
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = mSequence->GetAudioTrackGroup();
    const int position = int(std::min<uint32_t>(index, uint32_t(INT32_MAX)));
    const bool known = mTrackKeyMap.count(trackID) != 0;
    // An ID equal to the master's counts as taken for clip tracks and buses even before the
    // master's record has entered it in the map. The master's own case tests `known` alone, or it
    // would be refused for having its own ID.
    const bool duplicate = known || Signed(trackID) == mMasterTrackID;

    boost::intrusive_ptr<hbe::AudioTrack> track;
    boost::intrusive_ptr<hbe::AudioClipTrack> clipTrack;
    bool isMaster = false;
    bool isMetronome = false;
    switch (type) {
    case kTrackType_AudioClip:
    case kTrackType_Unset: {
        if (duplicate) {
            Warn(warnings,
                 "$$$/app/SessionOpener/ClipTrackDuplicateIDWarning=The track labeled '@0' has a duplicate track ID "
                 "and will be skipped.",
                 name);
            return;
        }
        clipTrack = hbe::AudioClipTrack::Create(format, name);
        // The ID is entered in the map only after the insertion succeeds, so a track that failed
        // cannot be found by later lookups.
        if (!mSequence->InsertAudioClipTrack(clipTrack, position, true)) {
            Warn(warnings, "$$$/app/SessionOpener/ClipTrackInsertionFailedWarning=The audio track '@0' could not be imported.",
                 name);
            return;
        }
        track = clipTrack;
        mTrackKeyMap[trackID] = track;
        const bool armed = query->IsArmedForRecord();
        clipTrack->ArmForRecord(armed);
        clipTrack->SetInputMonitoring(query->IsInputMonitoring(), false);
        // An armed track always shows its input: fully when the session monitored it, else on the
        // meters only.
        if (armed && ReadSetting(kSection_RootPrefsMultitrack, kPref_Multitrack_EnableInputMetering))
            clipTrack->SetInputMonitoring(true, !clipTrack->IsInputMonitoring());
        // The mode is requested here, before the clips; whether the rendered audio counts as up to
        // date is decided at the very end.
        if (query->IsPreRendered() && clipTrack->GetPreRenderState())
            clipTrack->GetPreRenderState()->RequestSetMode(true);

        // Input port.
        const uint32_t inputPort = query->GetInputPortID();
        const UTF16String sessionInput = Take(session->GetInputDeviceName());
        UTF16String description = none;
        if (sessionInput.empty() || sessionInput == CurrentDeviceName(true)) {
            // An all-ones ID becomes -1 here, which matches the device's first port. A session of
            // another format is then given that port's real ID, while a native one keeps -1 as its
            // recorded choice. An ID the device does not have leaves the track's input as it was
            // made.
            if (CurrentPort(true, Signed(inputPort)))
                clipTrack->SetInputPortID(inputPort == kNone && !mNativeSessionFile
                                              ? CurrentPort(true, -1)->GetPortID()
                                              : Signed(inputPort));
        } else {
            // The session was made on another device, so its port numbers mean nothing on this
            // one. The live port becomes -1, and the recorded number and description are kept
            // beside it as the null port.
            description = NullPortDescription(session, true, inputPort, none);
            clipTrack->SetInputPortID(-1);
            clipTrack->SetNullPortID(Signed(inputPort), true);
        }
        clipTrack->SetNullPortDescription(description, true);
        break;
    }
    case kTrackType_Bus: {
        if (duplicate)
            return;
        const boost::intrusive_ptr<hbe::BusTrack> bus = hbe::BusTrack::Create(format, name);
        if (!mSequence->InsertBusTrack(bus, position, true)) {
            Warn(warnings, "$$$/app/SessionOpener/BusTrackInsertionFailedWarning=The bus track '@0' could not be inserted.",
                 name);
            return;
        }
        track = bus;
        mTrackKeyMap[trackID] = track;
        break;
    }
    case kTrackType_Master:
        if (known)
            return;
        // The master comes from the group and is not inserted, so `position` plays no part; the
        // record fills in the existing track's name, ID and settings.
        track = group->GetMasterTrack();
        if (!track)
            return;
        track->SetName(name);
        mTrackKeyMap[trackID] = track;
        isMaster = true;
        break;
    case kTrackType_Metronome:
        if (known)
            return;
        track = group->GetMetronomeTrack();
        if (!track)
            return;
        // The session's ID leads to this track through the map, but the track keeps its own ID, as
        // the numbering below leaves the metronome out.
        mTrackKeyMap[trackID] = track;
        isMetronome = true;
        break;
    default:
        return;
    }

    if (query->IsSelected() && document)
        document->GetTrackSelectionManager()->SelectItem(track, true);

    // Identity: new tracks are numbered above every session ID. An ID of all ones has no next.
    if (!isMetronome) {
        // Keeps tracks added later from getting an ID in use: if the next ID is 5 and the session
        // has 7, the next becomes 8. All ones plus one would wrap to 0 and start the numbering
        // over.
        if (mSequence->GetNextAudioTrackID() <= trackID && trackID != kNone)
            mSequence->SetNextAudioTrackID(trackID + 1);
        track->SetID(Signed(trackID));
        if (isMaster)
            mMasterTrackID = Signed(trackID);
    }

    // The insertion put the track at `index`: a track's index is its place in the group.
    track->SetPhaseInverted(query->IsPhaseInverted());
    track->SetSumToMono(query->IsSumToMono());
    track->SetHeight(int(std::min<uint32_t>(query->GetHeight(), uint32_t(INT32_MAX))));
    track->SetHue(query->GetHue());
    track->SetMinimized(query->IsMinimized());

    const uint32_t outputTrack = query->GetOutputTrackID();
    const uint32_t outputPort = query->GetOutputPortID();
    if (!isMaster) {
        // A session of another format that names neither an output track nor a port is fed to the
        // master. Otherwise the recorded ID is used, where all ones becomes -1. The master itself
        // gets no output track.
        if (outputTrack == kNone && outputPort == kNone && !mNativeSessionFile)
            track->SetOutputTrackID(mMasterTrackID);
        else
            track->SetOutputTrackID(Signed(outputTrack));
    }

    // Output port.
    const UTF16String sessionOutput = Take(session->GetOutputDeviceName());
    UTF16String outputDescription = none;
    if (sessionOutput.empty()) {
        // Without a recorded device name the port number cannot be trusted to mean the same port
        // here, so it only tells that there was an output: the master then goes to port 1 and
        // other tracks to the default stereo port.
        if (outputPort != kNone)
            mSequence->AssignAudioOutputPort(track, isMaster ? 1 : zvaudiodevice::GetDefaultStereoOutputPortID(), true);
    } else if (sessionOutput == CurrentDeviceName(false)) {
        // The recorded port is assigned only if the current device has it; otherwise the
        // assignment is left as it was.
        if (CurrentPort(false, Signed(outputPort)))
            mSequence->AssignAudioOutputPort(track, Signed(outputPort), true);
    } else {
        outputDescription = NullPortDescription(session, false, outputPort, none);
        // On a different device only a master that had a port gets a live one, port 1; everything
        // else is set to -1. The recorded number stays on the track as its null port.
        mSequence->AssignAudioOutputPort(track, isMaster ? (outputPort != kNone ? 1 : -1) : -1, true);
        track->SetNullPortID(Signed(outputPort), false);
    }
    track->SetNullPortDescription(outputDescription, false);

    track->SetSolo(query->IsSolo());
    track->SetSoloSafe(query->IsSoloSafe());

    // The fader and the mute are made only when the session changes their values; else the track
    // keeps the identity they were saved with and their switch.
    using Stage = hbe::AudioTrack::MixerStage;
    for (const auto& [stage, stored] : {std::pair(Stage::kMixerStage_Fader, ComponentQuery(query->GetFaderComponent())),
                                        std::pair(Stage::kMixerStage_Mute, ComponentQuery(query->GetMuteComponent()))}) {
        if (!stored)
            continue;
        // A stage that the track already has gives null here, which sends it to the branch that
        // writes the stored values into the real component.
        const boost::intrusive_ptr<hbe::AudioComponent> fresh =
            track->PeekMixerStage(stage) ? nullptr : track->GetMixerStageOrNew(stage);
        if (fresh && LeavesAsMade(*stored, *fresh)) {
            // A stored component without parameters gives just its switch, and no identity is
            // taken from it. Otherwise the identity is set on the fresh component so that its GUID
            // can be read back and kept on the track, without the stage being made.
            if (stored->GetParameterCount() != 0) {
                SetComponentIdentity(fresh, stored);
                track->SetMixerStageGuid(stage, fresh->GetGuid());
            }
            track->SetMixerStageBypass(stage, !stored->IsEnabled());
        } else {
            SetAudioComponent(track->GetMixerStage(stage), stored, false);
        }
    }

    // A session's output stage replaces the track's; one of the kind the track makes itself, without
    // values of its own, stays unmade with the session's identity and switch.
    if (const ComponentQuery output(query->GetOutputComponent()); output) {
        const UTF16String id = Take(output->GetComponentID());
        // The shortcut needs both conditions: the session's stage is of the default kind, and the
        // track has not made one yet. Any other kind has to be created through the factory below.
        const boost::intrusive_ptr<hbe::AudioComponent> fresh =
            id == hbe::AudioOutputComp::kIdentifier && !track->PeekOutputComp()
                ? track->GetMixerStageOrNew(Stage::kMixerStage_Output)
                : nullptr;
        if (fresh && LeavesAsMade(*output, *fresh)) {
            track->SetSumToMono(query->IsSumToMono());
            SetComponentIdentity(fresh, output);
            track->SetMixerStageGuid(Stage::kMixerStage_Output, fresh->GetGuid());
            track->SetMixerStageBypass(Stage::kMixerStage_Output, !output->IsEnabled());
        } else if (!id.empty()) {
            // A component that cannot be created, or is not an output stage, becomes null, and the
            // track then keeps the output it has.
            const boost::intrusive_ptr<hbe::AudioOutputComp> made = boost::dynamic_pointer_cast<hbe::AudioOutputComp>(
                hbe::AudioCompFactory::GetInstance().CreateAudioComp(id, track->GetAudioFormat()));
            if (made && track->SetOutputComp(made)) {
                // Applied again because the earlier call came before this output stage was put in
                // place.
                track->SetSumToMono(query->IsSumToMono());
                SetComponentIdentity(made, output);
                SetAudioComponent(made, output, false);
            }
        }
    }

    // The track's equaliser is made only when the session changes its values; a flat one keeps
    // the identity it was saved with and its switch (records start it switched off).
    const ComponentQuery eq(query->GetEQComponent());
    // The flat equaliser is fetched only when the session has one stored and the track has none
    // yet; otherwise the stored values go into the track's real component.
    const boost::intrusive_ptr<hbe::AudioHvComp> flat = eq && !track->PeekEQComp() ? track->GetEQCompOrFlat() : nullptr;
    if (flat && LeavesAsMade(*eq, *flat)) {
        if (eq->GetParameterCount() != 0) {
            SetComponentIdentity(flat, eq);
            track->SetEQGuid(flat->GetGuid());
        }
        track->SetEQBypass(!eq->IsEnabled());
    } else if (eq) {
        const boost::intrusive_ptr<hbe::AudioHvComp> component = track->GetEQComp();
        SetAudioComponent(component, eq, false);
        if (const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter =
                component ? component->GetAudioFilter() : nullptr) {
            // The editor opens only when the preference allows it and the session had it open. Its
            // rectangle is restored either way, so it has its old place when opened later.
            filter->SetEditorVisible(ReadSetting(kSection_RootPrefsPanelsEffectsRack, u"RestoreWhenOpeningSessions") &&
                                     eq->IsEditorVisible());
            zvcore::geom::RectT<int> rect;
            eq->GetEditorRect(&rect.left, &rect.top, &rect.right, &rect.bottom);
            filter->SetEditorRect(rect);
        }
    }

    SetupEffectsRack(document, track->GetAudioHvCompRack(),
                     hsdk::InterfacePtr<hses::IQueryEffectsRack>(query->GetEffectsRack()));
    SetTrackEditParameters(query, track);

    track->SetVisible(query->IsVisible());
    track->SetAutomationVisibilityState(query->IsAutomationVisible());
    track->SetAutomationMode(int32_t(BackEndAutomationModeOf(query->GetAutomationMode())));

    // Buses, the master and the metronome end here, since they hold no clips.
    if (!clipTrack)
        return;
    // The clips come after the track's ID, format and routing are settled, and in record order.
    for (uint32_t c = 0, count = query->GetClipCount(); c < count; ++c)
        AddAudioClipToSequence(session, hsdk::InterfacePtr<hses::IQueryAudioClip>(query->GetClip(c)), clipTrack, document,
                               warnings);
    const boost::intrusive_ptr<hbe::PreRenderState> preRender = clipTrack->GetPreRenderState();
    // The rendered audio is clean only if the track has a pre-render state, its mode is on and a
    // rendered file is present; if one of these is missing the track is marked dirty. This follows
    // the clips, so that adding them cannot change the result afterwards.
    clipTrack->SetPreRenderDirtyState(!(preRender && preRender->GetMode() && clipTrack->GetPreRenderedFile()));
}

void SessionOpener::SetTrackEditParameters(const TrackQuery& query, const boost::intrusive_ptr<hbe::AudioTrack>& track) const
{
    if (!query || !track)
        return;
    // The pairs are collected in record order and handed over in one call, repeated keys included.
    // A record without pairs passes an empty list, and a pair the query does not fill reads as 0,
    // 0.
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (uint32_t i = 0, count = query->GetChannelPairCount(); i < count; ++i) {
        uint32_t key = 0, value = 0;
        query->GetChannelPair(i, &key, &value);
        pairs.emplace_back(key, value);
    }
    track->GetEditParameters().SetPairs(pairs);
}

} // namespace app::session
