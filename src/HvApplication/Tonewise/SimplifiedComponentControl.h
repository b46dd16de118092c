#pragma once
// One panel control of one clip, carried out by one effect of the clip's own rack (a noise gate, a
// reverb). The control finds its effect by the instance GUID the clip stored, creates it where the
// panel's effect order puts it when switched on, powers its slot, removes it again, maps the
// section's normalised values onto the effect's parameters and reads them back, and tells its
// section when the effect changed behind its back (the user editing it, undo, the effect removed).
//
// Every rack edit it makes runs once without undo (the active document's playback held still
// around it); the undoable step is the panel action that made the section write. Values set while
// the effect is absent are kept and applied when it is created. Main thread.

#include <map>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/shared_connection_block.hpp>
#include <boost/signals2/signal.hpp>

#include "tonewise/ParameterMapping.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {
class AudioClip;
class AudioHvComp;
class AudioHvCompRack;
} // namespace hbe

namespace zvplayer {
class Player;
}

namespace app::Tonewise {

class SimplifiedComponentControl : public zvcore::utility::RefCountedObject {
public:
    /// (enable change, section parameter id, component parameter index, value). An enable change
    /// carries the enable parameter, every index bit set and -1.
    using ChangedSignal = boost::signals2::signal<void(bool, int, unsigned, float)>;
    /// The component parameter index of an enable change.
    static constexpr unsigned kNoComponentParam = 0xFFFFFFFFu;

    /// Touches neither the rack nor any signal. `componentGuid` all zero while the clip recorded none.
    SimplifiedComponentControl(zvcore::UTF16String componentID, boost::intrusive_ptr<hbe::AudioClip> clip,
                               const zvcore::utility::Guid& componentGuid, int enableParamID);
    /// Drops every connection; the effect stays in the rack as it is.
    ~SimplifiedComponentControl() override;

    const zvcore::UTF16String& GetComponentID() const { return componentID_; }
    int GetEnableParamID() const { return enableParamID_; }
    /// The found effect's own GUID; the stored one while none is found.
    zvcore::utility::Guid GetComponentGuid() const;
    void SetComponentGuid(const zvcore::utility::Guid& guid);
    /// An expensive effect: the clip is marked for pre-rendering while it exists.
    void SetCPUIntensive(bool cpuIntensive) { cpuIntensive_ = cpuIntensive; }
    /// Listening, the control follows its effect's parameters, the rack and the player.
    void SetListening(bool listening);

    /// Replaces the mappings of one section parameter.
    void SetParameterMappings(int paramID, const std::vector<tonewise::ParameterMapping>& mappings);
    /// Removes every mapping, then drops the parameter and player connections.
    void ClearParameterMappings();
    /// Listens to each mapped parameter of the effect (switching its automation off) and to the
    /// player; nothing when already connected or without an effect.
    void ConnectToComponent();

    /// Records the value without applying it.
    void StoreParamValue(int paramID, float normalized) { storedValues_[paramID] = normalized; }
    /// Records the value and writes it to the effect, when there is one, through the mappings.
    void SetParamNormalized(int paramID, float normalized);
    /// Reads the value back from the effect: 0 determined; 1 no effect; 2 the effect's settings
    /// contradict the mappings or lie outside 0..1 (then -1 unless said otherwise); 3 no mapping
    /// determined it (-1).
    int GetParamNormalized(int paramID, float& normalized);
    /// Sets the modifier value of every mapping scaled by `modifierParamID`; with `apply`, the
    /// section parameters that changed are written again with their stored values.
    void SetModifierValue(int modifierParamID, float value, bool apply);

    /// The effect is in the rack and its slot powered.
    bool IsEnabled();
    /// Switching on creates the effect when missing and powers its slot. Switching off removes
    /// it when asked or when the player is stopped; else only powers its slot off, the effect
    /// removed once playback stops.
    void SetEnabled(bool enable, bool removeWhenDisabled);

    boost::signals2::connection RegisterForChanges(const ChangedSignal::slot_type& slot);

private:
    boost::intrusive_ptr<hbe::AudioHvComp> FindComponent(int& slot) const;
    boost::intrusive_ptr<hbe::AudioHvComp> GetComponent(bool create);
    boost::intrusive_ptr<hbe::AudioHvComp> CreateComponent();
    void CompactRack(const boost::intrusive_ptr<hbe::AudioHvCompRack>& rack) const;
    int FindInsertSlot(const boost::intrusive_ptr<hbe::AudioHvCompRack>& rack, int order) const;
    void RemoveComponent();
    void ConnectToRack();
    void DropParameterAndPlayerConnections();
    void EmitEnableChange();

    void OnParameterChanged(int paramID, unsigned index, float value);
    void OnSlotPowerChanged(unsigned slot, bool power);
    void OnEffectAddedOrRemoved(const boost::intrusive_ptr<hbe::AudioHvComp>& component, bool added);
    void OnPlayerChanged(const boost::intrusive_ptr<zvplayer::Player>& player);
    void OnPlayerStopped();

    std::map<int, std::vector<tonewise::ParameterMapping>> mappings_;
    std::map<int, float> storedValues_;
    int enableParamID_;
    boost::intrusive_ptr<hbe::AudioClip> clip_;
    zvcore::UTF16String componentID_;
    zvcore::utility::Guid componentGuid_;
    boost::intrusive_ptr<hbe::AudioHvComp> cachedComponent_;
    ChangedSignal changed_;
    std::vector<boost::signals2::shared_connection_block> blockers_;
    std::vector<boost::signals2::connection> parameterConnections_;
    boost::signals2::connection rackEffectConnection_;
    boost::signals2::scoped_connection rackPowerConnection_;
    bool notificationsSuppressed_ = false;
    bool cpuIntensive_ = false;
    bool listening_ = false;
    boost::signals2::connection playerChangedConnection_;
    boost::signals2::connection playerStoppedConnection_;
};

} // namespace app::Tonewise
