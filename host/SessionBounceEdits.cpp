#include "SessionBounceEdits.h"

#include <map>

#include "CommandRunner.h"
#include "Multitrack/MultitrackDocument.h"
#include "hbe/BounceToTrackOperation.h"
#include "hbe/afs/VirtualAudioFile.h"

namespace hvhost {

bool Bounce(SessionEdit& edit, const Words& words)
{
    using Command = app::MultitrackDocument::BouncePtr (app::MultitrackDocument::*)();
    static const std::map<std::string, Command> kinds = {
        {"track", &app::MultitrackDocument::BounceSelectedTrackToNewTrack},
        {"range", &app::MultitrackDocument::BounceToNewTrackTimeSelectionRange},
        {"clips-in-range", &app::MultitrackDocument::BounceToNewTrackSelectedClipsInRange},
        {"clips", &app::MultitrackDocument::BounceToNewTrackSelectedClipsOnly},
    };
    if (words.size() != 2)
        return edit.Usage();
    const auto kind = kinds.find(words[1]);
    if (kind == kinds.end())
        return edit.Usage();
    const app::MultitrackDocument::BouncePtr bounce = (edit.Session().get()->*(kind->second))();
    if (!bounce) {
        return edit.Fail(words[1] == "track" ? "nothing to bounce: select one bus, the master or a track with clips"
                                             : "nothing to bounce, or the bounced-files folder cannot be written");
    }
    Settle();
    if (bounce->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed) {
        const zvcore::UTF16String why = bounce->GetOperationError().GetErrorText();
        return edit.Fail("the bounce did not complete" + (why.empty() ? std::string() : ": " + zvcore::UTF16to8(why)));
    }
    edit.Out() << u"  bounced " << bounce->GetRenderedFile()->GetVirtualFilename() << u" start "
               << static_cast<long long>(bounce->GetClipStartTime()) << u" end "
               << static_cast<long long>(bounce->GetClipEndTime()) << zvcore::endl;
    return true;
}

} // namespace hvhost
