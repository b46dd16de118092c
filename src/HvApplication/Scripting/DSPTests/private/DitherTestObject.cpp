/*
 * Drives one dither processor for test scripts in two ways: runtest feeds it silence and measures
 * the noise in the first output channel, while run sends the active document's range through it
 * and overwrites the audio there. The setters pass their value straight to the processor, so the
 * next run of either kind works with it. Both runs share that processor: each sets the channel
 * count, initializes it, processes, and has it deinitialized on the way out. The figures of
 * runtest stay in results_ until the next runtest, and getResult rounds them on reading.
 */
#include "Scripting/DSPTests/DitherTestObject.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/DSPTests/private/TestWriteBack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/scripting/ShapingTestObject.h"
#include "zvaudiodsp/Dither.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::DitherTestObject);

namespace hsc::dom {

namespace {

/// Frees the processor's working state when a run ends, on every path.
struct Initialized {
    // Held by reference, so the processor must outlive the guard. The runs make the guard only
    // once Initialize has succeeded.
    dsp::Dither& processor;
    ~Initialized() { processor.Deinitialize(); }
};

/// One buffer per channel of `frames` floats, and the pointers to them.
struct ChannelBuffers {
    ChannelBuffers(int channels, int frames, float value)
        : storage(size_t(channels), std::vector<float>(size_t(frames), value))
    {
        // Taken once storage has its final size. Resizing a channel later, or copying the struct,
        // would leave pointers that do not belong to the storage beside them.
        for (auto& channel : storage)
            pointers.push_back(channel.data());
    }
    std::vector<std::vector<float>> storage;
    std::vector<float*> pointers;
};

/// The significant bits of a sample on the grid of 2^-31: 32 less the trailing zero bits of its
/// low 32 bits at that scale; 1 for a sample that is not 0 with none there (a sample too large
/// to scale, or not a number, reads as none there).
int SignificantBits(float sample)
{
    // The two factors make 2^31, and a power of two scales a float exactly in a double. 0.5
    // becomes 2^30, whose 30 trailing zeros give 2 bits; 2^-15 becomes 2^16 and gives 16.
    const double scaled = double(sample) * 65536.0 * 32768.0;
    // The limit lies just below 2^63, which keeps the conversion to int64_t defined; a NaN fails
    // the comparison as well. A negative value wraps to two's complement, which has the same
    // trailing zeros as its positive twin.
    const uint32_t low = std::fabs(scaled) < 9.2e18 ? uint32_t(uint64_t(int64_t(scaled))) : 0u;
    if (low != 0)
        return 32 - std::countr_zero(low);
    // 2.0 ends here, since 2^32 has no low bits set, and so does a sample smaller than 2^-31,
    // which the conversion cuts to 0.
    return sample != 0.0f || std::isnan(sample) ? 1 : 0;
}

} // namespace

DitherTestObject::DitherTestObject()
    : zvscripting::ScriptObject(GetClassname()), processor_(std::make_unique<dsp::Dither>())
{
    processor_->SetNumChannels(channels_);
    processor_->SetDitherToBits(bitDepth_);
    processor_->SetDitheringType(dsp::DitherPDF(pdf_), dsp::DitherShaping(shaping_), dsp::DitherAdaptive(adaptive_));
    processor_->SetStrength(6.0);
    // What the getters answer is what the processor has: shaping needs the rate.
    processor_->SetSampleRate(float(sampleRate_));
    processor_->SetSymmetric(symmetric_);
}

DitherTestObject::~DitherTestObject() { processor_->Deinitialize(); }

const char* DitherTestObject::GetClassname() { return "Dither"; }

const char* DitherTestObject::GetDescription() { return "CLASS DESCRIPTION HERE"; }

void DitherTestObject::DefineObject()
{
    using namespace zvscripting;
    using T = DitherTestObject;
    definition::Items<T> items;
    const char* const help = "SHORT DESCRIPTION HERE";
    const unsigned int script = kAccess_ScriptingThread | kItem_Excluded;
    items.AddObjectFlag(kObjectFlag_Excluded);
    items.Method("runtest", &T::RunTest, script, help);
    // The one item here on the main thread, because it changes the document; runtest touches only
    // this object and its own buffers.
    items.Method("run", &T::Run, kAccess_MainThread | kItem_Excluded, help);
    items.Method("getResult", &T::GetResult, script, help, ParameterType<int>("which"));
    items.Method("setChannels", &T::SetChannels, script, help, ParameterType<int>("channels"));
    items.Method("getChannels", &T::GetChannels, script, help);
    items.Method("setAmount", &T::SetAmount, script, help, ParameterType<float>("amount"));
    items.Method("getAmount", &T::GetAmount, script, help);
    items.Method("setBitDepth", &T::SetBitDepth, script, help, ParameterType<int>("depth"));
    items.Method("getBitDepth", &T::GetBitDepth, script, help);
    items.Method("setSampleRate", &T::SetSampleRate, script, help, ParameterType<int>("rate"));
    items.Method("getSampleRate", &T::GetSampleRate, script, help);
    items.Method("setPDF", &T::SetPDF, script, help, ParameterType<int>("pdf"));
    items.Method("getPDF", &T::GetPDF, script, help);
    items.Method("setSymmetric", &T::SetSymmetric, script, help, ParameterType<int>("sym"));
    items.Method("getSymmetric", &T::GetSymmetric, script, help);
    items.Method("setShaping", &T::SetShaping, script, help, ParameterType<int>("shaping"));
    items.Method("getShaping", &T::GetShaping, script, help);
    items.Method("setAdaptive", &T::SetAdaptive, script, help, ParameterType<int>("adaptive"));
    items.Method("getAdaptive", &T::GetAdaptive, script, help);
    items.SubObject("shaping", ShapingTestObject::GetClassname(), false, kItem_Excluded, help, nullptr);
}

bool DitherTestObject::RunTest()
{
    // Cleared before the checks, so after a refused runtest getResult answers 0.0 and not the
    // figures of an earlier one.
    std::fill(std::begin(results_), std::end(results_), 0.0);
    // Without a first channel there is nothing to measure.
    if (channels_ < 1 || channels_ > processor_->GetMaxChannels())
        return false;
    // Set again although SetChannels did so: a run over a document leaves the processor at the
    // document's channel count, and channels_ does not follow it.
    processor_->SetNumChannels(channels_);
    // Silence goes in, so what comes out is what the processor adds by itself.
    const ChannelBuffers input(channels_, kTestFrames, 0.0f);
    ChannelBuffers output(channels_, kTestFrames, 0.0f);
    if (!processor_->Initialize())
        return false;
    const Initialized initialized{*processor_};
    processor_->Process(input.pointers.data(), output.pointers.data(), kTestFrames);

    // Both extremes start at 0, so the span measured below includes zero even if the samples all
    // lie on one side of it.
    float lowest = 0.0f, highest = 0.0f, squares = 0.0f;
    int bits = 0;
    for (const float sample : output.storage[0]) {
        lowest = std::min(lowest, sample);
        highest = std::max(highest, sample);
        squares += sample * sample;
        // The channel's figure is that of its finest sample: one sample needing 16 bits makes it
        // 16, however coarse the others are.
        bits = std::max(bits, SignificantBits(sample));
    }
    // The factor is 1/16384, which turns the sum of squares into a mean over 16384 samples. An
    // output of pure silence gives minus infinity here, which RoundedDitherResult has to cope
    // with.
    results_[0] = double(20.0f * std::log10(std::sqrt(squares * 6.103515625e-05f)));
    results_[1] = double(bits);
    // The peak-to-peak span in steps of the target depth, a step being 2 / 2^bits for a full scale
    // of -1 to 1. At 16 bits a span of 2/32768 gives 2/32768 * 0.5 * 65536 = 2 steps.
    results_[2] = double(highest - lowest) * 0.5 * std::ldexp(1.0, bitDepth_);
    return true;
}

bool DitherTestObject::Run()
{
    const std::optional<dsptests::WriteBackTarget> target = dsptests::FindTarget();
    if (!target)
        return false;
    processor_->SetNumChannels(target->channels);
    // The document's rate replaces the one the script set and stays after the run, so
    // getSampleRate and a later runtest see it. The script's channel count is kept.
    sampleRate_ = target->sampleRate;
    processor_->SetSampleRate(float(sampleRate_));
    if (target->channels > processor_->GetMaxChannels() || !processor_->Initialize())
        return false;
    const Initialized initialized{*processor_};
    // A range shorter than kRunChunk gets buffers of its own length, which also keeps the chunk
    // within an int.
    const int chunk = int(std::min<int64_t>(kRunChunk, target->length));
    ChannelBuffers input(target->channels, chunk, 0.0f);
    ChannelBuffers output(target->channels, chunk, 0.0f);
    dsptests::WriteBackSettings settings;
    settings.chunk = chunk;
    settings.writeBeforePeaks = true;
    settings.insertion = dsptests::Insertion::kOverwrite;
    return dsptests::WriteBack(
        *target, settings,
        [&](int64_t position, int64_t count, std::vector<float*>& buffers) {
            // The position counts from the start of the document, not of the range, so it goes to
            // the sequence as it is.
            if (!target->sequence->GetAudioData(position, count, target->channels, input.pointers.data(), false))
                return false;
            processor_->Process(input.pointers.data(), output.pointers.data(), int(count));
            // Hands over pointers, not samples: output has to live until WriteBack returns, and
            // the next call overwrites what they point to.
            buffers = output.pointers;
            return true;
        },
        target->length);
}

double RoundedDitherResult(double result)
{
    const double scaled = result * 1000.0 + 0.5;
    // The bounds are tested before the cast because converting a double outside int32_t is
    // undefined. 1.2346 becomes 1235.1, then 1235, and reads 1.235; minus infinity, NaN and
    // anything too large read -2147483.648.
    const int32_t rounded = scaled > -2147483649.0 && scaled < 2147483648.0 ? int32_t(scaled) : INT32_MIN;
    return double(rounded) / 1000.0;
}

double DitherTestObject::GetResult(int which)
{
    // 0 is the RMS level in dB, 1 the significant bits, 2 the span in steps; any other index
    // answers 0.0.
    return which >= 0 && which <= 2 ? RoundedDitherResult(results_[which]) : 0.0;
}

bool DitherTestObject::SetChannels(int channels)
{
    // Stored unchecked: RunTest refuses a count below 1 or above the processor's maximum.
    channels_ = channels;
    processor_->SetNumChannels(channels);
    return true;
}

int DitherTestObject::GetChannels() { return channels_; }

bool DitherTestObject::SetAmount(float amount)
{
    processor_->SetDitherAmount(double(amount));
    return true;
}

// No copy is kept in this object, so a script reads back what the processor holds, narrowed to
// float.
float DitherTestObject::GetAmount() { return float(processor_->GetDitherAmount()); }

bool DitherTestObject::SetBitDepth(int depth)
{
    bitDepth_ = depth;
    processor_->SetDitherToBits(depth);
    return true;
}

int DitherTestObject::GetBitDepth() { return bitDepth_; }

bool DitherTestObject::SetSampleRate(int rate)
{
    sampleRate_ = rate;
    processor_->SetSampleRate(float(rate));
    return true;
}

int DitherTestObject::GetSampleRate() { return sampleRate_; }

bool DitherTestObject::SetPDF(int pdf)
{
    pdf_ = pdf;
    // The processor takes the three choices in one call. -1 goes in for the two this setter does
    // not own, and their members stay as they are; SetShaping and SetAdaptive work the same way.
    processor_->SetDitheringType(dsp::DitherPDF(pdf), dsp::DitherShaping(-1), dsp::DitherAdaptive(-1));
    return true;
}

int DitherTestObject::GetPDF() { return pdf_; }

bool DitherTestObject::SetSymmetric(int symmetric)
{
    symmetric_ = symmetric;
    processor_->SetSymmetric(symmetric);
    return true;
}

int DitherTestObject::GetSymmetric() { return symmetric_; }

bool DitherTestObject::SetShaping(int shaping)
{
    shaping_ = shaping;
    processor_->SetDitheringType(dsp::DitherPDF(-1), dsp::DitherShaping(shaping), dsp::DitherAdaptive(-1));
    return true;
}

int DitherTestObject::GetShaping() { return shaping_; }

bool DitherTestObject::SetAdaptive(int adaptive)
{
    adaptive_ = adaptive;
    processor_->SetDitheringType(dsp::DitherPDF(-1), dsp::DitherShaping(-1), dsp::DitherAdaptive(adaptive));
    return true;
}

int DitherTestObject::GetAdaptive() { return adaptive_; }

} // namespace hsc::dom
