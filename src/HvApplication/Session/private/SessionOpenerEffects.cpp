// The opener's builders of what processes a track's or clip's audio: components with their
// parameters and automation, effects racks (with proxies for effects missing here) and sends.

#include "Session/SessionOpener.h"

#include <algorithm>
#include <map>
#include <vector>

#include "Constants/PreferenceSections.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Preferences/ApplicationSettings.h"
#include "Preferences/PresetManager.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioEffectCompGroup.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioOutputComp.h"
#include "hbe/AudioTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/LegacyEffects.h"
#include "hbe/MultitrackSequence.h"
#include "hsdk/IString.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/AudioFilterProxy.h"
#include "zvaudiofilterhost/PresetData.h"
#include "zvcore/geom/Rect.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/utility/Guid.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace app::session {

namespace {

using zvcore::UTF16String;
using ComponentQuery = hsdk::InterfacePtr<hses::IQueryAudioComponent>;

/// The largest settings chunk a session record holds; a query claiming more is not read.
constexpr uint32_t kMaxSettingsChunkSize = 64u * 1024u * 1024u;

// Holds the string only while its text is built, using the explicit length and not a terminator.
// Null gives an empty text, which the callers here treat as a missing ID or name.
UTF16String Take(hsdk::IString* string)
{
    const hsdk::InterfacePtr<hsdk::IString> held(string);
    return held ? UTF16String(held->GetString(), held->GetLength()) : UTF16String();
}

/// The component identity a record gives; all zero for none or for text that is no GUID.
zvcore::utility::Guid InstanceGuidOf(hses::IQueryAudioComponent& query)
{
    zvcore::utility::Guid guid;
    const UTF16String text = Take(query.GetComponentGuid());
    // A failed parse returns a fresh Guid, so anything the parser may have written to the local
    // one is dropped. Callers test IsNil and then keep the component's existing identity.
    if (text.empty() || !zvcore::utility::Guid::StringToGUID(text, guid))
        return zvcore::utility::Guid();
    return guid;
}

// Keeps the list in order of first appearance with each text once. The search is linear and the
// comparison exact.
void AppendOnce(std::vector<UTF16String>& list, const UTF16String& text)
{
    if (std::find(list.begin(), list.end(), text) == list.end())
        list.push_back(text);
}

bool ReadRestoreEditorsSetting()
{
    // The starting value stands if the setting is not written by the call, so editors are restored
    // by default.
    bool value = true;
    ApplicationSettings::Get().GetValue<bool>(kSection_RootPrefsPanelsEffectsRack, u"RestoreWhenOpeningSessions", value,
                                              ApplicationSettings::ApplicationSettingsFile);
    return value;
}

// Only 1, 2 and 6 channels have a layout here; another count, such as 0 or 4, gives a
// default-constructed one.
zvmediatypes::AudioChannelLayout SideChainLayout(uint32_t channels)
{
    switch (channels) {
    case 1:
        return zvmediatypes::CreateMonoChannelLayout();
    case 2:
        return zvmediatypes::CreateStereoChannelLayout();
    case 6:
        return zvmediatypes::CreateBroadcast51ChannelLayout();
    default:
        return {};
    }
}

/// Loads the session's chunk into the filter (converted first for a remapped legacy effect); a
/// chunk that cannot be read leaves the filter's own settings.
void LoadSettingsChunk(zvaudiofilterhost::AudioFilter& filter, hses::IQueryAudioComponent& query, uint32_t size,
                       const UTF16String& legacyID, bool remapped)
{
    // Checked before the buffer is allocated, since the size comes from the session. The limit is
    // 67108864 bytes: exactly that many is accepted, one more is refused.
    if (size > kMaxSettingsChunkSize)
        return;
    zvcore::proplist::PropList data;
    zvaudiofilterhost::PresetData preset(data);
    // The filter's current settings fill the preset first, so the session's chunk is put into a
    // preset this filter wrote itself.
    filter.SaveSettings(preset);
    // GetState receives no size, so the buffer must be as large as the query's own GetStateSize,
    // which is what the caller passes as size.
    std::vector<uint8_t> buffer(size);
    if (!query.GetState(buffer.data()))
        return;
    preset.SetChunkData(buffer.data(), buffer.size());
    // The conversion needs the session's original ID, not the mapped one, because the chunk was
    // written by the legacy effect. It has to run after the chunk is in the preset and before the
    // filter loads it.
    if (remapped)
        hbe::effects::ConvertPresetDataForMappedLegacy(legacyID, preset.GetData());
    filter.LoadSettings(preset);
}

} // namespace

// ---- components and keyframes

