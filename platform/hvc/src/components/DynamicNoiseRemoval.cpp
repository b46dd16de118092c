/*
 * Removes noise by running audio through a spectral gate driven by a learned noise model.
 * DynamicNoiseRemoval turns its parameters into RenderSettings, checks the model and format, and
 * CreateRendering wraps a gate in a SoundRemovalProcess. Render calls Feed until enough output is
 * held: Feed reads a chunk, the gate passes its results to sink_, and sink_ appends them to out_.
 * For noise-only output the input is queued in kept_ as well, and the two queues must advance
 * together. Clone freezes the model, so the clone renders from its own copy.
 */
#include "hvc/components/DynamicNoiseRemoval.h"

#include <cmath>
#include <vector>

#include "ChannelFifo.h"
#include "hvc/components/ComponentIDs.h"
#include "hvc/components/DynamicNoiseRemovalCore.h"
#include "zvaudiodsp/dnz/SpectralGate.h"

namespace hvc::components {

namespace {

using zvaudiofilterhost::AudioFilterDescriptor;
using zvaudiofilterhost::OfflineFormat;
using zvaudiofilterhost::OfflineProcess;
using zvaudiofilterhost::OfflineSource;

// The order is a contract: GetRenderSettings reads these by index, so an insertion in the middle
// would shift what it reads. FrameSize has equal minimum, maximum and default, which leaves it one
// value.
const AudioFilterDescriptor& Descriptor()
{
    static const AudioFilterDescriptor descriptor(
        kSoundRemovalComponentID, u"Dynamic Noise Removal", {},
        {{"FrameSize", double(dsp::dnz::kFFTSize), double(dsp::dnz::kFFTSize), double(dsp::dnz::kFFTSize)},
         {"GraphFloorDb", -150.0, 0.0, -100.0, false, "dB"},
         {"GraphCeilingDb", -60.0, 20.0, 0.0, false, "dB"},
         {"GraphLowHz", 0.0, 96000.0, 0.0, false, "Hz"},
         {"ReductionDb", 0.0, 100.0, 20.0, false, "dB"},
         {"ThresholdDb", 0.0, 40.0, 6.0, false, "dB"},
         {"AttackMs", 0.0, 500.0, 5.0, false, "ms"},
         {"ReleaseMs", 0.0, 2000.0, 80.0, false, "ms"},
         {"GraphHighHz", 0.0, 96000.0, 24000.0, false, "Hz"},
         {"GraphLogFrequency", 0.0, 1.0, 1.0},
         {"OutputGainDb", -20.0, 20.0, 0.0, false, "dB"},
         {"OutputNoiseOnly", 0.0, 1.0, 0.0},
         {"OutputGainEnabled", 0.0, 1.0, 0.0}},
        {});
    return descriptor;
}

// Right for zero and above, as the cast truncates towards zero: 5.5 gives 6, but -1.6 would give
// -1. The parameters passed to it have ranges that do not go below zero.
int Rounded(double value) { return int(value + 0.5); }

// The gate over the range, read a chunk at a time. The gate's output is aligned with its input,
// so the input kept beside it gives what was removed.
class SoundRemovalProcess : public OfflineProcess {
public:
    SoundRemovalProcess(std::unique_ptr<dsp::dnz::SpectralGate> gate, const DynamicNoiseRemoval::RenderSettings& s,
                        const OfflineFormat& format, OfflineSource source)
        : gate_(std::move(gate)), noiseOnly_(s.noiseOnly), gain_(float(std::pow(10.0, double(s.gainDbOver20)))),
          length_(format.inputLength), source_(std::move(source)), out_(size_t(format.channelCount)),
          kept_(size_t(format.channelCount)), input_(size_t(format.channelCount), std::vector<float>(kReadChunk)),
          pointers_(input_.size())
    {
        for (size_t c = 0; c < input_.size(); ++c)
            pointers_[c] = input_[c].data();
        // The function captures this, so the process must stay where it was built; it is made on
        // the heap and handled by pointer. The gate may deliver any number of samples per call,
        // since they are only queued here.
        sink_ = [this](const float* const* channels, int64_t count) {
            for (size_t c = 0; c < input_.size(); ++c)
                out_.Append(c, channels[c], size_t(count));
        };
    }

