// The effects racks of a session's tracks and clips, named for the user, and effects put into
// the racks the rack mode addresses.

#include "Multitrack/Document/MultitrackDocument.h"

#include "Localization/LocString.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Racks/EffectsRackEditor.h"
#include "Undo/HistoryActionTypes.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/AudioFilterDescriptorManager.h"
#include "zvundo/MultiAction.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioTrack.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"

namespace app {

// Finds the effects racks of tracks and clips and puts one effect into several racks at once. The
// two rack getters are const but rename the rack on each call, so a rack follows a renamed track
// or clip the next time it is asked for. GetAllEffectsRacksForCurrentMode turns the clip or track
// selection into racks through those getters, and both the check and the adding start from its
// list. Adding gathers one action per rack into a single history entry, except in favorite edit
// mode, where the racks are written directly.
boost::intrusive_ptr<hbe::AudioHvCompRack>
MultitrackDocument::GetEffectsRackForTrack(const boost::intrusive_ptr<hbe::AudioTrack>& track) const
{
    if (!track)
        return nullptr;
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = track->GetAudioHvCompRack();
    if (rack)
        rack->SetName(GetLocString("$$$/app/MultitrackDocument/TrackRackNamePrefix=Track: ") + track->GetName());
    return rack;
}

boost::intrusive_ptr<hbe::AudioHvCompRack>
MultitrackDocument::GetEffectsRackForClip(const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip) const
{
    if (!clip)
        return nullptr;
    // Every clip has a rack to fill; the back end makes it when first asked for.
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = clip->GetOrCreateAudioHvCompRack();
    if (!rack)
        return nullptr;
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    // Without a sequence, a track for the clip or a track name, the rack falls back to the name
    // with the clip alone. With the default text, clip "Intro" on track "Voice" gives "Clip: Intro
    // (Voice)", and on an unnamed track "Clip: Intro".
    const boost::intrusive_ptr<hbe::Track> track = sequence ? sequence->TrackForClip(clip) : nullptr;
    if (track && !track->GetName().empty())
        rack->SetName(zvcore::utility::ReplaceInString(
            GetLocString("$$$/app/MultitrackDocument/ClipRackNamePrefix=Clip: @0 (@1)"), clip->GetName(), track->GetName()));
    else
        rack->SetName(zvcore::utility::ReplaceInString(
            GetLocString("$$$/app/MultitrackDocument/ClipRackNamePrefixNoTrack=Clip: @0"), clip->GetName()));
    return rack;
}

// Selected items that are not audio, or that yield no rack, are skipped, so the list can be
// shorter than the selection or empty. In clip mode a mere query can create racks, because it goes
// through GetEffectsRackForClip.
std::vector<boost::intrusive_ptr<hbe::AudioHvCompRack>> MultitrackDocument::GetAllEffectsRacksForCurrentMode() const
{
    std::vector<boost::intrusive_ptr<hbe::AudioHvCompRack>> racks;
    if (EffectsRackContext::GetInstance().GetMultitrackMode() == EffectsRackContext::kMultitrackMode_Clip) {
        for (const ClipPtr& clip : mClipSelectionManager->GetSelection())
            if (const auto audio = boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(clip))
                if (auto rack = GetEffectsRackForClip(audio))
                    racks.push_back(std::move(rack));
    } else {
        for (const TrackPtr& track : mTrackSelectionManager->GetSelection())
            if (const auto audio = boost::dynamic_pointer_cast<hbe::AudioTrack>(track))
                if (auto rack = GetEffectsRackForTrack(audio))
                    racks.push_back(std::move(rack));
    }
    return racks;
}

// The effect id plays no part in the answer. One full rack is enough for false, although
// AddEffectToNextFreeSlot would skip that rack and still fill the others.
bool MultitrackDocument::CanAddEffectToNextFreeSlot(const zvcore::UTF16String&) const
{
    const auto racks = GetAllEffectsRacksForCurrentMode();
    if (racks.empty())
        return false;
    for (const auto& rack : racks)
        if (rack->GetNextFreeSlot(0) == hbe::AudioHvCompRack::kNoSlot)
            return false;
    return true;
}

void MultitrackDocument::AddEffectToNextFreeSlot(const zvcore::UTF16String& id,
                                                 std::vector<boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>>& filters)
{
    const zvaudiofilterhost::AudioFilterDescriptor* descriptor =
        zvaudiofilterhost::AudioFilterDescriptorManager::GetInstance().FindDescriptor(id);
    if (!descriptor)
        return;
    const boost::intrusive_ptr<zvundo::MultiAction> multi(new zvundo::MultiAction(zvcore::utility::ReplaceInString(
        GetLocString("$$$/app/MultitrackDocument/AddEffectToSelection=Add @0"), descriptor->GetName())));
    multi->SetActionType(kHistoryActionType_SetAudioComponent);
    const bool favoriteEdit = hbe::AudioHvCompRack::GetIsFavoriteEditMode();
    // Remembers where each effect goes, because the effects themselves are read back from the
    // slots only after the edit has been posted or the favorite's rack written.
    std::vector<std::pair<boost::intrusive_ptr<hbe::AudioHvCompRack>, unsigned>> used;
    for (const auto& rack : GetAllEffectsRacksForCurrentMode()) {
        const unsigned slot = rack->GetNextFreeSlot(0);
        if (slot == hbe::AudioHvCompRack::kNoSlot)
            continue;
        // The new effect takes over the slot's present power state here, while the favorite branch
        // below switches the slot on in any case.
        const hbe::AudioHvCompRack::SlotInfo info =
            hbe::AudioHvCompRack::CreateSlotInfo(id, rack->GetAudioFormat(), rack->IsSlotPowered(slot));
        const boost::intrusive_ptr<zvundo::Action> action = EffectsRackEditor(rack).CreateSetAudioComponentAction(info, slot);
        if (!action)
            continue;
        used.emplace_back(rack, slot);
        multi->AddAction(action);
        if (favoriteEdit) {
            // A favorite's rack takes the effect at once, outside the history.
            rack->SetSlotInfo(slot, hbe::AudioHvCompRack::CreateSlotInfo(id, rack->GetAudioFormat(), true), nullptr);
            rack->SetSlotPower(slot, true);
        }
    }
    // An entry that would change nothing is not made.
    if (!favoriteEdit && !multi->empty())
        PostEdit(EditPost{multi, {}, true, false, {}, {}, {}});
    // Effects are appended to what the caller's list already holds, and a slot that yields no
    // effect adds nothing.
    for (const auto& [rack, slot] : used)
        if (auto effect = rack->GetSlotEffect(slot))
            filters.push_back(std::move(effect));
}

} // namespace app
