#pragma once
// The clip script classes' test pieces: a "Clip" kind that resolves its clip by track and
// identifier, as the audio clip class does, so the base items can be run before any kind is; and a
// global array "testClips" through which a script run reaches objects a test hands in. The scripts
// the hvhost tests run as well are in ClipScripts.h.

#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Scripting/Application/ModelResolution.h"
#include "Scripting/Clips/ClipProxy.h"
#include "hbe/Clip.h"
#include "ClipScripts.h"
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

} // namespace cliptest
