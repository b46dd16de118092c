/*
 * Implements the mixer side of tracks: sends, the audio track base, and the clip, bus, master and
 * metronome tracks built on it. Fader, mute, output and equaliser are made when first asked for;
 * until then the track keeps their identity and bypass itself and gives them to the component once
 * it is made. Setters therefore write to the component if it exists and to the track's own field
 * otherwise. Mute, solo and arm changes reach the group's listeners first, then the track's.
 * Changes in the rack, the format or the phase go through RenderedAudioChanged.
 */
#include "hbe/AudioTrack.h"

#include <algorithm>
#include <stdexcept>

#include "hbe/AudioClipTrack.h"
#include "hbe/AudioFaderComp.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioMuteComp.h"
#include "hbe/AudioOutputComp.h"
#include "hbe/AudioTrackGroup.h"
#include "zvcore/utility/HighPrecisionTime.h"
#include "hbe/BusTrack.h"
#include "hbe/MetronomeTrack.h"
#include "hbe/PreRenderState.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace hbe {

// --- sends

AudioSendComp::AudioSendComp(const AudioFormat& format) : output_(AudioOutputComp::Create(format))
{
    using Scale = AudioParamNormalizer::Scale;
    SetParameters({{u"Pan", -100.0f, 100.0f, 0.0f, Scale::Linear}, {u"Volume", 0.0f, 4.0f, 1e-15f, Scale::Linear}});
}

boost::intrusive_ptr<AudioSendComp> AudioSendComp::Create(const AudioFormat& format) { return new AudioSendComp(format); }

// The destination is looked up by ID in the owner's group on each call, so the answer follows the
// component that sits in the slot now. The result is null without an owner, a group, a side chain
// slot (negative means none) or a track of that ID.
boost::intrusive_ptr<AudioComponent> AudioSendComp::GetSideChainComponent() const
{
    const AudioTrackGroup* group = owner_ ? owner_->GetAudioTrackGroup() : nullptr;
    const boost::intrusive_ptr<AudioTrack> destination =
        group && sideChainSlot_ >= 0 ? group->GetAudioTrackFromID(destination_) : nullptr;
    if (!destination)
        return nullptr;
    return destination->GetAudioHvCompRack()->GetSlotInfo(unsigned(sideChainSlot_)).component;
}

// The output is cloned, while the destination ID is copied, so both sends feed the same track. The
// owner is not carried over: AudioTrack's copy constructor sets it, and the side chain cannot be
// found before that.
boost::intrusive_ptr<AudioSendComp> AudioSendComp::Clone() const
{
    boost::intrusive_ptr<AudioSendComp> copy = Create(output_->GetAudioFormat());
    copy->CopySettingsFrom(*this);
    copy->output_ = output_->Clone();
    copy->destination_ = destination_;
    copy->sideChainSlot_ = sideChainSlot_;
    copy->preFader_ = preFader_;
    return copy;
}

const zvcore::UTF16String& AudioSendComp::GetIdentifier() const
{
    // Static because a reference is returned, which must stay valid after the call.
    static const zvcore::UTF16String identifier(kIdentifier);
    return identifier;
}
const zvcore::UTF16String& AudioSendComp::GetDisplayName() const
{
    static const zvcore::UTF16String name(u"Send");
    return name;
}
boost::intrusive_ptr<AudioOutputComp> AudioSendComp::GetOutputComponent() const { return output_; }

namespace {

// Throws instead of returning null, so callers use the result without a test. The caller's GUID
// replaces the component's own, which keeps the identity the track has already reported for its
// equaliser.
boost::intrusive_ptr<AudioHvComp> MakeEqualizer(const zvcore::utility::Guid& guid, bool bypass)
{
    const auto eq = AudioHvComp::Create(zvaudiofilterhost::utility::CreateAudioFilter(u"hv.TrackEQ"));
    if (!eq)
        throw std::logic_error("the effects host has no track equaliser"); // a built-in effect
    eq->SetGuid(guid);
    if (bypass)
        eq->SetBypass(true);
    return eq;
}

} // namespace

