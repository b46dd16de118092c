#pragma once
// Freeing the session records of a written copy off the main thread. A large session's records
// (one object per track, clip, component, parameter and keyframe) take milliseconds to free; that
// happens on a thread of its own instead. The records are plain data with no back pointers: their
// destruction has no duties on the main thread and keeps no document alive.
//
// The thread frees a track at a time and waits while a copy is being made (CopyInProgress), so it
// does not compete with a snapshot for the allocator; only when the records of more than one copy
// wait does it go on regardless, so memory stays bounded. One thread at a time, started by a hand-over
// and ending once nothing is left. Every call is made from the main thread. At exit a release
// still pending is finished before the process ends.

#include <boost/intrusive_ptr.hpp>

namespace app::session {
struct SessionInfo;
}

namespace app::autosave_detail {

/// Drops the caller's reference on the release thread; the records are freed there when it was
/// the last one. Freed at once, on the caller's thread, when no thread can be started. Null:
/// nothing.
void ReleaseInBackground(boost::intrusive_ptr<session::SessionInfo> records);

/// Returns once everything handed over has been freed and the release thread has ended, without
/// pausing for copies in progress.
void FinishBackgroundReleases();

/// Held while a copy is made: the release thread pauses between tracks until it ends.
class CopyInProgress {
public:
    CopyInProgress();
    ~CopyInProgress();
    CopyInProgress(const CopyInProgress&) = delete;
    CopyInProgress& operator=(const CopyInProgress&) = delete;
};

} // namespace app::autosave_detail
