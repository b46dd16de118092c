#pragma once
// An audio track of a multitrack sequence: a clip track, a bus, the master or the metronome. It
// carries its audio format, its effects rack, its routing (input port, output track or port,
// sends), its mixer switches (mute, solo, solo safe, phase invert, sum to mono) and its automation
// mode. Routing that must stay consistent across tracks (outputs, sends) is set through the
// sequence or the track group; the rest here.

#include <array>
#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioComponent.h"
#include "hbe/AudioFormat.h"
#include "hbe/ComponentSlot.h"
#include "hbe/EditParameters.h"
#include "hbe/ModelSignal.h"
#include "hbe/Track.h"

namespace hbe {

class AudioFaderComp;
class AudioHvComp;
class AudioHvCompRack;
class AudioMuteComp;
class AudioOutputComp;
class AudioTrack;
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
    static constexpr char16_t kIdentifier[] = u"hbe.Send";
    enum Parameter {
        /// "Pan": -100 (left) to 100 (right), 0 at first.
        kPan = 0,
        /// "Volume": a linear gain, 0 to 4 (+12 dB); 1e-15 (silent) at first.
        kVolume = 1,
    };

    /// A send with an output stage in `format` (the sending track's).
    static boost::intrusive_ptr<AudioSendComp> Create(const AudioFormat& format = {});
    /// With its level, automation and output stage.
    boost::intrusive_ptr<AudioSendComp> Clone() const;

    const zvcore::UTF16String& GetIdentifier() const override;
    const zvcore::UTF16String& GetDisplayName() const override;
    /// The output stage of what the send feeds. Never null.
    boost::intrusive_ptr<AudioOutputComp> GetOutputComponent() const;

    /// The receiving track's id; -1 while the send feeds nothing.
    int32_t GetDestinationTrackID() const { return destination_; }
    /// The rack slot of the destination whose side chain the send feeds; -1 for none.
    int32_t GetSideChainSlot() const { return sideChainSlot_; }
    /// What sits in that slot of the destination's rack; null without a side chain, a
    /// destination, an effect there or while the send belongs to no track of a group.
    boost::intrusive_ptr<AudioComponent> GetSideChainComponent() const;

    /// A bypassed send (the component's bypass) feeds nothing.
    /// True when the send taps the track before its fader.
    bool GetPrePost() const { return preFader_; }
    void SetPrePost(bool preFader) { preFader_ = preFader; }
    bool IsPreFader() const { return preFader_; }

private:
    friend class AudioTrack;
    friend class AudioTrackGroup;
    explicit AudioSendComp(const AudioFormat& format);

    boost::intrusive_ptr<AudioOutputComp> output_;
    // The track the send belongs to, which clears it when it goes; not owned.
    AudioTrack* owner_ = nullptr;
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
    /// Also the output component's format.
    void SetAudioFormat(const AudioFormat& format);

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
    /// Kept as given, unchecked: a session's tracks are built in any order, so the track fed may
    /// not be there yet. Edits route through the sequence (AssignAudioOutput), which checks.
    void SetOutputTrackID(int32_t id) { outputTrack_ = id < -1 ? -1 : id; }
    /// The port of the absent device a session was saved with, per direction.
    int32_t GetNullPortID(bool input) const { return input ? nullInputPort_ : nullOutputPort_; }
    void SetNullPortID(int32_t id, bool input) { (input ? nullInputPort_ : nullOutputPort_) = id; }
    /// What the view shows for that port, per direction: the port is not on this machine.
    const zvcore::UTF16String& GetNullPortDescription(bool input) const
    {
        return input ? nullInputDescription_ : nullOutputDescription_;
    }
    void SetNullPortDescription(const zvcore::UTF16String& description, bool input)
    {
        (input ? nullInputDescription_ : nullOutputDescription_) = description;
    }
    /// The send in the slot, null when the slot feeds nothing (also outside 0 to kMaxSends - 1).
    boost::intrusive_ptr<AudioSendComp> GetAudioSendComp(int index) const;

