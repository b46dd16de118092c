#pragma once
// An audio track of a multitrack sequence: a clip track, a bus, the master or the metronome. It
// carries its audio format, its effects rack, its routing (input port, output track or port,
// sends), its mixer switches (mute, solo, solo safe, phase invert, sum to mono) and its automation
// mode. Routing that must stay consistent across tracks (outputs, sends) is set through the
// sequence or the track group; the rest here.

#include <array>
#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioComponent.h"
#include "hbe/AudioFormat.h"
#include "hbe/EditParameters.h"
#include "hbe/ModelSignal.h"
#include "hbe/Track.h"

namespace hbe {

class AudioHvCompRack;
class AudioTrackGroup;
class PreRenderState;

/// How a track's parameters follow their automation.
enum AutomationMode : int32_t {
    kAutomationMode_Off = 0,
    kAutomationMode_Read = 1,
    kAutomationMode_Latch = 2,
    kAutomationMode_Touch = 3,
    kAutomationMode_Write = 4,
};

/// One send of a track: a copy of its audio fed to another track of the group (a bus), before or
/// after the fader. Its level components come with the track components.
class AudioSendComp : public AudioComponent {
public:
    static boost::intrusive_ptr<AudioSendComp> Create();
    boost::intrusive_ptr<AudioSendComp> Clone() const;

    /// The receiving track's id; -1 while the send feeds nothing.
    int32_t GetDestinationTrackID() const { return destination_; }
    /// The rack slot of the destination whose side chain the send feeds; -1 for none.
    int32_t GetSideChainSlot() const { return sideChainSlot_; }

    /// A bypassed send (the component's bypass) feeds nothing.
    /// True when the send taps the track before its fader.
    bool GetPrePost() const { return preFader_; }
    void SetPrePost(bool preFader) { preFader_ = preFader; }
    bool IsPreFader() const { return preFader_; }

private:
    friend class AudioTrackGroup;
    AudioSendComp() = default;

    int32_t destination_ = -1;
    int32_t sideChainSlot_ = -1;
    bool preFader_ = false;
};

class AudioTrack : public Track {
public:
    /// (new state, track), after the change. Main thread.
    using MuteStateChangedSignal = ModelSignal<void(bool, AudioTrack*)>;
    using SoloStateChangedSignal = ModelSignal<void(bool, AudioTrack*)>;

    static constexpr int kMaxSends = 16;
    static int GetMaxSends() { return kMaxSends; }

    const AudioFormat& GetAudioFormat() const { return format_; }
    void SetAudioFormat(const AudioFormat& format) { format_ = format; }

    /// The track's own effects rack; never null.
    boost::intrusive_ptr<AudioHvCompRack> GetAudioHvCompRack() const;
    /// What the track keeps of pre-rendering its rack; never null.
    boost::intrusive_ptr<PreRenderState> GetPreRenderState() const;

    // --- routing (-1 means none)
    int32_t GetInputPortID() const { return inputPort_; }
    void SetInputPortID(int32_t port) { inputPort_ = port < -1 ? -1 : port; }
    int32_t GetOutputPortID() const { return outputPort_; }
    /// The track that receives this one's output (its id).
    int32_t GetOutputTrackID() const { return outputTrack_; }
    /// The port of the absent device a session was saved with, per direction.
    int32_t GetNullPortID(bool input) const { return input ? nullInputPort_ : nullOutputPort_; }
    void SetNullPortID(int32_t id, bool input) { (input ? nullInputPort_ : nullOutputPort_) = id; }
    /// The send in the slot, null when the slot feeds nothing (also outside 0 to kMaxSends - 1).
    boost::intrusive_ptr<AudioSendComp> GetAudioSendComp(int index) const;

    // --- mixer switches
    bool IsMuted() const { return muted_; }
    /// Fires the mute signal when the state changes.
    void SetMute(bool mute);
    MuteStateChangedSignal& GetMuteStateChangedSignal() { return muteChanged_; }
    bool IsSolo() const { return solo_; }
    /// Fires the solo signal when the state changes.
    void SetSolo(bool solo);
    SoloStateChangedSignal& GetSoloStateChangedSignal() { return soloChanged_; }
    bool IsSoloSafe() const { return soloSafe_; }
    void SetSoloSafe(bool safe) { soloSafe_ = safe; }
    /// Whether the mix leaves the track silent: muted, silenced by SetMuting, or, while any track
    /// of its group is soloed, neither soloed, solo safe, feeding a soloed track nor fed by one.
    bool IsMuting() const;
    /// Silences the track whatever its switches (a copy made for a render keeps it so).
    void SetMuting(bool muting) { forcedMuting_ = muting; }

    AutomationMode GetAutomationMode() const { return automationMode_; }
    /// False, changing nothing, outside 0 to 4.
    bool SetAutomationMode(int32_t mode);
    bool IsPhaseInverted() const { return phaseInvert_; }
    void SetPhaseInverted(bool invert) { phaseInvert_ = invert; }
    bool IsSumToMono() const { return sumToMono_; }
    void SetSumToMono(bool sum) { sumToMono_ = sum; }

    EditParameters& GetEditParameters() { return editParameters_; }
    const EditParameters& GetEditParameters() const { return editParameters_; }

    /// Set when the pre-rendered audio no longer matches the track.
    bool GetPreRenderDirtyState() const { return preRenderDirty_; }
    virtual void SetPreRenderDirtyState(bool dirty) { preRenderDirty_ = dirty; }

    /// The group holding the track, null when in none.
    AudioTrackGroup* GetAudioTrackGroup() const;

protected:
    AudioTrack(const AudioFormat& format, const zvcore::UTF16String& name);
    /// A copy of the settings and routing with a copy of the rack and sends.
    AudioTrack(const AudioTrack& other);
    ~AudioTrack() override;

private:
    friend class AudioTrackGroup;
    friend class MultitrackSequence;

    AudioFormat format_;
    boost::intrusive_ptr<AudioHvCompRack> rack_;
    boost::intrusive_ptr<PreRenderState> preRender_;
    int32_t inputPort_ = -1;
    int32_t outputPort_ = -1;
    int32_t outputTrack_ = -1;
    int32_t nullInputPort_ = -1;
    int32_t nullOutputPort_ = -1;
    std::array<boost::intrusive_ptr<AudioSendComp>, kMaxSends> sends_;
    bool muted_ = false;
    bool solo_ = false;
    bool soloSafe_ = false;
    bool forcedMuting_ = false;
    AutomationMode automationMode_ = kAutomationMode_Read;
    bool phaseInvert_ = false;
    bool sumToMono_ = false;
    bool preRenderDirty_ = true;
    // False until a group first took the track: a new track's output then goes to the master.
    bool placed_ = false;
    EditParameters editParameters_;
    MuteStateChangedSignal muteChanged_;
    SoloStateChangedSignal soloChanged_;
};

} // namespace hbe
