#pragma once
// The script class "Tonewise": the sound panel over chosen audio clips of one session, made only
// by `new Tonewise(multitrackDocument, audioClips)`, never cached. It reads and sets the clips' mix
// type, lists the master templates and picks the current one of a mix type, lists and applies the
// user presets of the current template, and hands out "TonewiseSection" objects. It holds the
// session's identifier and clip descriptors only; each use builds a new model of the clips that
// still exist. It uses the panel library as start-up brought it up and never resets it.
//
// Threads: the properties run on the main thread (their access words); the methods on the
// scripting thread while the main thread is parked, building their model and picking a template
// through a runner.

#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "Scripting/Application/ModelResolution.h"
#include "tonewise/TonewiseModel.h"
#include "tonewise/scripting/TonewiseModelObject.h"
#include "zvcore/utility/Guid.h"
#include "zvscripting/ScriptObject.h"

namespace app::dom {

class TonewiseModelObjectHV : public tonewise::scripting::TonewiseModelObject<TonewiseModelObjectHV> {
public:
    using ScriptObjects = std::vector<zvscripting::ScriptObjectPtr>;

    TonewiseModelObjectHV();
    ~TonewiseModelObjectHV() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();
    static bool CallBoolOnMainThread(const boost::function<bool()>& step);

    /// Records the session and the clips. Type 2 for an object that is no "MultitrackDocument";
    /// the argument's invalid-object error for a closed session; false, recording nothing, when no
    /// session came back.
    virtual bool Initialize(const zvscripting::ScriptObjectPtr& multitrackDocument, const ScriptObjects& audioClips);

    /// Adds a descriptor per clip (a clip given twice: two); one on no audio clip track of the
    /// session is skipped. Type 9 for an object that is no "AudioClip" (the clips before it stay
    /// recorded); the clip's invalid-object error for a clip that is gone.
    bool SetClips(const ScriptObjects& audioClips) override;
    /// A new model of the recorded clips that still exist, made on the main thread; null when the
    /// library makes none (no clips left). Type 3 once the session is closed, 18 when the main
    /// thread does not take the step in time.
    tonewise::TonewiseModelPtr GetModel() override;
    /// A new "TonewiseSection" over the session, a copy of the clips and the mix type; type 3 when
    /// none can be made.
    zvscripting::ScriptObjectPtr CreateSection(const std::string& sectionID, const std::string& mixType) override;

private:
    /// What the constructor item calls on the class's factory instance: a new object, initialised.
    zvscripting::ScriptObjectPtr Construct(const zvscripting::ScriptObjectPtr& multitrackDocument,
                                           const ScriptObjects& audioClips);

    zvcore::utility::Guid documentID_;
    std::vector<hsc::dom::utility::ClipDescriptor> clips_;
};

} // namespace app::dom