    // --- components: fader, mute, output and equaliser, each with its bypass switch. The fader, the
    // mute and the output stage are made when first asked for (main thread): most tracks keep
    // them as made. Until then the track keeps each one's identity and switch (and the output's
    // sum-to-mono switch), and a read that must not make one takes a new one as it would be made
    // (the ...OrNew forms), which the track does not keep.
    /// The mixer stages made on first use.
    enum MixerStage { kMixerStage_Fader, kMixerStage_Mute, kMixerStage_Output, kMixerStageCount };
    /// Volume and pan. Never null.
    boost::intrusive_ptr<AudioFaderComp> GetFaderComp() const;
    /// The component in the slot: the fader for kComponentSlot_ClipGain and kComponentSlot_Pan,
    /// the effect in that slot of the track's rack; null for an empty slot or another number.
    boost::intrusive_ptr<AudioComponent> GetComponent(ComponentSlot slot) const;
    /// The mute, whose state is IsMuted's. Never null.
    boost::intrusive_ptr<AudioMuteComp> GetMuteComp() const;
    /// The output stage, in the track's format, with the sum-to-mono switch. Never null.
    boost::intrusive_ptr<AudioOutputComp> GetOutputComp() const;
    /// The stage when it has been made; null while the track has the one it started with.
    AudioFaderComp* PeekFaderComp() const { return fader_.get(); }
    AudioMuteComp* PeekMuteComp() const { return mute_.get(); }
    AudioOutputComp* PeekOutputComp() const { return output_.get(); }
    AudioComponent* PeekMixerStage(MixerStage stage) const;
    /// The stage, made when it is not yet; null for another number.
    boost::intrusive_ptr<AudioComponent> GetMixerStage(MixerStage stage) const;
    /// The stage when made, else a new one with the identity and switches it will have; null for
    /// another number.
    boost::intrusive_ptr<AudioComponent> GetMixerStageOrNew(MixerStage stage) const;
    /// What every stage of the kind is made with (its identifier, names and parameter values), in
    /// one component of the kind that is never changed and belongs to no track: its identity,
    /// switch and format are none of a track's. For reads of an unmade stage that keep nothing;
    /// null for another number.
    static const AudioComponent* GetMixerStageKind(MixerStage stage);
    /// The identity of the stage, made or still to be made; a nil one for another number.
    zvcore::utility::Guid GetMixerStageGuid(MixerStage stage) const;
    /// Whether the stage, made or still to be made, is switched off; false for another number.
    bool GetMixerStageBypass(MixerStage stage) const;
    /// Gives the stage, made or still to be made, its identity (a session's).
    void SetMixerStageGuid(MixerStage stage, const zvcore::utility::Guid& guid);
    /// Switches the stage, made or still to be made, off (bypassed) or on.
    void SetMixerStageBypass(MixerStage stage, bool bypass);
    /// Puts in another output stage (a session's), which takes the track's sum-to-mono switch.
    /// False, changing nothing, for null.
    bool SetOutputComp(const boost::intrusive_ptr<AudioOutputComp>& output);
    /// The equaliser (the effect "hv.TrackEQ"), flat at first. Never null. Made when first asked
    /// for (main thread): most tracks keep it flat, and a flat one changes nothing.
    boost::intrusive_ptr<AudioHvComp> GetEQComp() const;
    /// The equaliser when it has been made; null while the track has the flat one it started with.
    AudioHvComp* PeekEQComp() const { return eq_.get(); }
    /// GetEQComp for a read that must not make it: while it is not made, a new flat equaliser with
    /// the identity the track's will have, which the track does not keep.
    boost::intrusive_ptr<AudioHvComp> GetEQCompOrFlat() const;
    /// Gives the equaliser, made or still to be made, its identity (a session's).
    void SetEQGuid(const zvcore::utility::Guid& guid);
    /// Switches the equaliser, made or still to be made, off or on: a flat one switched off is
    /// kept as that switch until asked for (a session's records start switched off).
    void SetEQBypass(bool bypass);
    /// Samples the track's chain lags what feeds it: its rack and its equaliser (unless
    /// bypassed), at `sampleRate` (0: the track's rate).
    int64_t GetLatency(int sampleRate = 0) const;
    /// The track's components ordered by component identifier (GetIdentifier; of one identifier,
    /// the track's own first, then the sends' by send index): the four above, each send and each
    /// send's output stage; the stages and the equaliser not yet made are made.
    std::vector<boost::intrusive_ptr<AudioComponent>> GetComponents() const;
    /// The same list without the stages and the equaliser not yet made, and without making them:
    /// for reads of keyframes, which a stage not made does not hold.
    std::vector<boost::intrusive_ptr<AudioComponent>> GetMadeComponents() const;