void SessionOpener::SetAudioComponent(const boost::intrusive_ptr<hbe::AudioComponent>& component,
                                      const ComponentQuery& query, bool rackEffect) const
{
    // A null query leaves the component wholly untouched, bypass included, so callers may pass
    // records that are absent.
    if (!component || !query)
        return;
    // With no parameters the whole loading step is skipped, the GUID with it. Callers that need
    // the identity of such a component use SetComponentIdentity or set the GUID themselves.
    if (const uint32_t count = query->GetParameterCount(); count != 0) {
        // Parameters, keyframes and identity are all restored between this call and
        // FinishLoadingSettings, so no early return may be added in between.
        component->StartLoadingSettings();
        if (const zvcore::utility::Guid guid = InstanceGuidOf(*query); !guid.IsNil())
            component->SetGuid(guid);
        const boost::intrusive_ptr<hbe::AudioParams> params = component->GetAudioParams();
        for (uint32_t index = 0; index < count; ++index) {
            float value = 0.0f;
            // A value that cannot be read leaves the component's own value for that parameter; its
            // keyframes are still tried.
            if (query->GetParameterValue(index, &value))
                component->SetParam(int(index), value);
            // The range check keeps the cast to int from turning negative. Without a parameter
            // object, the write-safe flag and the keyframes are dropped, but the plain value above
            // has already been set.
            const boost::intrusive_ptr<hbe::AudioParam> param =
                params && index <= uint32_t(INT32_MAX) ? params->GetAudioParam(int(index)) : nullptr;
            if (param && query->IsParameterSafeDuringWrite(index))
                param->SetSafeDuringWrite(true);
            const hsdk::InterfacePtr<hses::IQueryKeyframeList> list(query->GetParameterKeyframes(index));
            // No keyframes means the parameter's container, and its spline setting, are left as
            // they are.
            if (!list || list->GetKeyframeCount() == 0)
                continue;
            hvc::KeyframeSet keyframes;
            for (uint32_t k = 0, n = list->GetKeyframeCount(); k < n; ++k) {
                // Defaults for each keyframe, so a call that writes nothing cannot carry over
                // values from the previous one.
                float keyValue = 0.0f;
                int64_t time = 0;
                uint8_t first = 0;
                uint8_t second = 0;
                list->GetKeyframe(k, &keyValue, &time, &first, &second);
                // A set keeps the first keyframe put in at a time.
                keyframes.insert(hvc::KeyframeBase<float>(keyValue, time, first != 0, second != 0));
            }
            const bool splines = list->AreSplinesEnabled();
            if (param) {
                param->GetKeyframeContainer().SetKeyframes(keyframes, true);
                param->GetKeyframeContainer().EnableSplines(splines);
            }
        }
        component->FinishLoadingSettings(false);
    }
    // Rack effects are left out because their on/off state belongs to the slot: SetupEffectsRack
    // applies it with SetSlotPower. For other components, bypass is the inverse of the record's
    // enabled flag.
    if (!rackEffect)
        component->SetBypass(!query->IsEnabled());
}

// Restores only the GUID, for components whose record may have no parameters. A missing or
// unreadable GUID keeps the current one.
void SessionOpener::SetComponentIdentity(const boost::intrusive_ptr<hbe::AudioComponent>& component,
                                         const ComponentQuery& query) const
{
    if (!component || !query)
        return;
    if (const zvcore::utility::Guid guid = InstanceGuidOf(*query); !guid.IsNil())
        component->SetGuid(guid);
}

// Serves callers that already hold a finished keyframe set: the set goes to the parameter's
// container whole, together with the spline switch. An index above INT32_MAX, or one with no
// parameter behind it, is ignored.
void SessionOpener::AddKeyframesToComponent(const boost::intrusive_ptr<hbe::AudioComponent>& component,
                                            uint32_t index, const hvc::KeyframeSet& keyframes, bool splines) const
{
    if (!component || index > uint32_t(INT32_MAX))
        return;
    const boost::intrusive_ptr<hbe::AudioParams> params = component->GetAudioParams();
    const boost::intrusive_ptr<hbe::AudioParam> param = params ? params->GetAudioParam(int(index)) : nullptr;
    if (!param)
        return;
    param->GetKeyframeContainer().SetKeyframes(keyframes, true);
    param->GetKeyframeContainer().EnableSplines(splines);
}

// ---- effects racks