// --- audio tracks

AudioTrack::AudioTrack(const AudioFormat& format, const zvcore::UTF16String& name)
    : Track(name), format_(format), rack_(AudioHvCompRack::Create(name)), preRender_(new PreRenderState),
      stageGuids_{zvcore::utility::Guid::Create(), zvcore::utility::Guid::Create(), zvcore::utility::Guid::Create()},
      eqGuid_(zvcore::utility::Guid::Create())
{
    // The format goes in before the change notice is connected, so this first setting cannot
    // trigger RenderedAudioChanged.
    rack_->SetAudioFormat(format_);
    ConnectComponents();
}

// Stages and equaliser are cloned if the other track has made them and stay unmade otherwise. The
// stage GUIDs are read from the new clones, so fader_, mute_ and output_ must be declared before
// stageGuids_, and eq_ before eqGuid_: members are initialised in declaration order.
AudioTrack::AudioTrack(const AudioTrack& other)
    : Track(other),
      format_(other.format_),
      rack_(other.rack_->Clone()),
      preRender_(new PreRenderState),
      inputPort_(other.inputPort_),
      outputPort_(other.outputPort_),
      outputTrack_(other.outputTrack_),
      nullInputPort_(other.nullInputPort_),
      nullOutputPort_(other.nullOutputPort_),
      nullInputDescription_(other.nullInputDescription_),
      nullOutputDescription_(other.nullOutputDescription_),
      fader_(other.fader_ ? other.fader_->Clone() : nullptr),
      mute_(other.mute_ ? other.mute_->Clone() : nullptr),
      output_(other.output_ ? other.output_->Clone() : nullptr),
      eq_(other.eq_ ? other.eq_->Clone() : nullptr),
      // A copy has identities of its own, as a clone of each stage has.
      stageGuids_{fader_ ? fader_->GetGuid() : zvcore::utility::Guid::Create(),
                  mute_ ? mute_->GetGuid() : zvcore::utility::Guid::Create(),
                  output_ ? output_->GetGuid() : zvcore::utility::Guid::Create()},
      stageBypass_(other.stageBypass_),
      sumToMono_(other.sumToMono_),
      eqGuid_(eq_ ? eq_->GetGuid() : zvcore::utility::Guid::Create()),
      eqBypass_(other.eqBypass_),
      solo_(other.solo_),
      soloSafe_(other.soloSafe_),
      forcedMuting_(other.forcedMuting_),
      automationMode_(other.automationMode_),
      phaseInvert_(other.phaseInvert_),
      preRenderDirty_(true),
      placed_(other.placed_),
      editParameters_(other.editParameters_)
{
    // Just the mode is taken over from the other pre-render state; the copy has a state object of
    // its own and starts dirty.
    preRender_->RequestSetMode(other.preRender_->GetMode());
    ConnectComponents();
    // The handler has to name this track, so that muting the copy informs the copy's listeners.
    if (mute_)
        mute_->SetChangeHandler([this](bool muted) { NotifyMute(muted); });
    for (size_t i = 0; i < sends_.size(); ++i)
        if (other.sends_[i]) {
            sends_[i] = other.sends_[i]->Clone();
            // The send reaches the group, and through it its side chain, by this plain pointer,
            // which the destructor clears again.
            sends_[i]->owner_ = this;
        }
}

AudioTrack::~AudioTrack()
{
    // The components may outlive the track.
    if (mute_)
        mute_->SetChangeHandler({});
    // The notice captured a plain pointer to this track, and a holder of the rack may keep it
    // longer than the track lives. The key is the one ConnectComponents registered with.
    rack_->ReleaseChangeNotice(this);
    // A send that is still held elsewhere then finds no owner and reports no side chain, instead
    // of following a dangling pointer.
    for (const auto& send : sends_)
        if (send)
            send->owner_ = nullptr;
}

