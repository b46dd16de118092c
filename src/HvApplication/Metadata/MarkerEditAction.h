#pragma once
// Gives one marker new contents (name, description, type, start, length) and takes the old ones
// back on undo. A range edited into a point leaves the playlist, and comes back into it on undo.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Undo/PlaybackSafeAction.h"
#include "hbe/Marker.h"

namespace zvundo {
class Action;
}

namespace app {

class Metadata;

class MarkerEditAction : public PlaybackSafeAction {
public:
    /// Chooses only the name: kEdit "Edit Marker", any other value "Move Marker".
    enum ActionType : int32_t { kMove = 0, kEdit = 1 };

    /// `sampleRate` above 0 applies the marker-type rules to the marker after each redo.
    MarkerEditAction(boost::intrusive_ptr<Metadata> metadata, boost::intrusive_ptr<hbe::Marker> marker,
                     boost::intrusive_ptr<hbe::Marker> newContents, boost::intrusive_ptr<hbe::Marker> oldContents,
                     ActionType type, int32_t sampleRate);
    /// The old contents are a copy of the marker as it is now.
    MarkerEditAction(boost::intrusive_ptr<Metadata> metadata, boost::intrusive_ptr<hbe::Marker> marker,
                     boost::intrusive_ptr<hbe::Marker> newContents, ActionType type, int32_t sampleRate);
    ~MarkerEditAction() override;

protected:
    /// The first redo decides, once, whether the marker's playlist items leave with the edit.
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<Metadata> metadata_;
    boost::intrusive_ptr<hbe::Marker> marker_;
    boost::intrusive_ptr<hbe::Marker> oldContents_;
    boost::intrusive_ptr<hbe::Marker> newContents_;
    int32_t sampleRate_;
    bool firstRedo_ = true;
    boost::intrusive_ptr<zvundo::Action> playlistRemoval_;
};

} // namespace app
