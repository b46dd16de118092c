#pragma once
// Sets the broadcast-wave time reference of a file's XMP metadata.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Undo/PlaybackSafeAction.h"

namespace app {

class Metadata;

class BwfEditAction : public PlaybackSafeAction {
public:
    BwfEditAction(boost::intrusive_ptr<Metadata> metadata, int64_t newTimeReference);
    ~BwfEditAction() override;

protected:
    /// The first redo reads the time reference it replaces; a file without one had 0, which undo
    /// writes back. Without XMP metadata nothing happens.
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<Metadata> metadata_;
    int64_t oldTimeReference_ = 0;
    int64_t newTimeReference_;
    bool firstRedo_ = true;
};

} // namespace app