void SessionOpener::SetupEffectsRack(const boost::intrusive_ptr<MultitrackDocument>&,
                                     const boost::intrusive_ptr<hbe::AudioHvCompRack>& rack,
                                     const hsdk::InterfacePtr<hses::IQueryEffectsRack>& query)
{
    // Effects are first collected into maps keyed by slot and configured there; the rack receives
    // them in one step after the loop, followed by power, fader position and the group's
    // components.
    if (!query || !rack)
        return;
    const bool restoreEditors = ReadRestoreEditorsSetting();
    const boost::intrusive_ptr<hbe::AudioEffectCompGroup> group = rack->GetEffectCompGroup();
    std::map<unsigned, hbe::AudioHvCompRack::SlotInfo> slots;
    std::map<unsigned, bool> powers;

    for (uint32_t index = 0, count = query->GetEffectCount(); index < count; ++index) {
        // Counted before the null checks, so unreadable effect records are included.
        ++mEffectCount;
        const hsdk::InterfacePtr<hses::IQueryEffect> effect(query->GetEffect(index));
        if (!effect)
            continue;
        const ComponentQuery componentQuery(effect->GetComponent());
        if (!componentQuery)
            continue;
        const uint32_t parameterCount = componentQuery->GetParameterCount();
        const uint32_t chunkSize = componentQuery->GetStateSize();
        const UTF16String id = Take(componentQuery->GetComponentID());
        // An empty result means the ID has no legacy mapping and is used unchanged. The original
        // id is kept, as LoadSettingsChunk needs it to convert the old settings.
        UTF16String mappedID = hbe::effects::GetMappedLegacyFilterID(id);
        if (mappedID.empty())
            mappedID = id;
        const bool remapped = mappedID != id;
        const bool enabled = effect->GetSlotFlag();

        hbe::AudioHvCompRack::SlotInfo info =
            hbe::AudioHvCompRack::CreateSlotInfo(mappedID, group->GetWaveFormat(), enabled);
        // Recorded before it is known whether the effect can be created, so missing effects are
        // listed here as well, under their mapped ID.
        AppendOnce(mReferencedEffects, mappedID);
        // An effect this machine does not have still takes its slot, as a proxy of its settings.
        if (!info.component)
            info.component = hbe::AudioHvComp::CreateWithoutFilter();
        const boost::intrusive_ptr<hbe::AudioHvComp> component = info.component;

        // Set here directly because SetAudioComponent would skip the GUID of an effect without
        // parameters.
        if (const zvcore::utility::Guid guid = InstanceGuidOf(*componentQuery); !guid.IsNil())
            component->SetGuid(guid);
        // The test is on the filter, not the component, so it covers both the component made just
        // above and one that came back without a filter. The proxy is given the mapped ID, the
        // display name, the parameter count and names, and whether a settings chunk exists.
        if (!component->GetAudioFilter()) {
            const UTF16String displayName = Take(componentQuery->GetDisplayName());
            AppendOnce(mMissingEffects, displayName);
            const boost::intrusive_ptr<zvaudiofilterhost::AudioFilterProxy> proxy =
                new zvaudiofilterhost::AudioFilterProxy(mappedID, displayName, parameterCount, chunkSize != 0, 1);
            component->SetHvComponent(proxy);
            for (uint32_t p = 0; p < parameterCount; ++p)
                proxy->SetParameterDisplayName(p, Take(componentQuery->GetParameterName(p)));
        }

        const unsigned slot = query->GetEffectSlot(index);
        // The first effect to claim a slot keeps it. If two records both name slot 3, the second
        // is dropped here, as is one at or beyond kSlotCount, but both have already been counted
        // and listed as referenced.
        if (slot >= hbe::AudioHvCompRack::kSlotCount || slots.count(slot) != 0)
            continue;
        // The map holds a copy of info, but the component inside is shared by pointer, so the
        // settings applied below still reach the slot.
        slots.emplace(slot, info);
        powers.emplace(slot, enabled);

        const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter = component->GetAudioFilter();
        if (!filter)
            continue;
        // The bus is read, changed and written back so that only its layout is replaced.
        zvaudiofilterhost::BusDescription bus = filter->GetSideChainTargetBus();
        bus.SetLayout(SideChainLayout(effect->GetChannelValue()));
        filter->SetSideChainTargetBus(bus);
        const int channels = group->GetWaveFormat().GetChannelCount();
        // Both directions start from the default map for the group's channel count.
        // SetupEffectChannelMaps at the end of the loop replaces a direction only when the record
        // has entries for it.
        filter->SetDefaultChannelMap(zvaudiofilterhost::AudioFilter::kChannelMap_Input, channels);
        filter->SetDefaultChannelMap(zvaudiofilterhost::AudioFilter::kChannelMap_Output, channels);
        // The chunk goes in before SetAudioComponent, so individually stored parameter values and
        // automation are applied on top of it. Reversing the two would let the chunk overwrite
        // them.
        if (chunkSize != 0)
            LoadSettingsChunk(*filter, *componentQuery, chunkSize, id, remapped);
        // The editor shows only if the user's setting allows it and the record had it open.
        filter->SetEditorVisible(restoreEditors && componentQuery->IsEditorVisible());
        zvcore::geom::RectT<int> rect;
        componentQuery->GetEditorRect(&rect.left, &rect.top, &rect.right, &rect.bottom);
        filter->SetEditorRect(rect);
        filter->SetPresetNameAndDirtyState(PresetManager::GetCustomPresetName(), false);
        // Passing true keeps the bypass untouched, since the slot's power carries the enabled
        // state.
        SetAudioComponent(component, componentQuery, true);
        SetupEffectChannelMaps(component, effect);
    }

    // The slots must be installed before the loop below sets power on them by number.
    rack->SetSlotInfos(slots);
    for (const auto& [slot, enabled] : powers)
        rack->SetSlotPower(slot, enabled);
    rack->SetPreFader(query->IsPreFader());

    // The group's switch is the rack's own bypass.
    const ComponentQuery groupQuery(query->GetGroupComponent());
    SetAudioComponent(group, groupQuery, false);
    // Without a group record the rack keeps its current bypass state.
    if (groupQuery)
        rack->SetBypass(!groupQuery->IsEnabled());
    SetAudioComponent(group->GetInputComponent(), ComponentQuery(query->GetGroupInputComponent()), false);
    SetAudioComponent(group->GetOutputComponent(), ComponentQuery(query->GetGroupOutputComponent()), false);
}