    int64_t GetOutputLength() const override { return length_; }

    int64_t Render(float* const* channels, int64_t capacity) override
    {
        if (failed_ || !channels || capacity < 0)
            return -1;
        const size_t wanted = size_t(std::min(capacity, length_ - emitted_));
        // One Feed may add nothing while the gate is still filling, hence the loop. It also ends
        // at finished_, after which no more output can come.
        while (out_.Held() < wanted && !finished_)
            if (!Feed()) {
                failed_ = true;
                return -1;
            }
        // Can be less than wanted if the gate, once finished, has delivered fewer samples than the
        // range holds.
        const size_t n = std::min(wanted, out_.Held());
        if (noiseOnly_) {
            // Input 0.5 gated to 0.4 gives 0.1, the part removed. Both queues are read in place
            // and then dropped by the same count; dropping different counts would misalign every
            // later difference.
            for (size_t c = 0; c < input_.size(); ++c) {
                const float* in = kept_.Peek(c);
                const float* gated = out_.Peek(c);
                for (size_t i = 0; i < n; ++i)
                    channels[c][i] = in[i] - gated[i];
            }
            out_.Drop(n);
            kept_.Drop(n);
        } else {
            out_.Take(channels, n);
        }
        // With the gain switched off the exponent is 0 and the factor exactly 1, so the pass is
        // skipped. The gain applies to noise-only output too.
        if (gain_ != 1.0f)
            for (size_t c = 0; c < input_.size(); ++c)
                for (size_t i = 0; i < n; ++i)
                    channels[c][i] *= gain_;
        emitted_ += int64_t(n);
        return int64_t(n);
    }

private:
    bool Feed()
    {
        // When the input is used up, one last call lets the gate give out what it still holds.
        // finished_ keeps Finish from being called twice. An empty range never gets here, since
        // Render then wants nothing.
        if (read_ == length_) {
            finished_ = true;
            return gate_->Finish(sink_);
        }
        const int64_t n = std::min<int64_t>(int64_t(kReadChunk), length_ - read_);
        if (source_(read_, pointers_.data(), n) != n)
            return false;
        read_ += n;
        // Kept before the gate runs, so that kept_ already has the input matching whatever sink_
        // appends.
        if (noiseOnly_)
            for (size_t c = 0; c < input_.size(); ++c)
                kept_.Append(c, input_[c].data(), size_t(n));
        return gate_->Process(pointers_.data(), n, sink_);
    }