void AudioTrack::ConnectComponents()
{
    rack_->SetChangeNotice(this, [this] { RenderedAudioChanged(); });
}

// Builds a stage with the settings the track holds for it, but does not store it. MakeMixerStage
// keeps the result; GetMixerStageOrNew gives it away. An unknown stage yields null.
boost::intrusive_ptr<AudioComponent> AudioTrack::NewMixerStage(MixerStage stage) const
{
    boost::intrusive_ptr<AudioComponent> fresh;
    switch (stage) {
    case kMixerStage_Fader:
        fresh = AudioFaderComp::Create();
        break;
    case kMixerStage_Mute:
        fresh = AudioMuteComp::Create();
        break;
    case kMixerStage_Output: {
        const boost::intrusive_ptr<AudioOutputComp> output = AudioOutputComp::Create(format_);
        output->SetSumToMono(sumToMono_);
        fresh = output;
        break;
    }
    default:
        return nullptr;
    }
    // The GUID was fixed before the component existed, so GetMixerStageGuid gives the same answer
    // before and after the stage is made.
    fresh->SetGuid(stageGuids_[stage]);
    if (stageBypass_[stage])
        fresh->SetBypass(true);
    return fresh;
}

// Replaces whatever is stored for the stage, so callers first check that it is unmade. The static
// casts rely on NewMixerStage making exactly the class that belongs to each stage.
void AudioTrack::MakeMixerStage(MixerStage stage) const
{
    const boost::intrusive_ptr<AudioComponent> fresh = NewMixerStage(stage);
    switch (stage) {
    case kMixerStage_Fader:
        fader_ = static_cast<AudioFaderComp*>(fresh.get());
        break;
    case kMixerStage_Mute:
        mute_ = static_cast<AudioMuteComp*>(fresh.get());
        // The mute tells the track's listeners. Made on a read, of a track that is never itself
        // const (tracks live by counted reference).
        mute_->SetChangeHandler([track = const_cast<AudioTrack*>(this)](bool muted) { track->NotifyMute(muted); });
        break;
    case kMixerStage_Output:
        output_ = static_cast<AudioOutputComp*>(fresh.get());
        break;
    default:
        break;
    }
}

// Reads without making anything; null means either that the stage is unmade or that the number is
// unknown.
AudioComponent* AudioTrack::PeekMixerStage(MixerStage stage) const
{
    switch (stage) {
    case kMixerStage_Fader:
        return fader_.get();
    case kMixerStage_Mute:
        return mute_.get();
    case kMixerStage_Output:
        return output_.get();
    default:
        return nullptr;
    }
}

boost::intrusive_ptr<AudioComponent> AudioTrack::GetMixerStage(MixerStage stage) const
{
    if (stage < 0 || stage >= kMixerStageCount)
        return nullptr;
    if (!PeekMixerStage(stage))
        MakeMixerStage(stage);
    return PeekMixerStage(stage);
}

// An unmade stage comes back as a fresh component that the track does not keep. Each such call
// gives a different object, and changes to it do not reach the track; use GetMixerStage for a
// component to edit.
boost::intrusive_ptr<AudioComponent> AudioTrack::GetMixerStageOrNew(MixerStage stage) const
{
    if (AudioComponent* made = PeekMixerStage(stage))
        return made;
    return NewMixerStage(stage);
}

// The array is indexed by stage, so its order must match the stage numbers. Calling detach gives
// up the counted pointer without releasing its reference, which keeps the objects alive.
const AudioComponent* AudioTrack::GetMixerStageKind(MixerStage stage)
{
    // Made on first use and kept to the end of the process; nothing changes them.
    static const AudioComponent* const kinds[kMixerStageCount] = {
        AudioFaderComp::Create().detach(), AudioMuteComp::Create().detach(), AudioOutputComp::Create({}).detach()};
    return stage >= 0 && stage < kMixerStageCount ? kinds[stage] : nullptr;
}

