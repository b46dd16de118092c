#pragma once
// Something that processes audio: an effect in a rack slot, a track's fader, mute, output or
// equaliser, a send, a clip's gain. Every kind has an identity (a GUID that survives undo and
// sessions, and the identifier of its kind), a bypass switch, and numbered parameters with a
// keyframe container each (GetAudioParams; none for a component without parameters). The
// current value of a parameter is the component's (GetParam, SetParam); an effect keeps its
// effect's.
//
// The automation settings (automatch time, thinning) are process-wide. Main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include "hbe/AudioParams.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class AudioComponent : public zvcore::utility::RefCountedObject {
public:
    /// Keyframe containers by parameter index.
    using KeyframeMap = std::map<unsigned, hvc::KeyframeContainer>;

    ~AudioComponent() override;

    // ---- identity
    /// A new random identifier until SetGuid gives it one (a session's, a clone's).
    const zvcore::utility::Guid& GetGuid() const { return guid_; }
    virtual void SetGuid(const zvcore::utility::Guid& guid);
    /// What kind of component it is (an effect's identifier, "hbe.Fader"); the order of a track's
    /// component list. Both texts are answered without a copy: they stay valid while the component
    /// (and, for an effect, its effect) lives unchanged; copy one to keep it longer.
    virtual const zvcore::UTF16String& GetIdentifier() const;
    virtual const zvcore::UTF16String& GetDisplayName() const;

    /// Whether the component processes only the selection (true) or the whole file. True until
    /// set.
    void SetProcessingSelectionOnly(bool selectionOnly) { selectionOnly_ = selectionOnly; }
    bool IsProcessingSelectionOnly() const { return selectionOnly_; }

    // ---- bypass
    /// A bypassed component passes its input unchanged.
    virtual bool GetBypass() const;
    virtual void SetBypass(bool bypass);

    /// Samples its output lags its input when it processes at `sampleRate`, whatever its bypass
    /// (a chain counts only what it renders). 0 here: the mixer's own stages do not delay.
    virtual int GetLatency(int sampleRate) const;

    // ---- parameters
    /// Null for a component without parameters.
    boost::intrusive_ptr<AudioParams> GetAudioParams() const { return params_; }
    /// The same without taking a reference, for reads that keep none; the list lives as long as
    /// the component.
    AudioParams* PeekAudioParams() const { return params_.get(); }
    /// Sets the current value of a parameter (plain, clamped to its range). False for an index
    /// it does not have.
    virtual bool SetParam(int index, float value);
    /// The current value; 0 for an index it does not have.
    virtual float GetParam(int index) const;

    // ---- keyframes
    /// Copies of the parameters' containers; with `includeEmpty` false only those that hold
    /// keyframes.
    KeyframeMap GetKeyframes(bool includeEmpty) const;
    /// Each container of the map replaces that of its parameter (keyframes, default, splines);
    /// indices the component does not have are passed over.
    void SetKeyframes(const KeyframeMap& keyframes);
    /// The containers that hold keyframes, by ascending index.
    KeyframeMap GetAllNonEmptyKeyframes() const { return GetKeyframes(false); }

    // ---- loading saved settings
    /// Bracket a batch of SetParam and keyframe changes made while a session is read.
    virtual void StartLoadingSettings();
    /// `cancelled`: the batch was not completed.
    virtual void FinishLoadingSettings(bool cancelled);
    bool IsLoadingSettings() const { return loading_; }

    // ---- the holder's notice
    /// What the notice gets for a change of the bypass (or of an effect's whole self); else the
    /// index of the parameter.
    static constexpr int kBypassChange = -1;
    /// Called after the bypass or the current value of a parameter changed, however it was set.
    /// Set by the one rack or clip that holds the component (`holder`), which releases it when it
    /// lets the component go; a clone has none.
    void SetChangeNotice(const void* holder, std::function<void(int)> notice);
    /// Empties the notice when `holder` set it; another holder's stays.
    void ReleaseChangeNotice(const void* holder);

    // ---- listeners of parameter values
    /// (parameter index, new current value).
    using ParameterChangedSignal = boost::signals2::signal<void(unsigned, float)>;
    /// Called, on the main thread, after the current value of parameter `index` changed, however it
    /// was set (beside the holder's notice, for any number of listeners).
    boost::signals2::connection ConnectParameterChanged(unsigned index, const ParameterChangedSignal::slot_type& slot);

    // ---- process-wide automation settings
    /// Seconds a touched parameter takes to return to its keyframes.
    static void SetAutomatchTime(float seconds);
    static float GetAutomatchTime();
    /// Drop written points that lie on the line through their neighbours.
    static void SetLinearPointThinning(bool on);
    static bool GetLinearPointThinning();
    /// Drop written points closer together than the minimum interval.
    static void SetMinimumTimeIntervalThinning(bool on);
    static bool GetMinimumTimeIntervalThinning();
    /// The minimum interval, in milliseconds.
    static void SetMinimumTimeInterval(unsigned milliseconds);
    static unsigned GetMinimumTimeInterval();

protected:
    AudioComponent();
    /// Gives the component its parameters (each at its default value). Called once, by the maker.
    void SetParameters(std::vector<AudioParam::Description> descriptions);
    /// Gives the component parameters whose values it keeps itself (GetParam and SetParam
    /// overridden).
    void SetAudioParams(boost::intrusive_ptr<AudioParams> params);
    /// For a copy of the same kind: takes the other's values, keyframes, parameter switches,
    /// automation mode and bypass; its identity stays its own.
    void CopySettingsFrom(const AudioComponent& other);
    /// Tells the holder of a change (kinds that keep their values themselves).
    void NotifyHolder(int change) const;

private:
    zvcore::utility::Guid guid_;
    boost::intrusive_ptr<AudioParams> params_;
    std::vector<float> values_;
    bool bypass_ = false;
    bool loading_ = false;
    bool selectionOnly_ = true;
    // Not owned: the holder empties the notice before it goes.
    const void* holder_ = nullptr;
    std::function<void(int)> notice_;
    mutable std::map<unsigned, ParameterChangedSignal> parameterChanged_;
};

} // namespace hbe
