#pragma once
// The script class "Resample": a test script resamples the active waveform document's selection
// (the whole file without one, which then takes the new rate) with the DSP library's resampler,
// optionally with an FFT low-pass before it (the rate going down) or after it (going up), and asks
// the chain's latency. Published under --script-all; scripts reach the class's instance as the
// global `Resample` (or as `Test.resample`).
//
// `run` runs on the main thread (its item's access word): it reads and splices the document and
// makes it active again there. The setters and getters run on the scripting thread; `getLatency`
// reads the active document's rate there.

#include "Scripting/DSPTests/private/ResampleRun.h"
#include "zvscripting/ScriptObject.h"

namespace hsc::dom {

class ResampleTestObject : public zvscripting::ScriptObject {
public:
    ResampleTestObject();
    ResampleTestObject(const ResampleTestObject& other);
    ~ResampleTestObject() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

private:
    /// The range resampled and spliced in its place (dsptests::RunResample).
    bool Run();
    /// The latency in samples of the resampler and, when enabled, the filter; 0 without an active
    /// waveform document, for more than eight channels or a target below 1.
    int GetLatency();

    // The setters store the value unchecked and answer true; a run refuses what it cannot use.
    bool SetSampleRate(int rate);
    int GetSampleRate();
    bool SetFilterOrder(int order);
    int GetFilterOrder();
    bool EnablePrePostFilter(bool enable);
    bool IsPrePostFilterEnabled();
    bool SetNoiseFloor(double noiseFloor);
    double GetNoiseFloor();
    bool SetNyquistShift(double shift);
    double GetNyquistShift();
    bool SetPrePostFilterSize(int size);
    int GetPrePostFilterSize();

    dsptests::ResampleSettings settings_;
};

} // namespace hsc::dom
