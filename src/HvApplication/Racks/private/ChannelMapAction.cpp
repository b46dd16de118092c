/*
 * Performs and undoes a channel map change on one effect through a single path. Redo and undo both
 * go through Apply, which receives either the new pair of maps or the old pair and sets them on
 * the component's filter. The action keeps the component and all four maps, so each step works
 * from its own copies.
 */
#include "Racks/ChannelMapAction.h"

#include <utility>

#include "Localization/LocString.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/AudioHvComp.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace app {

ChannelMapAction::ChannelMapAction(boost::intrusive_ptr<hbe::AudioHvComp> component, const zvmediatypes::ChannelMap& oldMap0,
                                   const zvmediatypes::ChannelMap& newMap0, const zvmediatypes::ChannelMap& oldMap1,
                                   const zvmediatypes::ChannelMap& newMap1, bool mergeable)
    : PlaybackSafeAction(true, mergeable,
                         GetLocString("$$$/app/ChannelMapAction/SetEffectChannelMap=Set Effect Channel Map")),
      component_(std::move(component)), oldMap0_(oldMap0), newMap0_(newMap0), oldMap1_(oldMap1), newMap1_(newMap1)
{
    SetActionType(kHistoryActionType_SetChannelMap);
}

ChannelMapAction::~ChannelMapAction() = default;

void ChannelMapAction::Apply(const zvmediatypes::ChannelMap& map0, const zvmediatypes::ChannelMap& map1) const
{
    const auto filter = component_ ? component_->GetAudioFilter() : nullptr;
    if (!filter)
        return;
    // What changed is decided by comparing the stored maps, not the filter's current ones, so redo
    // and undo touch the same directions. With equal input maps and different output maps, both
    // set only the output.
    if (oldMap0_ != newMap0_)
        filter->SetChannelMap(map0, zvaudiofilterhost::AudioFilter::kChannelMap_Input);
    if (oldMap1_ != newMap1_)
        filter->SetChannelMap(map1, zvaudiofilterhost::AudioFilter::kChannelMap_Output);
}

void ChannelMapAction::RedoSelf() { Apply(newMap0_, newMap1_); }
void ChannelMapAction::UndoSelf() { Apply(oldMap0_, oldMap1_); }

} // namespace app
