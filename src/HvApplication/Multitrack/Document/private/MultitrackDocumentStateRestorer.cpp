#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"

#include <utility>

#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/Track.h"

namespace app {

MultitrackDocumentStateRestorer::MultitrackDocumentStateRestorer(boost::intrusive_ptr<MultitrackDocument> document,
                                                                 bool)
    : DocumentStateRestorer(document), document_(std::move(document))
{
    tracks_ = document_->GetTrackSelectionManager()->GetSelection();
    clips_ = document_->GetClipSelectionManager()->GetSelection();
}

MultitrackDocumentStateRestorer::~MultitrackDocumentStateRestorer() = default;

void MultitrackDocumentStateRestorer::RestoreState()
{
    DocumentStateRestorer::RestoreState();
    // A lift, an insertion of time or a cut may have left a captured clip on no track: selecting
    // it would let later commands edit a clip the session does not show.
    std::vector<boost::intrusive_ptr<hbe::Clip>> clips;
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = document_->GetMultitrackSequence();
    clips.reserve(clips_.size());
    for (const boost::intrusive_ptr<hbe::Clip>& clip : clips_)
        if (sequence && sequence->TrackForClip(clip))
            clips.push_back(clip);
    document_->GetTrackSelectionManager()->ReplaceSelection(tracks_, true);
    document_->GetClipSelectionManager()->ReplaceSelection(clips, true);
}

bool MultitrackDocumentStateRestorer::MergeIn(boost::intrusive_ptr<zvundo::StateRestorer> other)
{
    if (!DocumentStateRestorer::MergeIn(other))
        return false;
    const auto* multitrack = dynamic_cast<const MultitrackDocumentStateRestorer*>(other.get());
    return multitrack && multitrack->tracks_ == tracks_ && multitrack->clips_ == clips_;
}

} // namespace app
