#pragma once
// The script class "StretchParameters": the time-stretch settings of one audio clip (ratio, mode,
// type, pitch, quality, transient sensitivity, window size, formants). Each "AudioClip" object
// keeps one. It holds the clip's identifiers only, reading the live clip's settings on every read;
// the track ID is the owning clip object's (shared with it), so the object follows its clip to
// another track. A write checks its value first (type 4 out of range, NaN included), then posts
// one undoable "Stretch Clips" entry on the session's undoer; a write of the value held builds
// nothing.
//
// Threads: "pitchAdjustment" and "transientSensitivity" run on the scripting thread and send their
// change to the main thread; the other items run whole on the main thread. Published only with
// excluded classes shown.

#include <atomic>
#include <functional>
#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "Multitrack/Clips/ClipStretch.h"
#include "hbe/StretchParameters.h"
#include "hbe/scripting/HvScriptObject.h"
#include "zvcore/utility/Guid.h"

namespace app {
class MultitrackDocument;
}

namespace hbe {
class AudioClip;
class AudioSourceSequenceClip;
} // namespace hbe

namespace hsc::dom {

class StretchParametersProxy : public HvScriptObject {
public:
    using TrackIDCell = std::shared_ptr<const std::atomic<int>>;

    StretchParametersProxy();
    ~StretchParametersProxy() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// Binds the object to the clip on that track; looks nothing up.
    void Initialize(zvcore::utility::Guid documentID, int trackID, zvcore::utility::Guid clipID);
    /// The same, the track ID read from the owner's cell on every call.
    void Initialize(zvcore::utility::Guid documentID, TrackIDCell trackID, zvcore::utility::Guid clipID);

    /// What makes the undoable change of a set: app::CreateChangeClipStretchPropertiesAction
    /// unless another was put in (a test counting the changes built).
    using ActionBuilder = std::function<boost::intrusive_ptr<zvundo::Action>(
        const boost::intrusive_ptr<app::MultitrackDocument>&, const app::ClipStretchMap&, const zvcore::UTF16String&)>;
    /// Main thread, between runs: puts `builder` in for every object (empty: the landed builder
    /// again); returns the one it replaces.
    static ActionBuilder SetActionBuilder(ActionBuilder builder);

private:
    double GetStretchRatio() const;
    unsigned int GetStretchMode() const;
    unsigned int GetStretchType() const;
    double GetPitchAdjustment() const;
    unsigned int GetStretchQuality() const;
    unsigned int GetTransientSensitivity() const;
    unsigned int GetAdaptiveWindowSize() const;
    bool GetPreserveFormants() const;

    bool SetStretchRatio(double ratio);
    bool SetStretchMode(unsigned int mode);
    bool SetStretchType(unsigned int type);
    bool SetPitchAdjustment(double semitones);
    bool SetStretchQuality(unsigned int quality);
    bool SetTransientSensitivity(unsigned int sensitivity);
    bool SetAdaptiveWindowSize(unsigned int size);
    bool SetPreserveFormants(bool preserve);

    /// The clip's current settings; the invalid-object error for a clip that is gone.
    hbe::StretchParameters GetStretchParameters() const;
    /// Main thread: true with nothing built for the settings held; else posts the change, false
    /// when no change could be built or posted.
    bool SetStretchParameters(const hbe::StretchParameters& parameters) const;
    /// The same from the scripting thread, through the main thread.
    bool SetStretchParametersFromScript(const hbe::StretchParameters& parameters) const;
    /// One setting: the type-4 error outside [low, high] (NaN included), else the settings with
    /// `field` changed, set here or, `fromScript`, through the main thread.
    template <class T>
    bool SetField(T hbe::StretchParameters::*field, T value, T low, T high, bool fromScript);
    boost::intrusive_ptr<hbe::AudioClip> GetAudioClip() const;
    boost::intrusive_ptr<hbe::AudioSourceSequenceClip> GetAudioSourceSequenceClip() const;
    boost::intrusive_ptr<app::MultitrackDocument> GetMultitrackDocument() const;

    zvcore::utility::Guid documentID_;
    TrackIDCell trackID_ = std::make_shared<const std::atomic<int>>(-1);
    zvcore::utility::Guid clipID_;
};

} // namespace hsc::dom