zvcore::utility::Guid AudioTrack::GetMixerStageGuid(MixerStage stage) const
{
    if (stage < 0 || stage >= kMixerStageCount)
        return {};
    const AudioComponent* made = PeekMixerStage(stage);
    return made ? made->GetGuid() : stageGuids_[stage];
}

bool AudioTrack::GetMixerStageBypass(MixerStage stage) const
{
    if (stage < 0 || stage >= kMixerStageCount)
        return false;
    const AudioComponent* made = PeekMixerStage(stage);
    return made ? made->GetBypass() : stageBypass_[stage];
}

// The track's copy is updated even when the component exists, so the two agree.
void AudioTrack::SetMixerStageGuid(MixerStage stage, const zvcore::utility::Guid& guid)
{
    if (stage < 0 || stage >= kMixerStageCount)
        return;
    stageGuids_[stage] = guid;
    if (AudioComponent* made = PeekMixerStage(stage))
        made->SetGuid(guid);
}

// Unlike the GUID, the bypass is written in one place. Once the stage is made the component holds
// the truth, and GetMixerStageBypass no longer reads the track's field.
void AudioTrack::SetMixerStageBypass(MixerStage stage, bool bypass)
{
    if (stage < 0 || stage >= kMixerStageCount)
        return;
    if (AudioComponent* made = PeekMixerStage(stage))
        made->SetBypass(bypass);
    else
        stageBypass_[stage] = bypass;
}

void AudioTrack::NotifyMute(bool muted)
{
    if (AudioTrackGroup* group = GetAudioTrackGroup())
        group->trackMuteChanged_(muted, this);
    muteChanged_(muted, this);
}

void AudioTrack::NotifySolo()
{
    if (AudioTrackGroup* group = GetAudioTrackGroup())
        group->trackSoloChanged_(solo_, this);
    soloChanged_(solo_, this);
}

boost::intrusive_ptr<AudioFaderComp> AudioTrack::GetFaderComp() const
{
    if (!fader_)
        MakeMixerStage(kMixerStage_Fader);
    return fader_;
}
boost::intrusive_ptr<AudioMuteComp> AudioTrack::GetMuteComp() const
{
    if (!mute_)
        MakeMixerStage(kMixerStage_Mute);
    return mute_;
}

// Clip gain and pan are both answered by the fader, which is made if needed. Other slots are rack
// positions, and those past the rack's end give null.
boost::intrusive_ptr<AudioComponent> AudioTrack::GetComponent(ComponentSlot slot) const
{
    if (slot == kComponentSlot_ClipGain || slot == kComponentSlot_Pan)
        return GetFaderComp();
    if (slot >= AudioHvCompRack::kSlotCount)
        return nullptr;
    return rack_->GetSlotInfo(unsigned(slot)).component;
}
boost::intrusive_ptr<AudioOutputComp> AudioTrack::GetOutputComp() const
{
    if (!output_)
        MakeMixerStage(kMixerStage_Output);
    return output_;
}
boost::intrusive_ptr<AudioHvComp> AudioTrack::GetEQComp() const
{
    if (!eq_)
        eq_ = MakeEqualizer(eqGuid_, eqBypass_);
    return eq_;
}

// Gives an equaliser to read from without making it part of the track, so GetMadeComponents and
// GetLatency still treat it as unmade. GetEQComp is the one that keeps it.
boost::intrusive_ptr<AudioHvComp> AudioTrack::GetEQCompOrFlat() const
{
    return eq_ ? eq_ : MakeEqualizer(eqGuid_, eqBypass_);
}

void AudioTrack::SetEQGuid(const zvcore::utility::Guid& guid)
{
    eqGuid_ = guid;
    if (eq_)
        eq_->SetGuid(guid);
}