void SessionOpener::SetupEffectChannelMaps(const boost::intrusive_ptr<hbe::AudioHvComp>& component,
                                           const hsdk::InterfacePtr<hses::IQueryEffect>& query) const
{
    if (!component || !query)
        return;
    const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter = component->GetAudioFilter();
    if (!filter)
        return;
    using Filter = zvaudiofilterhost::AudioFilter;
    // A count of zero leaves the direction's default map. Otherwise the map is emptied first, so
    // the result holds just the record's entries. With two input entries and no output entries,
    // the input map is rebuilt from those two and the output keeps its default.
    const auto apply = [&](Filter::ChannelMapDirection direction, uint32_t count, auto entry) {
        if (count == 0)
            return;
        filter->SetChannelMap(zvmediatypes::ChannelMap(), direction);
        for (uint32_t i = 0; i < count; ++i) {
            // An entry that writes nothing is passed on as -1, -1, not as channel 0.
            int32_t first = -1;
            int32_t second = -1;
            entry(i, &first, &second);
            filter->AssignChannelMapping(direction, first, second);
        }
    };
    apply(Filter::kChannelMap_Input, query->GetInputMapCount(),
          [&](uint32_t i, int32_t* a, int32_t* b) { query->GetInputMapEntry(i, a, b); });
    apply(Filter::kChannelMap_Output, query->GetOutputMapCount(),
          [&](uint32_t i, int32_t* a, int32_t* b) { query->GetOutputMapEntry(i, a, b); });
}

// ---- sends

void SessionOpener::SetupSendsForTrack(const hsdk::InterfacePtr<hses::IQueryAudioTrack>& query,
                                       const boost::intrusive_ptr<hbe::AudioTrack>& track)
{
    // Each send is routed first and then given its settings. One that cannot be read is skipped
    // without stopping the rest.
    if (!track || !query || !mSequence)
        return;
    const hsdk::InterfacePtr<hses::IQuerySendList> list(query->GetSendList());
    if (!list)
        return;
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = mSequence->GetAudioTrackGroup();
    for (uint32_t index = 0, count = list->GetSendCount(); index < count; ++index) {
        const hsdk::InterfacePtr<hses::IQuerySend> send(list->GetSend(index));
        if (!send)
            continue;
        const uint32_t sendIndex = send->GetSendIndex();
        const uint32_t destination = send->GetDestinationTrackID();
        // A larger index would turn negative in the casts to int below.
        if (sendIndex > uint32_t(INT32_MAX))
            continue;
        // The group refuses a destination it lacks and one that would make the routing loop.
        if (destination != 0 && destination <= uint32_t(INT32_MAX) && group)
            group->AssignAudioSend(track, int(sendIndex), int32_t(destination), true, int32_t(send->GetSendChannel()));
        // Looked up after the assignment and whatever its outcome, so a send with no destination,
        // or a refused one, still gets its pre/post switch and component settings if the track has
        // a component for that index.
        const boost::intrusive_ptr<hbe::AudioSendComp> sendComp = track->GetAudioSendComp(int(sendIndex));
        if (!sendComp)
            continue;
        sendComp->SetPrePost(send->IsPreFader());
        SetAudioComponent(sendComp, ComponentQuery(send->GetSendComponent()), false);
        // A destination of zero means the send goes to no track, so there is no output stage to
        // restore.
        if (destination != 0) {
            // The output stage has no parameters: its identity is restored on its own.
            const ComponentQuery output(send->GetOutputComponent());
            SetAudioComponent(sendComp->GetOutputComponent(), output, false);
            SetComponentIdentity(sendComp->GetOutputComponent(), output);
        }
    }
}

} // namespace app::session
