#pragma once
// The clip script classes' test pieces: a "Clip" kind that resolves its clip by track and
// identifier, as the audio clip class does, so the base items can be run before any kind is; a
// global array "testClips" through which a script run reaches objects a test hands in; and clips.js,
// the script that lists clips, which the hvhost test of the clip collections runs as well.

#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Scripting/Application/ModelResolution.h"
#include "Scripting/Clips/ClipProxy.h"
#include "hbe/Clip.h"
#include "zvscripting/ScriptObject.h"

namespace cliptest {

class TestClipProxy : public hsc::dom::ClipProxy {
public:
    TestClipProxy() : ClipProxy(GetClassname()) {}

    static const char* GetClassname() { return "ResolvedTestClip"; }
    static const char* GetDescription() { return "A clip found by its track and identifier."; }
    static void DefineObject()
    {
        zvscripting::definition::Items<TestClipProxy> items;
        DefineClipItems(items);
    }

    boost::intrusive_ptr<hbe::Clip> GetClipSharedPtr(bool throwIfGone) override
    {
        boost::intrusive_ptr<hbe::Clip> clip = hsc::dom::utility::GetAudioClip(GetDocumentUID(), GetTrackID(), GetClipID());
        if (!clip && throwIfGone)
            ThrowInvalidObject(true);
        return clip;
    }
};

/// The objects a script reaches as the array testClips in the runs that follow.
void HandToScripts(std::vector<zvscripting::ScriptObjectPtr> objects);

/// Prints one line per clip of `clips` (an array or a collection): its id, start, end, name and lock.
inline const char* const kClipsScript = R"(function listClips(clips) {
    for (var i = 0; i < clips.length; ++i) {
        var c = clips[i];
        console.log(c.id, c.startTime, c.endTime, c.name, c.lockedInTime);
    }
}
)";

} // namespace cliptest
