#pragma once
// The base of every section model of the panel. It keeps no parameter values of its own: each
// lives in the clip's property list under the panel's root key at section key / control key / id /
// "Value" (physical units), the section's on/off state at section key / "Enabled". It converts
// between normalised and physical values, dispatches reads and writes, and tells subscribers of
// changes, queuing them while signalling is suspended. It makes no undo actions: callers wrap
// writes in the library's parameter action.
//
// Parameters bound to a panel control (one effect of the clip's rack) are read from the effect and
// written to the clip and the effect; the control's on/off flag and its effect's GUID are stored at
// section key / control key / "Enabled" and "UUID". What the user does to the effect directly comes
// back through the control's change signal.

#include <map>
#include <set>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "tonewise/SectionModelInterface.h"

namespace hbe {
class Clip;
}

namespace app::Tonewise {

class SimplifiedComponentControl;

class SectionModelHalvernBase : public tonewise::SectionModelInterface {
public:
    ~SectionModelHalvernBase() override;

    int GetNumParams() const override;
    /// A copy of definition `id`; the invalid definition for an id out of range.
    tonewise::ParamDefinition GetParamDefinition(int id) const override;
    /// False here.
    bool GetSectionDefinition(tonewise::SectionDefinition& out) const override;
    int SetParamNormalized(int id, float normalized) override;
    /// Each in ascending id, stopping at the first failure, then one whole-section notice (-1, -1).
    int SetParamsNormalized(const std::map<int, float>& values) override;
    int GetParamNormalized(int id, float& normalized) const override;
    /// Linear between the definition's bounds; whole-number parameters rounded. False for an id
    /// out of range (the output untouched).
    bool ToPhysical(int id, float normalized, float& physical) const override;
    bool ToNormalized(int id, float physical, float& normalized) const override;
    boost::signals2::connection RegisterForModelChanges(const ModelChangedSignal::slot_type& slot) override;
    /// Active, the model hears changes of its clip's stored values.
    void SetActive(bool active) override;
    bool IsActive() const override { return active_; }
    std::string GetAdjustmentsMode() const override { return adjustmentsMode_; }
    /// One flag, no count: a second suspend and one resume resume.
    void SuspendSignaling() override { signalingSuspended_ = true; }
    /// Emits the queued changes (or one whole-section notice) when asked, then forgets them.
    void ResumeSignaling(bool emitPending) override;

    /// The components whose flag is stored follow the section (removed when switched off only with
    /// the developer switch), then the flag is written when it differs; 0.
    virtual int SetSectionEnabled(bool enabled);
    /// `enabled` true first; 0 when the flag is stored, 3 when not.
    virtual int GetSectionEnabled(bool& enabled) const;
    /// section key, control key, decimal id, "Value".
    virtual std::string GetParamValuePath(const std::string& sectionKey, const std::string& controlKey,
                                          int paramId) const;
    /// A change of the clip's values under the panel's root key that touches the section notifies
    /// the whole section.
    virtual void OnClipPropertyChanged(const boost::intrusive_ptr<hbe::Clip>& clip, const std::string& rootKey,
                                       const std::set<std::string>& changedPaths);

    /// Emits (id, value), or queues it while suspended (id -1: everything may have changed).
    void NotifyParamChanged(int id, float value);
    /// The stored physical value; the definition's default when none is stored. Always 0.
    int ReadStoredParamValue(const std::string& controlKey, int id, float& physical) const;
    /// Stores the physical value unless it is within 0.1 % of the stored one, then notifies the
    /// normalised value once.
    void WriteStoredParamValue(const std::string& controlKey, int id, float physical);

    const boost::intrusive_ptr<hbe::Clip>& GetClip() const { return clip_; }
    const std::string& GetSectionKey() const { return sectionKey_; }

    // --- parameters bound to panel controls
    using ControlPtr = boost::intrusive_ptr<SimplifiedComponentControl>;
    /// One (control, parameter) pair.
    struct ComponentBinding {
        ControlPtr control;
        std::string controlKey;
        int valueParamId;
        int enableParamId; ///< the control's own on/off parameter
    };
    /// One parameter that changes how other parameters map onto a control's effect.
    struct ModifierBinding {
        int paramId;
        std::string controlKey;
        ControlPtr control;
    };
    /// Binds the parameter to the control and seeds the control with its stored value (unless the
    /// parameter is read-only). A control bound twice is listened to once.
    void AddComponentBinding(const ControlPtr& control, const std::string& controlKey, const int& paramId);
    /// A second binding of the same parameter and control is ignored.
    void AddModifierBinding(const std::string& controlKey, const int& paramId, const ControlPtr& control);
    /// Of the first binding naming the id (as value or enable parameter): the id is its enable, or
    /// its value parameter.
    bool IsComponentEnableParam(const int& id) const;
    bool IsComponentValueParam(const int& id) const;
    /// The effect's value through the control; the stored one (or the default) when the effect is
    /// missing (0), contradicts its mappings (4) or gives nothing (0, `fromStore` set).
    int ReadComponentParamValue(const ComponentBinding& binding, float& physical, bool& fromStore) const;
    /// Writes the clip and the effect unless the effect already reports the value. Always 0.
    int WriteComponentParamValue(const ComponentBinding& binding, float physical);
    /// Switches the bindings' component (nothing when its stored flag already says so).
    void SetComponentEnabled(bool enable, const std::vector<ComponentBinding>& componentBindings,
                             const std::vector<ModifierBinding>& modifierBindings);
    /// Powers the control's effect (only while the section is on), storing its GUID and applying
    /// its stored value when the section is on.
    void ApplyComponentEnabled(const boost::intrusive_ptr<hbe::Clip>& clip, const ComponentBinding& binding,
                               bool sectionOn, bool componentOn, bool removeWhenDisabled);
    /// A control's effect changed outside the panel.
    void OnComponentChanged(bool enableChanged, unsigned int paramId);
    /// Appends the first binding of each control, in binding order.
    void GetDistinctComponentBindings(std::vector<ComponentBinding>& out) const;
    const std::vector<ComponentBinding>& GetComponentBindings() const { return componentBindings_; }
    const std::vector<ModifierBinding>& GetModifierBindings() const { return modifierBindings_; }

protected:
    SectionModelHalvernBase(std::string adjustmentsMode, boost::intrusive_ptr<hbe::Clip> clip, std::string sectionKey,
                            int enableParamId, std::vector<tonewise::ParamDefinition> params,
                            bool listenToComponents);

    bool IsListeningToComponents() const { return listenToComponents_; }

private:
    /// Switches read from the developer database ("true" only).
    static bool RemoveComponentWhenDisabled();
    static bool RemoveComponentsWhenSectionDisabled();
    /// The first binding whose value or enable parameter is `id`; null for none.
    const ComponentBinding* FirstBindingNaming(int id) const;

    boost::intrusive_ptr<hbe::Clip> clip_;
    boost::signals2::scoped_connection clipPropertyConnection_;
    std::vector<ComponentBinding> componentBindings_;
    std::vector<ModifierBinding> modifierBindings_;
    std::vector<boost::signals2::connection> componentConnections_;
    int enableParamId_;
    std::string sectionKey_;
    bool signalingSuspended_ = false;
    bool listenToComponents_;
    bool active_ = false;
    std::string adjustmentsMode_;
    std::vector<tonewise::ParamDefinition> paramDefinitions_;
    std::map<int, float> pendingChanges_;
    bool pendingAll_ = false;
    ModelChangedSignal modelChanged_;
};

} // namespace app::Tonewise
