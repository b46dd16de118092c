/*
 * Lowers steady noise by comparing each frame's spectrum with a noise print and turning down the
 * bins that do not rise well above it. Denoise picks the print (the engine's or a frozen copy),
 * checks it against the format and starts a DenoiseProcess. Render pulls that process along: Step
 * reads one hop and runs Filter on each channel, whose overlapping results add up in acc_ and move
 * to out_ once complete. Clone freezes the print, so a later capture does not reach a clone's
 * rendering.
 */
#include "hvc/components/Denoise.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ChannelFifo.h"
#include "hvc/components/ComponentIDs.h"
#include "hvc/components/denoise/CDenoise.h"
#include "zvaudiodsp/Fft.h"
#include "zvaudiodsp/Windows.h"

namespace hvc::components {

namespace {

using zvaudiofilterhost::AudioFilterDescriptor;
using zvaudiofilterhost::OfflineFormat;
using zvaudiofilterhost::OfflineProcess;
using zvaudiofilterhost::OfflineSource;

constexpr int kFrame = dsp::denoise::kFFTSize;
constexpr int kHop = kFrame / 4;
// A frame's bin of noise alone scatters around the print's mean power; a bin is taken as noise up
// to this many times that mean, so that the scatter is lowered with the rest.
constexpr double kNoiseSpread = 4.0;

// Built on first use, because the identifier lives in another source file and the order of
// initialization between files is not fixed. A parameter's place in the list is the index given to
// Value.
const AudioFilterDescriptor& Descriptor()
{
    static const AudioFilterDescriptor descriptor(kNoiseReductionComponentID, u"Noise Reduction", {},
                                                  {{"ReductionDb", 0.0, 100.0, 20.0, false, "dB"}, {"OutputNoiseOnly", 0.0, 1.0, 0.0}},
                                                  {});
    return descriptor;
}

// Frames of the print's size a quarter apart, under square-root Hann windows scaled so that the
// analysis and synthesis windows together sum to one: a bin left at gain one gives its input back.
// The first frame starts three hops before the range, so every sample is covered by four frames.
class DenoiseProcess : public OfflineProcess {
public:
    DenoiseProcess(std::shared_ptr<const dsp::denoise::DENOISE> print, float floorGain, bool noiseOnly,
                   const OfflineFormat& format, OfflineSource source)
        : print_(std::move(print)), floor_(floorGain), noiseOnly_(noiseOnly), length_(format.inputLength),
          source_(std::move(source)), channels_(size_t(format.channelCount)), fft_(kFrame),
          window_(dsp::MakeWindow(dsp::kWindow_Hann, kFrame)), in_(channels_, std::vector<float>(kFrame, 0.0f)),
          acc_(channels_, std::vector<float>(kFrame, 0.0f)), read_(channels_, std::vector<float>(kHop)),
          readPointers_(channels_), out_(channels_)
    {
        // Halved because four Hann windows a quarter apart sum to 2. At a frame's centre they are
        // 1, 0.5, 0.5 and 0; the squares of the scaled windows are then 0.5, 0.25, 0.25 and 0,
        // which sum to 1.
        for (float& w : window_)
            w = std::sqrt(w / 2.0f);
        for (const float w : window_)
            windowEnergy_ += double(w) * w;
        for (size_t c = 0; c < channels_; ++c)
            readPointers_[c] = read_[c].data();
    }

    int64_t GetOutputLength() const override { return length_; }

    int64_t Render(float* const* channels, int64_t capacity) override
    {
        if (failed_ || !channels || capacity < 0)
            return -1;
        const size_t wanted = size_t(std::min(capacity, length_ - emitted_));
        while (out_.Held() < wanted)
            if (!Step()) {
                // A failure is final: later calls return -1 too, and samples already held are not
                // handed out.
                failed_ = true;
                return -1;
            }
        out_.Take(channels, wanted);
        emitted_ += int64_t(wanted);
        return int64_t(wanted);
    }

private:
    // Advances every channel by one hop; false when the source gives fewer samples than asked for.
    bool Step()
    {
        // Past the end n is 0 and the hop is filled with silence, because the last real samples
        // still need their remaining frames.
        const int64_t n = std::clamp<int64_t>(length_ - readAt_, 0, kHop);
        if (n > 0 && source_(readAt_, readPointers_.data(), n) != n)
            return false;
        readAt_ += kHop;
        // The first step brings this to minus three hops. Three steps thus have skip equal to kHop
        // and append nothing; the fourth starts at 0 and yields the first output, so the first
        // Render reads four hops ahead.
        frameStart_ += kHop;
        for (size_t c = 0; c < channels_; ++c) {
            std::vector<float>& in = in_[c];
            std::copy(in.begin() + kHop, in.end(), in.begin());
            std::copy(read_[c].begin(), read_[c].begin() + n, in.end() - kHop);
            std::fill(in.end() - kHop + n, in.end(), 0.0f);
            Filter(c);
            std::vector<float>& acc = acc_[c];
            // The first hop now has all four of its frames: it is done.
            const int64_t skip = std::clamp<int64_t>(-frameStart_, 0, kHop);
            // The first hops of in and acc cover the same samples here, so the difference is what
            // was removed. It must be taken before acc is shifted.
            if (noiseOnly_)
                for (int i = 0; i < kHop; ++i)
                    acc[size_t(i)] = in[size_t(i)] - acc[size_t(i)];
            if (skip < kHop)
                out_.Append(c, acc.data() + skip, size_t(kHop - skip));
            std::copy(acc.begin() + kHop, acc.end(), acc.begin());
            std::fill(acc.end() - kHop, acc.end(), 0.0f);
        }
        return true;
    }

