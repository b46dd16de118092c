#pragma once
// The script class "Effect": one effect of a rack, held by identifiers (the document, the track ID
// with -1 for the waveform document itself, the clip with the null Guid for the track itself, and
// the effect component's Guid) and found again in its rack on every use, or a fixed component of a
// track (its gain or pan), held by its component slot instead of a Guid. Its parameters and
// presets for scripts come with the effect classes; so far it only holds what it stands for.

#include <boost/intrusive_ptr.hpp>

#include "hbe/ComponentSlot.h"
#include "hbe/scripting/HvScriptObject.h"
#include "zvcore/utility/Guid.h"

namespace hbe {
class AudioComponent;
}

namespace hsc::dom {

class EffectProxy : public HvScriptObject {
public:
    EffectProxy();
    ~EffectProxy() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// An effect of a waveform document's rack.
    void Initialize(const zvcore::utility::Guid& documentID, const zvcore::utility::Guid& effectID);
    /// An effect of a track's rack.
    void Initialize(const zvcore::utility::Guid& documentID, int trackID, const zvcore::utility::Guid& effectID);
    /// An effect of a clip's rack.
    void Initialize(const zvcore::utility::Guid& documentID, int trackID, const zvcore::utility::Guid& clipID,
                    const zvcore::utility::Guid& effectID);
    /// A fixed component of a track (its gain or pan).
    void Initialize(const zvcore::utility::Guid& documentID, int trackID, const hbe::ComponentSlot& slot);

    /// The component in the rack whose Guid is the effect's; empty when the rack holds none. With
    /// `check`, a waveform document that is gone raises type 3 (utility::GetEffectRack).
    boost::intrusive_ptr<hbe::AudioComponent> GetRackEffect(bool check) const;

    /// -1 for an effect of a rack.
    int GetComponentSlot() const { return componentSlot_; }

    /// The same effect of the same rack, or the same fixed component of the same track.
    bool IsEqual(const zvscripting::ScriptObjectPtr& other) const override;

private:
    zvcore::utility::Guid documentID_;
    int trackID_ = -1;
    zvcore::utility::Guid clipID_;
    zvcore::utility::Guid effectID_;
    int componentSlot_ = -1;
};

} // namespace hsc::dom
