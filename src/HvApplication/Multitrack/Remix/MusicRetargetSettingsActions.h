#pragma once
// The undoable changes of a clip's remix settings: new settings, and the revert to the clip as it
// was before its remix. Both store what they change on the clip's property list, so whoever shows
// the clip's remix state hears of them. The analysis and render that new settings call for come
// with the remix renders; these steps change the stored state only. Main thread.

#include <boost/intrusive_ptr.hpp>

#include "hbe/ClipMusicRetargetParameters.h"
#include "zvcore/UTF16String.h"
#include "zvundo/Action.h"

namespace hbe {
class Clip;
}

namespace app {
class MultitrackDocument;
}

namespace app::MusicRetargetUtils {

/// Stores `settings` as the clip's remix settings; undo stores those it held when built. An empty
/// name takes "Changed Retarget Parameters". Null for no document or a clip that plays no audio
/// source sequence.
boost::intrusive_ptr<zvundo::Action>
CreateChangeClipRetargetParametersAction(const boost::intrusive_ptr<MultitrackDocument>& document,
                                         const boost::intrusive_ptr<hbe::Clip>& clip,
                                         const hbe::ClipMusicRetargetParameters& settings,
                                         const zvcore::UTF16String& name);

/// Switches the clip's remix off and drops its results and remixed audio ("Revert Remix
/// Settings"); undo brings back the settings, results and remixed audio it had. Null as above.
boost::intrusive_ptr<zvundo::Action>
CreateRevertClipIntoOriginalAction(const boost::intrusive_ptr<MultitrackDocument>& document,
                                   const boost::intrusive_ptr<hbe::Clip>& clip);

} // namespace app::MusicRetargetUtils
