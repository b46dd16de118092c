#pragma once
// Adds markers to a file's marker container or deletes them from it. A deletion keeps the
// playlist items of its markers, with their positions, so undo brings back both.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Undo/PlaybackSafeAction.h"
#include "hbe/Marker.h"
#include "hbe/PlayListItem.h"

namespace app {

class Metadata;

class MarkerAddDeleteAction : public PlaybackSafeAction {
public:
    /// Any other value makes the action do nothing (and takes the add names).
    enum ActionType : int32_t { kAdd = 0, kDelete = 1 };

    /// `markerKind` is the OR of the markers' types; it only chooses the name.
    MarkerAddDeleteAction(boost::intrusive_ptr<Metadata> metadata, ActionType type, hbe::MarkerList markers,
                          uint32_t markerKind);
    ~MarkerAddDeleteAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

    /// Takes the items of the markers with their positions, once: every later undo reuses them.
    void BackupPlayListItems();
    void RestorePlayListItems();

private:
    boost::intrusive_ptr<Metadata> metadata_;
    ActionType type_;
    hbe::MarkerList markers_;
    hbe::IndexedPlayListMap playlistBackup_;
    bool backedUp_ = false;
};

} // namespace app
