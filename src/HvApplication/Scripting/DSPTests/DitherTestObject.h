#pragma once
// The script class "Dither": a test script sets up one dither processor (channels, bit depth,
// PDF, shaping, adaptivity, symmetry, rate, amount), then either measures its output over a
// silent block (`runtest`, then `getResult`: level in dB, significant bits, peak-to-peak span in
// steps of the depth) or dithers the active waveform document's selection (the whole file
// without one) in place (`run`). Published under --script-all; scripts reach the class's instance
// as the global `Dither` (or as `Test.dither`).
//
// `run` runs on the main thread (its item's access word): it reads and splices the document
// there. The other items run on the scripting thread and touch no model.

#include <memory>

#include "zvscripting/ScriptObject.h"

namespace dsp {
class Dither;
}

namespace hsc::dom {

class DitherTestObject : public zvscripting::ScriptObject {
public:
    DitherTestObject();
    ~DitherTestObject() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// The frames `runtest` measures.
    static constexpr int kTestFrames = 16384;
    /// The frames `run` reads, dithers and writes at a time.
    static constexpr int kRunChunk = 10000;

private:
    /// Dithers a silent block of kTestFrames on every channel and measures the first: false, with
    /// the results 0.0, for a channel count outside 1 to the processor's maximum or settings the
    /// processor refuses.
    bool RunTest();
    /// Dithers the range in place. The processor takes the document's channel count and rate
    /// first (they stay, whatever follows); false, the document unchanged, without an active
    /// waveform document, audio in the range, settings the processor takes, or when a write or
    /// the splice fails.
    bool Run();
    /// Result 0, 1 or 2 rounded to three decimals (halves up); 0.0 for another index.
    double GetResult(int which);

    // The setters store the value (except the amount, which only the processor keeps), send it
    // to the processor and answer true; the processor's Initialize judges them together.
    bool SetChannels(int channels);
    int GetChannels();
    bool SetAmount(float amount);
    float GetAmount();
    bool SetBitDepth(int depth);
    int GetBitDepth();
    bool SetSampleRate(int rate);
    int GetSampleRate();
    bool SetPDF(int pdf);
    int GetPDF();
    bool SetSymmetric(int symmetric);
    int GetSymmetric();
    bool SetShaping(int shaping);
    int GetShaping();
    bool SetAdaptive(int adaptive);
    int GetAdaptive();

    std::unique_ptr<dsp::Dither> processor_;
    // What was last sent to the processor.
    int channels_ = 1;
    int bitDepth_ = 8;
    int pdf_ = 1;
    int shaping_ = 0;
    int sampleRate_ = 44100;
    int adaptive_ = 0;
    int symmetric_ = 1;
    // The last runtest's: level in dB, significant bits, peak-to-peak span in steps.
    double results_[3] = {0.0, 0.0, 0.0};
};

/// A result as `getResult` reads it: to three decimals, halves up (0.5 added, then truncated
/// towards zero); a value whose thousandths lie outside the 32-bit range, or no number, reads
/// -2147483.648.
double RoundedDitherResult(double result);

} // namespace hsc::dom