void AudioTrack::SetEQBypass(bool bypass)
{
    if (eq_)
        eq_->SetBypass(bypass);
    else
        eqBypass_ = bypass;
}

// A rate of zero or less stands for the track's own. With 512 from the rack and 64 from an active
// equaliser the sum is 576; with the equaliser bypassed it is 512.
int64_t AudioTrack::GetLatency(int sampleRate) const
{
    const int rate = sampleRate > 0 ? sampleRate : format_.GetSampleRate();
    // A flat equaliser not yet made delays nothing.
    return rack_->GetLatency(rate) + (!eq_ || eq_->GetBypass() ? 0 : eq_->GetLatency(rate));
}

bool AudioTrack::SetOutputComp(const boost::intrusive_ptr<AudioOutputComp>& output)
{
    if (!output)
        return false;
    // Must come before the assignment: IsSumToMono reads the old output, or the track's field if
    // there is none, and the new component takes that setting over.
    output->SetSumToMono(IsSumToMono());
    output_ = output;
    return true;
}

namespace {

// The track's own first, then the sends' in send order, sorted by component identifier.
std::vector<boost::intrusive_ptr<AudioComponent>> OrderedComponents(
    std::vector<boost::intrusive_ptr<AudioComponent>> components,
    const std::array<boost::intrusive_ptr<AudioSendComp>, AudioTrack::kMaxSends>& sends)
{
    for (const auto& send : sends)
        if (send) {
            components.push_back(send);
            components.push_back(send->GetOutputComponent());
        }
    // The sort is stable because all sends share one identifier; their order among themselves
    // remains the send order.
    std::stable_sort(components.begin(), components.end(),
                     [](const auto& a, const auto& b) { return a->GetIdentifier() < b->GetIdentifier(); });
    return components;
}

} // namespace

// Makes any of the four components still missing. Use GetMadeComponents to list them without that
// effect.
std::vector<boost::intrusive_ptr<AudioComponent>> AudioTrack::GetComponents() const
{
    return OrderedComponents({GetFaderComp(), GetMuteComp(), GetOutputComp(), GetEQComp()}, sends_);
}

std::vector<boost::intrusive_ptr<AudioComponent>> AudioTrack::GetMadeComponents() const
{
    std::vector<boost::intrusive_ptr<AudioComponent>> components;
    const auto add = [&components](const boost::intrusive_ptr<AudioComponent>& made) {
        if (made)
            components.push_back(made);
    };
    add(fader_);
    add(mute_);
    add(output_);
    add(eq_);
    return OrderedComponents(std::move(components), sends_);
}

void AudioTrack::SetAudioFormat(const AudioFormat& format)
{
    // Compared before the member is overwritten; afterwards the two would always be equal.
    const bool changed = !(format == format_);
    format_ = format;
    if (output_)
        output_->SetAudioFormat(format);
    if (changed)
        RenderedAudioChanged();
}

void AudioTrack::SetPhaseInverted(bool invert)
{
    if (invert == phaseInvert_)
        return;
    phaseInvert_ = invert;
    RenderedAudioChanged();
}

// A stage not yet made reads as a new one: unmuted, not summed unless switched so here.
bool AudioTrack::IsMuted() const { return mute_ && mute_->IsMuted(); }
bool AudioTrack::IsSumToMono() const { return output_ ? output_->IsSumToMono() : sumToMono_; }
void AudioTrack::SetSumToMono(bool sum)
{
    if (output_)
        output_->SetSumToMono(sum);
    else
        sumToMono_ = sum;
}

boost::intrusive_ptr<AudioHvCompRack> AudioTrack::GetAudioHvCompRack() const { return rack_; }
boost::intrusive_ptr<PreRenderState> AudioTrack::GetPreRenderState() const { return preRender_; }

// Null means an index out of range or a send position that is empty.
boost::intrusive_ptr<AudioSendComp> AudioTrack::GetAudioSendComp(int index) const
{
    if (index < 0 || index >= kMaxSends)
        return nullptr;
    return sends_[size_t(index)];
}