    // --- mixer switches
    /// The mute component's state.
    bool IsMuted() const;
    /// Fires the mute signal when the state changes (also when the mute component is set).
    void SetMute(bool mute);
    MuteStateChangedSignal& GetMuteStateChangedSignal() { return muteChanged_.Get(); }
    bool IsSolo() const { return solo_; }
    /// Fires the solo signal when the state changes.
    void SetSolo(bool solo);
    SoloStateChangedSignal& GetSoloStateChangedSignal() { return soloChanged_.Get(); }
    bool IsSoloSafe() const { return soloSafe_; }
    void SetSoloSafe(bool safe) { soloSafe_ = safe; }
    /// Whether the mix leaves the track silent: muted (its mute not bypassed), silenced by
    /// SetMuting, or, while any track of its group is soloed, neither soloed, solo safe, feeding a
    /// soloed track nor fed by one.
    bool IsMuting() const;
    /// Silences the track whatever its switches (a copy made for a render keeps it so).
    void SetMuting(bool muting) { forcedMuting_ = muting; }

    AutomationMode GetAutomationMode() const { return automationMode_; }
    /// False, changing nothing, outside 0 to 4.
    bool SetAutomationMode(int32_t mode);
    bool IsPhaseInverted() const { return phaseInvert_; }
    void SetPhaseInverted(bool invert);
    /// The output component's switch.
    bool IsSumToMono() const;
    void SetSumToMono(bool sum);

    EditParameters& GetEditParameters() { return editParameters_; }
    const EditParameters& GetEditParameters() const { return editParameters_; }

    /// Set when the pre-rendered audio no longer matches the track.
    bool GetPreRenderDirtyState() const { return preRenderDirty_; }
    /// Marking it dirty also stamps the time of the change.
    virtual void SetPreRenderDirtyState(bool dirty);
    /// When the track was last marked dirty, in ticks of the performance counter.
    uint64_t GetDirtyTimeStamp() const { return dirtyTimeStamp_; }

    /// The group holding the track, null when in none.
    AudioTrackGroup* GetAudioTrackGroup() const;

protected:
    AudioTrack(const AudioFormat& format, const zvcore::UTF16String& name);
    /// A copy of the settings and routing with a copy of the rack and sends.
    AudioTrack(const AudioTrack& other);
    ~AudioTrack() override;

    /// What a pre-render of the track holds changed (its rack, its phase, its format): the
    /// audio before the fader. Nothing here; a clip track's pre-render goes stale.
    virtual void RenderedAudioChanged() {}

private:
    friend class AudioTrackGroup;
    friend class MultitrackSequence;

    // The rack tells the track what it renders.
    void ConnectComponents();
    // A new one of the stage with the identity and switches kept for it; null for another number.
    boost::intrusive_ptr<AudioComponent> NewMixerStage(MixerStage stage) const;
    // Makes the stage as the track keeps it (main thread).
    void MakeMixerStage(MixerStage stage) const;
    // The group's signal first, then the track's own.
    void NotifyMute(bool muted);
    void NotifySolo();

    AudioFormat format_;
    boost::intrusive_ptr<AudioHvCompRack> rack_;
    boost::intrusive_ptr<PreRenderState> preRender_;
    int32_t inputPort_ = -1;
    int32_t outputPort_ = -1;
    int32_t outputTrack_ = -1;
    int32_t nullInputPort_ = -1;
    int32_t nullOutputPort_ = -1;
    zvcore::UTF16String nullInputDescription_;
    zvcore::UTF16String nullOutputDescription_;
    std::array<boost::intrusive_ptr<AudioSendComp>, kMaxSends> sends_;
    // Null until made (see GetMixerStage).
    mutable boost::intrusive_ptr<AudioFaderComp> fader_;
    mutable boost::intrusive_ptr<AudioMuteComp> mute_;
    mutable boost::intrusive_ptr<AudioOutputComp> output_;
    mutable boost::intrusive_ptr<AudioHvComp> eq_;
    // Each stage's identity from the start, and its switch until it is made.
    std::array<zvcore::utility::Guid, kMixerStageCount> stageGuids_;
    std::array<bool, kMixerStageCount> stageBypass_{};
    // The output stage's switch until it is made.
    bool sumToMono_ = false;
    // The equaliser's identity from the start, and its switch until it is made.
    zvcore::utility::Guid eqGuid_;
    bool eqBypass_ = false;
    bool solo_ = false;
    bool soloSafe_ = false;
    bool forcedMuting_ = false;
    AutomationMode automationMode_ = kAutomationMode_Read;
    bool phaseInvert_ = false;
    bool preRenderDirty_ = true;
    uint64_t dirtyTimeStamp_ = 0;
    // False until a group first took the track: a new track's output then goes to the master.
    bool placed_ = false;
    EditParameters editParameters_;
    LazyModelSignal<void(bool, AudioTrack*)> muteChanged_;
    LazyModelSignal<void(bool, AudioTrack*)> soloChanged_;
};

} // namespace hbe
