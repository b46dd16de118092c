/*
 * Recorders form a per-thread chain through which clip writes are noted, so code can learn which
 * clips were written during a scope.
 */
#include "Tonewise/ClipProperties.h"

namespace app::Tonewise {

namespace {
thread_local ClipWriteRecorder* innermostRecorder = nullptr;
} // namespace

ClipWriteRecorder::ClipWriteRecorder() : outer_(innermostRecorder) { innermostRecorder = this; }

// Restores the enclosing recorder, so recorders must end in reverse order of creation, on the
// thread that made them.
ClipWriteRecorder::~ClipWriteRecorder() { innermostRecorder = outer_; }

void detail::NoteClipWritten(const boost::intrusive_ptr<hbe::Clip>& clip)
{
    for (ClipWriteRecorder* recorder = innermostRecorder; recorder; recorder = recorder->outer_)
        recorder->clips_.insert(clip);
}

bool RemoveClipProperty(const boost::intrusive_ptr<hbe::Clip>& clip, const std::string& path)
{
    if (!clip)
        return false;
    const boost::intrusive_ptr<hbe::PropertyList> list = clip->GetPropertyList();
    if (!list->RemoveNestedProperty(tonewise::kBasicAdjustmentsProperty, path))
        return false;
    // Reached only when something was removed.
    detail::NoteClipWritten(clip);
    list->NotifyPropertyChanged(false, tonewise::kBasicAdjustmentsProperty, {path});
    return true;
}

} // namespace app::Tonewise