    std::unique_ptr<dsp::dnz::SpectralGate> gate_;
    bool noiseOnly_;
    float gain_;
    int64_t length_;
    OfflineSource source_;
    ChannelFifo out_, kept_;
    // Declared before pointers_, which takes its size from it during construction.
    std::vector<std::vector<float>> input_;
    std::vector<float*> pointers_;
    dsp::dnz::GateSink sink_;
    int64_t read_ = 0;
    int64_t emitted_ = 0;
    bool finished_ = false;
    bool failed_ = false;
};

} // namespace

DynamicNoiseRemoval::DynamicNoiseRemoval() : AudioFilter(Descriptor()), core_(&DynamicNoiseRemovalCore::GetInstance())
{
}

DynamicNoiseRemoval::DynamicNoiseRemoval(const DynamicNoiseRemoval& other)
    : AudioFilter(other), core_(other.core_), own_(other.own_), copied_(other.copied_)
{
}

DynamicNoiseRemoval::~DynamicNoiseRemoval() = default;

DynamicNoiseRemoval::RenderSettings DynamicNoiseRemoval::GetRenderSettings() const
{
    RenderSettings s;
    s.thresholdDb = Rounded(Value(5));
    s.releaseMs = Rounded(Value(7));
    s.reductionDb = Rounded(Value(4));
    s.attackMs = Rounded(Value(6));
    s.frameSize = Rounded(Value(0));
    s.noiseOnly = Value(11) >= 0.5;
    // Stored as decibels over 20, the exponent of 10 for an amplitude: 6 dB gives 0.3 and a factor
    // of about 2. Switched off, it is 0 whatever gain is set.
    s.gainDbOver20 = Value(12) >= 0.5 ? float(Value(10) / 20.0) : 0.0f;
    return s;
}

// Works from its arguments alone: the component's parameters and model are not read, so a caller
// can render with settings and model data of its own. Null means a missing source, an unsupported
// frame size or format, a gain that is not finite, or a gate that rejects its settings or model.
std::unique_ptr<OfflineProcess> DynamicNoiseRemoval::CreateRendering(const RenderSettings& settings,
                                                                     const float* const* modelData,
                                                                     int64_t modelLength, const OfflineFormat& format,
                                                                     OfflineSource source)
{
    if (!source || settings.frameSize != dsp::dnz::kFFTSize ||
        !IsRenderFormat(format.sampleRate, format.channelCount, format.inputLength) || !std::isfinite(settings.gainDbOver20))
        return nullptr;
    dsp::dnz::SpectralGateSettings gate;
    gate.sampleRate = format.sampleRate;
    gate.reductionDb = settings.reductionDb;
    gate.thresholdDb = settings.thresholdDb;
    gate.attackMs = settings.attackMs;
    gate.releaseMs = settings.releaseMs;
    auto spectralGate = std::make_unique<dsp::dnz::SpectralGate>(gate, modelData, format.channelCount, modelLength);
    if (!spectralGate->IsValid())
        return nullptr;
    return std::make_unique<SoundRemovalProcess>(std::move(spectralGate), settings, format, std::move(source));
}

DynamicNoiseRemovalCore* DynamicNoiseRemoval::GetDynamicNoiseRemoval() const { return core_; }

// Null selects the shared instance; another core is used but not owned, so it must outlive its use
// here. own_ is released only after core_ has moved off it, and the frozen model goes too, as
// Model prefers it.
void DynamicNoiseRemoval::SetDynamicNoiseRemoval(DynamicNoiseRemovalCore* core)
{
    core_ = core ? core : &DynamicNoiseRemovalCore::GetInstance();
    if (core_ != own_.get())
        own_.reset();
    copied_.reset();
}

bool DynamicNoiseRemoval::SetProfileSettings(const void* data, size_t size)
{
    // Read into a new core first: bad data leaves the present model in use, and components copied
    // from this one keep the core they share.
    auto own = std::make_shared<DynamicNoiseRemovalCore>();
    if (!own->SetProfileSettings(data, size))
        return false;
    own_ = std::move(own);
    core_ = own_.get();
    copied_.reset();
    return true;
}

boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> DynamicNoiseRemoval::Clone() const
{
    // The copy constructor shares own_, which keeps core_ valid in the clone when it points there.
    // The model is then copied unless a frozen one came along.
    boost::intrusive_ptr<DynamicNoiseRemoval> clone(new DynamicNoiseRemoval(*this));
    if (!clone->copied_)
        clone->copied_ = std::make_shared<const dsp::dnz::DNZDENOISE>(core_->GetDenoise());
    return clone;
}

bool DynamicNoiseRemoval::IsOfflineProcess() const { return true; }

// Without a frozen copy this refers to the core's live model, which can change between calls.
const dsp::dnz::DNZDENOISE& DynamicNoiseRemoval::Model() const { return copied_ ? *copied_ : core_->GetDenoise(); }

std::unique_ptr<OfflineProcess> DynamicNoiseRemoval::CreateOfflineProcess(const OfflineFormat& format,
                                                                          OfflineSource source) const
{
    const dsp::dnz::DNZDENOISE& model = Model();
    // Comes before the loop, which takes a channel of the model for each channel of the format.
    // The format's own limits are checked later, in CreateRendering.
    if (!dsp::dnz::IsUsableForSoundRemoval(model, format.channelCount, format.sampleRate))
        return nullptr;
    std::vector<const float*> data;
    for (int c = 0; c < format.channelCount; ++c)
        data.push_back(model.channel[size_t(c)].Data());
    return CreateRendering(GetRenderSettings(), data.data(), dsp::dnz::ModelLength(model, format.channelCount), format,
                           std::move(source));
}

} // namespace hvc::components