void AudioTrack::SetMute(bool mute)
{
    // An unmade mute is unmuted already: nothing changes, nothing to tell.
    if (mute_ || mute)
        GetMuteComp()->SetMuted(mute); // its handler fires the signal
}

void AudioTrack::SetSolo(bool solo)
{
    if (solo == solo_)
        return;
    // Stored before notifying, since NotifySolo passes the member's value to the listeners.
    solo_ = solo;
    NotifySolo();
}

// Silence has three causes: forced muting, an active mute, or solo as the group judges it. Forced
// muting counts even when the mute is bypassed. Reading mute_ is sound here because IsMuted is
// true only if the component exists.
bool AudioTrack::IsMuting() const
{
    // A bypassed mute component silences nothing.
    if (forcedMuting_ || (IsMuted() && !mute_->GetBypass()))
        return true;
    const AudioTrackGroup* group = GetAudioTrackGroup();
    return group && group->IsSilencedBySolo(*this);
}

// Takes a plain number and refuses values outside Off to Write, leaving the mode as it was. The
// test relies on these two being the lowest and highest modes.
bool AudioTrack::SetAutomationMode(int32_t mode)
{
    if (mode < kAutomationMode_Off || mode > kAutomationMode_Write)
        return false;
    automationMode_ = AutomationMode(mode);
    return true;
}

// Null if the track is in no group or in one of another kind, so callers test the result.
AudioTrackGroup* AudioTrack::GetAudioTrackGroup() const { return dynamic_cast<AudioTrackGroup*>(GetTrackGroup()); }

// --- clip tracks

boost::intrusive_ptr<AudioClipTrack> AudioClipTrack::Create(const AudioFormat& format, const zvcore::UTF16String& name)
{
    return new AudioClipTrack(format, name);
}

AudioClipTrack::AudioClipTrack(const AudioFormat& format, const zvcore::UTF16String& name) : AudioTrack(format, name)
{
}

// Clips are cloned one by one into a new, empty container, so the two tracks do not share clip
// objects. The pre-rendered file is shared: just the pointer is copied.
AudioClipTrack::AudioClipTrack(const AudioClipTrack& other)
    : AudioTrack(other),
      ClipContainer(),
      armed_(other.armed_),
      monitoring_(other.monitoring_),
      metersOnly_(other.metersOnly_),
      preRendered_(other.preRendered_)
{
    for (auto it = other.ClipBegin(); it != other.ClipEnd(); ++it)
        AddClip((*it)->Clone(true));
}

AudioClipTrack::~AudioClipTrack() = default;

boost::intrusive_ptr<AudioClipTrack> AudioClipTrack::Clone() const { return new AudioClipTrack(*this); }

// Arming to the state already held tells nobody. Otherwise the flag is set first, so listeners who
// ask the track see the new state.
void AudioClipTrack::ArmForRecord(bool armed)
{
    if (armed == armed_)
        return;
    armed_ = armed;
    if (AudioTrackGroup* group = GetAudioTrackGroup())
        group->trackArmChanged_(armed_, this);
    armedChanged_(armed_, this);
}

// Meters-only has meaning just while monitoring is on: a call with false and true stores false for
// both.
void AudioClipTrack::SetInputMonitoring(bool monitoring, bool metersOnly)
{
    monitoring_ = monitoring;
    metersOnly_ = monitoring && metersOnly;
}

boost::intrusive_ptr<afs::VirtualAudioFile> AudioClipTrack::GetPreRenderedFile() const { return preRendered_; }

void AudioClipTrack::SetPreRenderedFile(const boost::intrusive_ptr<afs::VirtualAudioFile>& file)
{
    preRendered_ = file;
}

bool AudioClipTrack::AcceptsClip(const Clip& clip) const { return dynamic_cast<const AudioClip*>(&clip) != nullptr; }

// --- buses

