#pragma once
// Clips marked for pre-rendering while an expensive panel effect is on, and the tracks that render
// ahead because of them. The mark is an int (0 or 1) at "PreRender" under the panel's root key of
// the clip's property list.

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "zvcore/utility/RefCountedObject.h"

namespace hbe {
class Clip;
class Track;
} // namespace hbe

namespace app::Tonewise {

/// The key of the mark.
extern const char* const kPreRenderKey;

/// Marks (add) or unmarks the clip, never past 0 or 1, and switches the clip's track in the active
/// session on, or off when no other clip of it is marked. With no active session only the mark
/// changes.
void UpdateClipPrerenderCount(const boost::intrusive_ptr<hbe::Clip>& clip, bool add);
/// Switches an audio clip track of the active session to rendering ahead (its pre-render then
/// dirty) or back (its pre-rendered audio cleared). Other tracks: nothing.
void SetTrackPrerender(const boost::intrusive_ptr<hbe::Track>& track, bool on);
/// Whether a clip of the audio clip track is marked.
bool TrackHasPrerenderClips(const boost::intrusive_ptr<hbe::Track>& track);

/// Keeps the tracks right when marked clips move between tracks of the active session. One lives
/// while the panel runs; it follows the session activated after it was made.
class ClipPrerenderMonitor : public zvcore::utility::RefCountedObject {
public:
    ClipPrerenderMonitor();
    ~ClipPrerenderMonitor() override;

private:
    boost::signals2::scoped_connection activeDocumentConnection_;
    boost::signals2::scoped_connection clipsMovedConnection_;
};

/// The panel's monitor; null while the panel is stopped.
boost::intrusive_ptr<ClipPrerenderMonitor> GetClipPrerenderMonitor();

} // namespace app::Tonewise
