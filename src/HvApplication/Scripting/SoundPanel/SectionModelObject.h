#pragma once
// The script class "TonewiseSection": one section of the sound panel (loudness, restoration,
// clarity, duration, volume, sound effects, stereo width, pan) for the clips a "Tonewise" object
// observed when its getSection made this object, under the mix type those clips had then. It
// holds identifiers only and never changes after Initialize: every call builds a new active
// section model of the clips that still exist (on the main thread), uses it once and drops it.
// Writes run without an undo step (the panel's executor marks the session changed).
//
// Threads: "setParamNormalized" runs on the main thread (its access word); the other members on
// the scripting thread while the main thread is parked, building their model through a runner.

#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Scripting/Application/ModelResolution.h"
#include "tonewise/SectionModelInterface.h"
#include "tonewise/scripting/SectionModelObject.h"
#include "zvcore/utility/Guid.h"

namespace app {
class MultitrackDocument;
}

namespace hbe {
class AudioClip;
}

namespace hsc::dom {

/// A section model's result code in words; "Unused error code" for a code outside 0 to 8.
const char* GetSectionModelErrorText(int code);

} // namespace hsc::dom

namespace app::dom {

class SectionModelObjectHV : public tonewise::scripting::SectionModelObject<SectionModelObjectHV> {
public:
    using ClipList = std::vector<boost::intrusive_ptr<hbe::AudioClip>>;
    using ModelPtr = boost::intrusive_ptr<tonewise::SectionModelInterface>;

    SectionModelObjectHV();
    ~SectionModelObjectHV() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();
    static const char* GetErrorText(int code) { return hsc::dom::GetSectionModelErrorText(code); }

    /// Binds the object to the section, the session, its clips and the mix type; once, by the
    /// "Tonewise" object that makes it.
    void Initialize(const std::string& sectionID, const zvcore::utility::Guid& documentID,
                    const std::vector<hsc::dom::utility::ClipDescriptor>& clips, const std::string& mixType);

    /// A new active model of the section for the clips that still exist; null when the library
    /// makes none (no clips left, a section the mix type does not show). Type 3 once the session is
    /// closed, 18 when the main thread does not take the step in time.
    ModelPtr GetModel() override;

    /// The main-thread half of GetModel: the clips' models and the section's model over the
    /// panel's session handler, activated, into `result` (left null when the library makes none,
    /// and for no clips). The document only stays alive for the call.
    static void CreateModel_UIThread(const std::string& sectionID, const std::string& mixType,
                                     const boost::intrusive_ptr<app::MultitrackDocument>& document,
                                     const ClipList& clips, ModelPtr* result);

private:
    zvcore::utility::Guid documentID_;
    std::vector<hsc::dom::utility::ClipDescriptor> clips_;
};

} // namespace app::dom
