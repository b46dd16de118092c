#pragma once
// What a chain of operations (a paste converted, then mapped, then put in) hands from one step to
// the next: one audio selection. The chain makes one holder, binds it into each step's completion
// and replaces or reads the selection there; the last completion to hold it lets it go.

#include <utility>

#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "zvcore/utility/RefCountedObject.h"

namespace app {

class MultiOperationDataManager : public zvcore::utility::RefCountedObject {
public:
    /// Empty until a step sets it.
    const hbe::AudioSelection& GetSelection() const { return selection_; }
    hbe::AudioSelection& GetSelection() { return selection_; }
    void SetSelection(hbe::AudioSelection selection) { selection_ = std::move(selection); }

private:
    hbe::AudioSelection selection_;
};

} // namespace app
