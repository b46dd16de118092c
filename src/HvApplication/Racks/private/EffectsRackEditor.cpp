#include "Racks/EffectsRackEditor.h"

#include <utility>

#include "Localization/LocString.h"
#include "Racks/ClearRackAction.h"
#include "hbe/AudioHvCompRack.h"

namespace app {

EffectsRackEditor::EffectsRackEditor(boost::intrusive_ptr<hbe::AudioHvCompRack> rack) : rack_(std::move(rack)) {}

boost::intrusive_ptr<zvundo::Action> EffectsRackEditor::CreateClearRackAction() const
{
    if (!rack_)
        return nullptr;
    return new ClearRackAction(GetLocString("$$$/app/EffectsRackAction/ClearEffectsRack=Clear Effects Rack"), rack_);
}

} // namespace app
