#pragma once
// Applying a rack preset as one undoable step. The effects the rack held are kept (as proxies) so
// that undo can hand their automation to the effects the old settings make again, slot by slot.

#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "zvundo/Action.h"

namespace hbe {
class AudioHvCompRack;
}
namespace zvaudiofilterhost {
class PresetData;
}

namespace app {

class LoadRackSettingsAction : public zvundo::Action {
public:
    /// Takes a copy of the preset.
    LoadRackSettingsAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioHvCompRack> rack,
                           const zvaudiofilterhost::PresetData& preset);
    ~LoadRackSettingsAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
