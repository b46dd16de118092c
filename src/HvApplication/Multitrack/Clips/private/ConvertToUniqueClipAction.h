#pragma once
// Swaps a clip for its unique copy in place. The replaced clip keeps its own crossfade links
// while it is out of the sequence, so undo finds them as they were.

#include <boost/intrusive_ptr.hpp>

#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "zvundo/Action.h"

namespace app {

class ConvertToUniqueClipAction : public zvundo::Action {
public:
    using AudioClipPtr = MultitrackSequenceEditor::AudioClipPtr;

    ConvertToUniqueClipAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::MultitrackSequence> sequence,
                              AudioClipPtr replaced, AudioClipPtr unique, boost::intrusive_ptr<ClipGroup> group);
    ~ConvertToUniqueClipAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    /// Hands `from`'s crossfade partners, fades and group place to `to`.
    void Swap(const AudioClipPtr& from, const AudioClipPtr& to);

    // Empty when the replaced clip is not on a clip track; then only links, fades and the group
    // change.
    MultitrackSequenceEditor::ClipTrackPtr mTrack;
    boost::intrusive_ptr<hbe::MultitrackSequence> mSequence;
    MultitrackSequenceEditor::ClipTrackMap mAddOnRedo;
    MultitrackSequenceEditor::ClipTrackMap mRemoveOnRedo;
    AudioClipPtr mReplaced;
    AudioClipPtr mUnique;
    boost::intrusive_ptr<ClipGroup> mGroup;
};

} // namespace app