BusTrack::BusTrack(const AudioFormat& format, const zvcore::UTF16String& name) : AudioTrack(format, name) {}
BusTrack::BusTrack(const BusTrack& other) : AudioTrack(other) {}
BusTrack::~BusTrack() = default;

boost::intrusive_ptr<BusTrack> BusTrack::Create(const AudioFormat& format, const zvcore::UTF16String& name)
{
    return new BusTrack(format, name);
}

boost::intrusive_ptr<BusTrack> BusTrack::Clone() const { return new BusTrack(*this); }

MasterTrack::MasterTrack(const AudioFormat& format, const zvcore::UTF16String& name) : BusTrack(format, name) {}
MasterTrack::MasterTrack(const MasterTrack& other) : BusTrack(other) {}
MasterTrack::~MasterTrack() = default;

// The pointer is typed as a bus, but the object behind it is a MasterTrack.
boost::intrusive_ptr<BusTrack> MasterTrack::Clone() const { return new MasterTrack(*this); }

// --- the metronome

MetronomePatternData MetronomeUtils::GetDefaultPatternForTempo(int32_t beatsPerBar, int32_t beatValue,
                                                               const MetronomePatternData& pattern)
{
    // A bar of thousands of beats is damaged input; keep the pattern bounded.
    constexpr int32_t kMaxBeats = 64;
    // Starting from the given pattern keeps its other fields; the bar, the beat value and the
    // beats are replaced. For three beats of value 4 the beats become accent, normal, normal.
    MetronomePatternData result = pattern;
    // The lower bound of 1 also guarantees that the first beat exists for the accent below. A
    // count of 0 gives a single accent, and 100 gives 64 beats.
    result.beatsPerBar = std::clamp(beatsPerBar, 1, kMaxBeats);
    result.beatValue = beatValue < 1 ? 4 : beatValue;
    result.beats.assign(size_t(result.beatsPerBar), kMetronomeBeatType_Normal);
    result.beats[0] = kMetronomeBeatType_Accent;
    return result;
}

MetronomeComp::MetronomeComp()
{
    pattern_ = MetronomeUtils::GetDefaultPatternForTempo(4, 4, MetronomePatternData());
}

boost::intrusive_ptr<MetronomeComp> MetronomeComp::Create() { return new MetronomeComp; }

boost::intrusive_ptr<MetronomeComp> MetronomeComp::Clone() const
{
    boost::intrusive_ptr<MetronomeComp> copy = Create();
    copy->enabled_ = enabled_;
    copy->sound_ = sound_;
    copy->pattern_ = pattern_;
    return copy;
}

// A number outside the known sounds selects the default one instead of being refused.
void MetronomeComp::SetMetronomeSoundType(MetronomeSoundType type)
{
    sound_ = (type >= 0 && type < kMetronomeSoundTypeCount) ? type : kMetronomeSoundType_Default;
}

MetronomeTrack::MetronomeTrack(const AudioFormat& format, const zvcore::UTF16String& name)
    : AudioTrack(format, name), comp_(MetronomeComp::Create())
{
    SetVisible(false);
}

// The component is cloned so that sound, pattern and enabling can differ between the two tracks.
MetronomeTrack::MetronomeTrack(const MetronomeTrack& other) : AudioTrack(other), comp_(other.comp_->Clone()) {}
MetronomeTrack::~MetronomeTrack() = default;

boost::intrusive_ptr<MetronomeTrack> MetronomeTrack::Clone() const { return new MetronomeTrack(*this); }

// Each call with true renews the time stamp, even if the track was dirty already, so it tells when
// the latest change came. Clearing the state leaves the stamp alone.
void AudioTrack::SetPreRenderDirtyState(bool dirty)
{
    preRenderDirty_ = dirty;
    if (dirty)
        dirtyTimeStamp_ = zvcore::utility::HighPrecisionTime::GetTickCount();
}

} // namespace hbe
