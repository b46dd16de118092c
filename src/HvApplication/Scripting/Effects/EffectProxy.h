#pragma once
// The script class "Effect": one effect of a rack, held by identifiers (the document, the track ID
// with -1 for the waveform document itself, the clip with the null Guid for the track itself, and
// the effect component's Guid) and found again in its rack on every use, or a fixed component of a
// track (its gain or pan), held by its component slot instead of a Guid. An effect moved to another
// slot is still found; one removed or replaced is not, and its object then raises the
// invalid-object error.
//
// Values: every component keeps plain values (in the parameter's unit), so "getParameter" and
// "setParameter" pass them unconverted; "toNormalized" and "fromNormalized" place a value in the
// parameter's range (0 to 1, on its scale). Writes that change something mark the document
// changed: none of them is undoable.
//
// Threads: the items that read or change the component run on the main thread (their access
// word); "getKeyframes" and "isOfflineEffect" only read on the scripting thread while the main
// thread is parked; "presets" hands the preset store's work to the main thread.

#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/ComponentSlot.h"
#include "hbe/scripting/HvScriptObject.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"
#include "zvscripting/AnonObject.h"

namespace hbe {
class AudioComponent;
}
namespace hvc {
class KeyframeContainer;
}
namespace zvaudiofilterhost {
class PresetList;
}

namespace hsc::dom {

/// The component the five identifiers name: the fixed component in `slot` of the track or clip
/// when `slot` is not -1, else the rack effect with that Guid. Empty when it is gone; a waveform
/// document's rack raises type 3 when no such document is open (utility::GetEffectRack).
boost::intrusive_ptr<hbe::AudioComponent> FindEffectComponent(const zvcore::utility::Guid& documentID, int trackID,
                                                              const zvcore::utility::Guid& clipID,
                                                              const zvcore::utility::Guid& effectID, int slot);

/// The keyframes of parameter `index` of that component, raising nothing; null when the component
/// or the parameter is gone. What an effect's keyframe objects call on every use.
std::shared_ptr<hvc::KeyframeContainer> GetEffectParamKeyframeContainer(const zvcore::utility::Guid& documentID,
                                                                        int trackID,
                                                                        const zvcore::utility::Guid& clipID,
                                                                        const zvcore::utility::Guid& effectID, int slot,
                                                                        unsigned index);

/// Main thread: the preset store's list of the effect, its factory presets put in on first use;
/// null when the store gives none.
boost::intrusive_ptr<zvaudiofilterhost::PresetList> LoadEffectPresetList(const zvcore::UTF16String& effectID);

class EffectProxy : public HvScriptObject {
public:
    EffectProxy();
    ~EffectProxy() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    // ---- identity

    /// An effect of a waveform document's rack.
    void Initialize(const zvcore::utility::Guid& documentID, const zvcore::utility::Guid& effectID);
    /// An effect of a track's rack.
    void Initialize(const zvcore::utility::Guid& documentID, int trackID, const zvcore::utility::Guid& effectID);
    /// An effect of a clip's rack.
    void Initialize(const zvcore::utility::Guid& documentID, int trackID, const zvcore::utility::Guid& clipID,
                    const zvcore::utility::Guid& effectID);
    /// A fixed component of a track (its gain or pan).
    void Initialize(const zvcore::utility::Guid& documentID, int trackID, const hbe::ComponentSlot& slot);

    /// The live component (FindEffectComponent). With `throwIfMissing`, a component that is gone
    /// raises the invalid-object error; a waveform document that is gone raises type 3 either way.
    boost::intrusive_ptr<hbe::AudioComponent> GetRackEffect(bool throwIfMissing) const;

    const zvcore::utility::Guid& GetEffectUID() const { return effectID_; }
    /// -1 for an effect of a rack.
    int GetComponentSlot() const { return componentSlot_; }

    /// The same effect of the same rack, or the same fixed component of the same track.
    bool IsEqual(const zvscripting::ScriptObjectPtr& other) const override;

    // ---- the effect

    zvcore::UTF16String GetName() const;
    /// The effect's identifier; empty for a component that holds no effect of the host.
    zvcore::UTF16String GetComponentID() const;
    bool GetBypass() const;

private:
    /// Marks the owning document changed after a direct change of the component.
    void MarkChanged() const;

    bool SetBypass(bool bypass);
    /// New objects on every read, ascending by name.
    std::vector<zvscripting::ScriptObjectPtr> GetPresets() const;
    /// False for a component without an effect or an object that is not a preset; type 4 for a
    /// name the effect's list lacks or settings the effect refuses.
    bool SetPreset(zvscripting::ScriptObjectPtr preset);
    /// True once the component is gone.
    bool IsOfflineEffect() const;

    // ---- parameters

    /// The first parameter with exactly that name, in the component's own list.
    bool GetParamIndex(const zvcore::UTF16String& name, unsigned& index) const;
    /// The value's place in the parameter's range, or back; the value itself where the parameter
    /// has no converter.
    float Convert(int index, float value, bool toNormalized) const;
    float ToNormalizedFromParamName(const zvcore::UTF16String& name, float value) const;
    float FromNormalizedFromParamName(const zvcore::UTF16String& name, float value) const;
    /// The plain value; type 4 for an unknown name.
    float GetParamValue(const zvcore::UTF16String& name) const;
    /// Sets the plain value (clamped by the component; NaN gives the default) and answers the
    /// value held afterwards; type 4 for an unknown name.
    float SetParamValue(const zvcore::UTF16String& name, float value);
    std::vector<zvscripting::AnonObjectPtr> GetParamInfo();
    /// A new keyframe object, bound to the parameter when the name is known.
    zvscripting::ScriptObjectPtr GetKeyframes(const zvcore::UTF16String& name) const;

    zvcore::utility::Guid documentID_;
    int trackID_ = -1;
    zvcore::utility::Guid clipID_;
    zvcore::utility::Guid effectID_;
    int componentSlot_ = -1;
};

} // namespace hsc::dom
