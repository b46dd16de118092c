#pragma once
// Something that processes audio in a rack slot or on a clip. The base of the back end's
// components; what every kind shares (parameters over time) comes with the kinds that need it.

#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class AudioComponent : public zvcore::utility::RefCountedObject {
public:
    ~AudioComponent() override;

    /// Whether the component processes only the selection (true) or the whole file. True until
    /// set.
    void SetProcessingSelectionOnly(bool selectionOnly) { selectionOnly_ = selectionOnly; }
    bool IsProcessingSelectionOnly() const { return selectionOnly_; }

protected:
    AudioComponent() = default;

private:
    bool selectionOnly_ = true;
};

} // namespace hbe
