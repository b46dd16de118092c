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

boost::intrusive_ptr<AudioComponent> AudioSendComp::GetSideChainComponent() const
{
    const AudioTrackGroup* group = owner_ ? owner_->GetAudioTrackGroup() : nullptr;
    const boost::intrusive_ptr<AudioTrack> destination =
        group && sideChainSlot_ >= 0 ? group->GetAudioTrackFromID(destination_) : nullptr;
    if (!destination)
        return nullptr;
    return destination->GetAudioHvCompRack()->GetSlotInfo(unsigned(sideChainSlot_)).component;
}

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
      fader_(AudioFaderComp::Create()), mute_(AudioMuteComp::Create()), output_(AudioOutputComp::Create(format)),
      eqGuid_(zvcore::utility::Guid::Create())
{
    rack_->SetAudioFormat(format_);
    ConnectComponents();
}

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
      fader_(other.fader_->Clone()),
      mute_(other.mute_->Clone()),
      output_(other.output_->Clone()),
      eq_(other.eq_ ? other.eq_->Clone() : nullptr),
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
    preRender_->RequestSetMode(other.preRender_->GetMode());
    ConnectComponents();
    for (size_t i = 0; i < sends_.size(); ++i)
        if (other.sends_[i]) {
            sends_[i] = other.sends_[i]->Clone();
            sends_[i]->owner_ = this;
        }
}

AudioTrack::~AudioTrack()
{
    // The components may outlive the track.
    mute_->SetChangeHandler({});
    rack_->ReleaseChangeNotice(this);
    for (const auto& send : sends_)
        if (send)
            send->owner_ = nullptr;
}

void AudioTrack::ConnectComponents()
{
    mute_->SetChangeHandler([this](bool muted) { NotifyMute(muted); });
    rack_->SetChangeNotice(this, [this] { RenderedAudioChanged(); });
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

boost::intrusive_ptr<AudioFaderComp> AudioTrack::GetFaderComp() const { return fader_; }
boost::intrusive_ptr<AudioMuteComp> AudioTrack::GetMuteComp() const { return mute_; }

boost::intrusive_ptr<AudioComponent> AudioTrack::GetComponent(ComponentSlot slot) const
{
    if (slot == kComponentSlot_ClipGain || slot == kComponentSlot_Pan)
        return fader_;
    if (slot >= AudioHvCompRack::kSlotCount)
        return nullptr;
    return rack_->GetSlotInfo(unsigned(slot)).component;
}
boost::intrusive_ptr<AudioOutputComp> AudioTrack::GetOutputComp() const { return output_; }
boost::intrusive_ptr<AudioHvComp> AudioTrack::GetEQComp() const
{
    if (!eq_)
        eq_ = MakeEqualizer(eqGuid_, eqBypass_);
    return eq_;
}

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
    output->SetSumToMono(output_->IsSumToMono());
    output_ = output;
    return true;
}

std::vector<boost::intrusive_ptr<AudioComponent>> AudioTrack::GetComponents() const
{
    std::vector<boost::intrusive_ptr<AudioComponent>> components{fader_, mute_, output_, GetEQComp()};
    for (const auto& send : sends_)
        if (send) {
            components.push_back(send);
            components.push_back(send->GetOutputComponent());
        }
    std::stable_sort(components.begin(), components.end(),
                     [](const auto& a, const auto& b) { return a->GetIdentifier() < b->GetIdentifier(); });
    return components;
}

void AudioTrack::SetAudioFormat(const AudioFormat& format)
{
    const bool changed = !(format == format_);
    format_ = format;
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

bool AudioTrack::IsMuted() const { return mute_->IsMuted(); }
bool AudioTrack::IsSumToMono() const { return output_->IsSumToMono(); }
void AudioTrack::SetSumToMono(bool sum) { output_->SetSumToMono(sum); }

boost::intrusive_ptr<AudioHvCompRack> AudioTrack::GetAudioHvCompRack() const { return rack_; }
boost::intrusive_ptr<PreRenderState> AudioTrack::GetPreRenderState() const { return preRender_; }

boost::intrusive_ptr<AudioSendComp> AudioTrack::GetAudioSendComp(int index) const
{
    if (index < 0 || index >= kMaxSends)
        return nullptr;
    return sends_[size_t(index)];
}

void AudioTrack::SetMute(bool mute) { mute_->SetMuted(mute); } // its handler fires the signal

void AudioTrack::SetSolo(bool solo)
{
    if (solo == solo_)
        return;
    solo_ = solo;
    NotifySolo();
}

bool AudioTrack::IsMuting() const
{
    // A bypassed mute component silences nothing.
    if (forcedMuting_ || (IsMuted() && !mute_->GetBypass()))
        return true;
    const AudioTrackGroup* group = GetAudioTrackGroup();
    return group && group->IsSilencedBySolo(*this);
}

bool AudioTrack::SetAutomationMode(int32_t mode)
{
    if (mode < kAutomationMode_Off || mode > kAutomationMode_Write)
        return false;
    automationMode_ = AutomationMode(mode);
    return true;
}

AudioTrackGroup* AudioTrack::GetAudioTrackGroup() const { return dynamic_cast<AudioTrackGroup*>(GetTrackGroup()); }

// --- clip tracks

boost::intrusive_ptr<AudioClipTrack> AudioClipTrack::Create(const AudioFormat& format, const zvcore::UTF16String& name)
{
    return new AudioClipTrack(format, name);
}

AudioClipTrack::AudioClipTrack(const AudioFormat& format, const zvcore::UTF16String& name) : AudioTrack(format, name)
{
}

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

void AudioClipTrack::ArmForRecord(bool armed)
{
    if (armed == armed_)
        return;
    armed_ = armed;
    if (AudioTrackGroup* group = GetAudioTrackGroup())
        group->trackArmChanged_(armed_, this);
    armedChanged_(armed_, this);
}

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

boost::intrusive_ptr<BusTrack> MasterTrack::Clone() const { return new MasterTrack(*this); }

// --- the metronome

MetronomePatternData MetronomeUtils::GetDefaultPatternForTempo(int32_t beatsPerBar, int32_t beatValue,
                                                               const MetronomePatternData& pattern)
{
    // A bar of thousands of beats is damaged input; keep the pattern bounded.
    constexpr int32_t kMaxBeats = 64;
    MetronomePatternData result = pattern;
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

void MetronomeComp::SetMetronomeSoundType(MetronomeSoundType type)
{
    sound_ = (type >= 0 && type < kMetronomeSoundTypeCount) ? type : kMetronomeSoundType_Default;
}

MetronomeTrack::MetronomeTrack(const AudioFormat& format, const zvcore::UTF16String& name)
    : AudioTrack(format, name), comp_(MetronomeComp::Create())
{
    SetVisible(false);
}

MetronomeTrack::MetronomeTrack(const MetronomeTrack& other) : AudioTrack(other), comp_(other.comp_->Clone()) {}
MetronomeTrack::~MetronomeTrack() = default;

boost::intrusive_ptr<MetronomeTrack> MetronomeTrack::Clone() const { return new MetronomeTrack(*this); }

void AudioTrack::SetPreRenderDirtyState(bool dirty)
{
    preRenderDirty_ = dirty;
    if (dirty)
        dirtyTimeStamp_ = zvcore::utility::HighPrecisionTime::GetTickCount();
}

} // namespace hbe
