/*
 * Constructs, copies and destroys the records that describe a session. The constructors of sends,
 * effect slots, racks and track audio parameters fill their component pointers through
 * NewComponent, so these parts are present from the start. Parameter lists are instead extended on
 * demand by GetOrCreateParameter. The four value records share one assignment scheme: the copy
 * constructor makes a temporary, and Swap trades its contents with the target.
 */
#include "SessionRecords/SessionInfo.h"

#include <algorithm>
#include <utility>

namespace app::session {

namespace {
// Each call allocates a component of its own, so parts initialised by separate calls do not share
// settings; the returned pointer holds the first reference.
boost::intrusive_ptr<AudioComponentInfo> NewComponent() { return new AudioComponentInfo; }
} // namespace

// --- components

AudioParameterInfo::AudioParameterInfo() = default;
AudioParameterInfo::~AudioParameterInfo() = default;
AudioComponentInfo::AudioComponentInfo() = default;
AudioComponentInfo::~AudioComponentInfo() = default;

// Finds the parameter at `index` or makes it; an index above kMaxParameterIndex gives null.
// Positions skipped on the way stay null: asking an empty list for index 2 resizes it to 3 and
// fills entry 2 alone, so code walking the list must expect null entries.
boost::intrusive_ptr<AudioParameterInfo> GetOrCreateParameter(AudioComponentInfo& component, uint32_t index)
{
    // Checked before any sizing, so an excessive index neither allocates nor alters the list.
    if (index > kMaxParameterIndex)
        return nullptr;
    // With size and capacity both 4, index 4 reserves max(5, 4, 8) = 8 and then resizes to 5.
    if (component.parameters.size() <= index) {
        // Components are filled parameter by parameter: the list grows by doubling, from room
        // for a mixer stage's few.
        if (component.parameters.capacity() <= index)
            component.parameters.reserve(std::max<size_t>({size_t(index) + 1, 4, component.parameters.capacity() * 2}));
        component.parameters.resize(size_t(index) + 1);
    }
    // Taken after the resize, which may move the entries; being a reference, it makes the
    // assignment below store the new parameter in the list itself.
    boost::intrusive_ptr<AudioParameterInfo>& entry = component.parameters[index];
    if (!entry)
        entry = new AudioParameterInfo;
    // Caller and component share one counted object, so edits through the result show up in the
    // list.
    return entry;
}

AudioSendComponentInfo::AudioSendComponentInfo() : extraComponent(NewComponent()), output(NewComponent()) {}
AudioSendComponentInfo::~AudioSendComponentInfo() = default;
SendListInfo::SendListInfo() = default;
SendListInfo::~SendListInfo() = default;
EffectSlotInfo::EffectSlotInfo() : component(NewComponent()) {}
EffectSlotInfo::~EffectSlotInfo() = default;
EffectsRackInfo::EffectsRackInfo() : mix(NewComponent()), input(NewComponent()), output(NewComponent()) {}
EffectsRackInfo::~EffectsRackInfo() = default;

// --- clips

FadeInfo::FadeInfo() = default;
FadeInfo::~FadeInfo() = default;
StretchInfo::StretchInfo() = default;
StretchInfo::~StretchInfo() = default;

ClipInfo::ClipInfo() = default;
ClipInfo::~ClipInfo() = default;

// --- tracks

TrackParameter::TrackParameter() = default;
TrackParameter::~TrackParameter() = default;
TrackInfo::TrackInfo() = default;
TrackInfo::~TrackInfo() = default;
VideoTrackInfo::VideoTrackInfo() = default;
VideoTrackInfo::~VideoTrackInfo() = default;

TrackAudioParameter::TrackAudioParameter()
    : volume(NewComponent()), mute(NewComponent()), output(NewComponent()), eq(NewComponent())
{
    // Only `eq` is changed here; volume, mute and output keep the `enabled` value that a new
    // AudioComponentInfo has.
    eq->enabled = false;
}
TrackAudioParameter::~TrackAudioParameter() = default;
AudioTrackInfo::AudioTrackInfo() = default;
AudioTrackInfo::~AudioTrackInfo() = default;

// --- value records: assignment copies into a temporary and swaps it in

SessionState::SessionState() = default;
SessionState::SessionState(const SessionState& other) = default;
// A throw while copying leaves the target as it was, since members change hands only afterwards.
// Assigning a record to itself swaps in an equal copy.
SessionState& SessionState::operator=(const SessionState& other)
{
    SessionState copy(other);
    Swap(copy);
    return *this;
}
// Must name every member: one missing here would be copied into the temporary by operator= and
// dropped with it, leaving the old value in the target. The same holds for the other Swap methods
// below.
void SessionState::Swap(SessionState& other)
{
    using std::swap;
    swap(selectionStart, other.selectionStart);
    swap(selectionLength, other.selectionLength);
    swap(viewStart, other.viewStart);
    swap(viewLength, other.viewLength);
    swap(trackControlsWidth, other.trackControlsWidth);
    swap(verticalScrollOffset, other.verticalScrollOffset);
    swap(timecodeFormat, other.timecodeFormat);
    swap(timeValue1, other.timeValue1);
    swap(timeFlag1, other.timeFlag1);
    swap(timeFlag2, other.timeFlag2);
    swap(timeValue2, other.timeValue2);
    swap(followsTimeDefaults, other.followsTimeDefaults);
    swap(beatTempo, other.beatTempo);
    swap(beatValue1, other.beatValue1);
    swap(beatValue2, other.beatValue2);
    swap(beatValue3, other.beatValue3);
    swap(playPosition, other.playPosition);
    swap(smpteStart, other.smpteStart);
    swap(stereoPanModeLogarithmic, other.stereoPanModeLogarithmic);
    swap(panPower, other.panPower);
}

SessionMetadata::SessionMetadata() = default;
SessionMetadata::SessionMetadata(const SessionMetadata& other) = default;
SessionMetadata& SessionMetadata::operator=(const SessionMetadata& other)
{
    SessionMetadata copy(other);
    Swap(copy);
    return *this;
}
void SessionMetadata::Swap(SessionMetadata& other) { xmpPacket.swap(other.xmpPacket); }

DeviceInfo::DeviceInfo() = default;
DeviceInfo::DeviceInfo(const DeviceInfo& other) = default;
DeviceInfo& DeviceInfo::operator=(const DeviceInfo& other)
{
    DeviceInfo copy(other);
    Swap(copy);
    return *this;
}
void DeviceInfo::Swap(DeviceInfo& other)
{
    inputDeviceId.swap(other.inputDeviceId);
    inputPorts.swap(other.inputPorts);
    outputDeviceId.swap(other.outputDeviceId);
    outputPorts.swap(other.outputPorts);
}

ClipGroupItem::ClipGroupItem() = default;
ClipGroupItem::ClipGroupItem(const ClipGroupItem& other) = default;
ClipGroupItem& ClipGroupItem::operator=(const ClipGroupItem& other)
{
    ClipGroupItem copy(other);
    Swap(copy);
    return *this;
}
void ClipGroupItem::Swap(ClipGroupItem& other)
{
    std::swap(trackId, other.trackId);
    std::swap(clipIndex, other.clipIndex);
}

// --- the session

WaveFileInfo::WaveFileInfo() = default;
WaveFileInfo::~WaveFileInfo() = default;
ClipGroupInfo::ClipGroupInfo() = default;
ClipGroupInfo::~ClipGroupInfo() = default;
MetronomeInfo::MetronomeInfo() = default;
MetronomeInfo::~MetronomeInfo() = default;
SessionInfo::SessionInfo() = default;
SessionInfo::~SessionInfo() = default;

} // namespace app::session
