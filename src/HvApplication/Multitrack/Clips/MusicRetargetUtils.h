#pragma once
// The remix state of clips. So far only the reset a clip copy needs before it plays audio of its
// own: the remixed audio is dropped, so the clip plays its true sequence again.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

namespace hbe {
class AudioSourceSequenceClip;
}
namespace app {
class MultitrackDocument;
}

namespace app::MusicRetargetUtils {

/// Drops the clip's remixed (proxy) audio and clears its dirty mark. The mask chooses what else a
/// reset clears; nothing else is kept on clips yet.
void ResetClip(const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip, uint32_t mask);

/// Gives the remixed clips of a session just opened their remixed audio back. No clip keeps a
/// remix yet, so there is nothing to restore: true.
bool RestoreRetargetedClipsOnLoad(const boost::intrusive_ptr<MultitrackDocument>& document);

} // namespace app::MusicRetargetUtils