    void Filter(size_t c)
    {
        float* t = fft_.Time();
        const std::vector<float>& in = in_[c];
        for (int i = 0; i < kFrame; ++i)
            t[i] = in[size_t(i)] * window_[size_t(i)];
        fft_.Forward();
        std::complex<float>* bins = fft_.Spectrum();
        const std::vector<float>& noise = print_->noisePrint[c];
        const double scale = 1.0 / windowEnergy_;
        for (int k = 0; k < fft_.Bins(); ++k) {
            const double power = double(std::norm(bins[k])) * scale;
            // With a print of 1, a bin of power 8 keeps 1 - 4 / 8 = 0.5, and one of power 4 or
            // less falls to the floor. A silent bin skips the division by zero.
            const double kept = power > 0.0 ? 1.0 - kNoiseSpread * double(noise[size_t(k)]) / power : 0.0;
            bins[k] *= float(std::max(double(floor_), kept));
        }
        fft_.Inverse();
        std::vector<float>& acc = acc_[c];
        // Undoes the factor kFrame that the forward and inverse transforms bring together.
        const float norm = 1.0f / float(kFrame);
        for (int i = 0; i < kFrame; ++i)
            acc[size_t(i)] += t[i] * norm * window_[size_t(i)];
    }

    std::shared_ptr<const dsp::denoise::DENOISE> print_;
    float floor_;
    bool noiseOnly_;
    int64_t length_;
    OfflineSource source_;
    // Must stay declared before the buffers, which are sized from it: members are initialized in
    // order of declaration.
    size_t channels_;
    dsp::fft::RealFft fft_;
    std::vector<float> window_;
    double windowEnergy_ = 0.0;
    std::vector<std::vector<float>> in_, acc_, read_;
    std::vector<float*> readPointers_;
    ChannelFifo out_;
    int64_t readAt_ = 0;
    int64_t frameStart_ = -kFrame;
    int64_t emitted_ = 0;
    bool failed_ = false;
};

} // namespace

Denoise::Denoise() : AudioFilter(Descriptor()), engine_(&denoise::GetInstance()) {}

Denoise::Denoise(const Denoise& other)
    : AudioFilter(other), engine_(other.engine_), own_(other.own_), copied_(other.copied_)
{
}

Denoise::~Denoise() = default;

denoise::CDenoise* Denoise::GetDenoise() const { return engine_; }

// Null selects the shared instance. An engine passed in is not owned and must outlive its use
// here. The frozen copy is dropped, or Print would go on returning the old print.
void Denoise::SetDenoise(denoise::CDenoise* engine)
{
    engine_ = engine ? engine : &denoise::GetInstance();
    if (engine_ != own_.get())
        own_.reset();
    copied_.reset();
}

bool Denoise::SetProfileSettings(const void* data, size_t size)
{
    // Parsed into a new engine, so failure leaves the current print alone and copies sharing the
    // old own_ keep theirs.
    auto own = std::make_shared<denoise::CDenoise>();
    if (!own->SetProfileSettings(data, size))
        return false;
    own_ = std::move(own);
    engine_ = own_.get();
    copied_.reset();
    return true;
}

boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> Denoise::Clone() const
{
    boost::intrusive_ptr<Denoise> clone(new Denoise(*this));
    // A clone of a clone shares the copy already made.
    if (!clone->copied_)
        clone->copied_ = std::make_shared<const dsp::denoise::DENOISE>(engine_->GetDenoise());
    return clone;
}

bool Denoise::IsOfflineProcess() const { return true; }

const dsp::denoise::DENOISE& Denoise::Print() const { return copied_ ? *copied_ : engine_->GetDenoise(); }

std::unique_ptr<OfflineProcess> Denoise::CreateOfflineProcess(const OfflineFormat& format, OfflineSource source) const
{
    const dsp::denoise::DENOISE& print = Print();
    if (!source || !IsRenderFormat(format.sampleRate, format.channelCount, format.inputLength) || !print.captured ||
        print.sampleRate != format.sampleRate || print.channels != format.channelCount ||
        print.fftSize != kFrame || print.noisePrint.size() != size_t(format.channelCount))
        return nullptr;
    // Filter indexes the print by channel and bin without checks, so its sizes are settled here.
    for (const std::vector<float>& bins : print.noisePrint)
        if (bins.size() != size_t(dsp::denoise::kBins))
            return nullptr;
    const double reduction = std::clamp(Value(0), 0.0, 100.0);
    // 20 dB gives a floor of 0.1; 0 dB gives 1, which leaves the audio unreduced.
    const float floorGain = float(std::pow(10.0, -reduction / 20.0));
    // A live print is copied, as the engine may change it while the process runs.
    auto shared = copied_ ? copied_ : std::make_shared<const dsp::denoise::DENOISE>(print);
    return std::make_unique<DenoiseProcess>(std::move(shared), floorGain, Value(1) >= 0.5, format, std::move(source));
}

} // namespace hvc::components
