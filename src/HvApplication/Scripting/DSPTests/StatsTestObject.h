#pragma once
// The script class "Statistic": a test script sets three options (the RMS window width in
// milliseconds, a square wave as the RMS reference, RMS figures with the DC offset taken out),
// calls `analyze` over the active waveform document's selection (the whole file without one) and
// reads the results channel by channel: levels, extremes, clipped samples and where they lie, DC,
// RMS figures, measured bit depth. It never changes the document. Published under --script-all;
// scripts reach it as `Test.stats` (or the class global `Statistic`).
//
// `analyze` runs on the main thread (its item's access word) and only reads; the setters and the
// getters run on the scripting thread.

#include <cstdint>
#include <vector>

#include "zvaudiodsp/StatData.h"
#include "zvscripting/ScriptObject.h"

namespace hsc::dom {

class StatsTestObject : public zvscripting::ScriptObject {
public:
    StatsTestObject();
    ~StatsTestObject() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

private:
    /// Measures the range; false without an active waveform document, its sequence or audio in
    /// the range, the previous results (and their range start) then kept.
    bool Run();

    // One entry per channel of the last analysis. Levels in dB (doubles narrowed to float),
    // sample values linear, DC in percent.
    std::vector<float> GetPeakAmplitude();
    std::vector<int> GetPossiblyClippedSamples();
    std::vector<float> GetMaximumSampleValue();
    std::vector<float> GetMinimumSampleValue();
    std::vector<float> GetTotalRMSAmplitude();
    std::vector<float> GetMaximumRMSAmplitude();
    std::vector<float> GetMinimumRMSAmplitude();
    std::vector<float> GetAverageRMSAmplitude();
    std::vector<float> GetDCOffset();
    std::vector<int> GetMeasuredBitDepth();
    // Positions in the document's audio (the range's start added), whole: script numbers hold
    // them exactly below 2^53.
    std::vector<double> GetPeakAmplitudeIndices();
    std::vector<double> GetMaximumSampleValueIndices();
    std::vector<double> GetMinimumSampleValueIndices();
    /// The first dsp::kMaxClippedPositions of the channel's; empty for a channel it does not have.
    std::vector<double> GetPossiblyClippedSamplesIndices(int channel);
    std::vector<double> GetMinimumRMSAmplitudeIndices();
    std::vector<double> GetMaximumRMSAmplitudeIndices();

    // Each stores its value unchecked and answers true; the next analysis uses it.
    bool SetRMSHasSquareWaveAsReference(bool rmsHasSquareWaveAsReference);
    bool SetRMSAccountForDC(bool account);
    bool SetRMSWindowWidth(float width);

    template <class V, class F>
    std::vector<V> EachChannel(F field) const;

    bool mRMSHasSquareWaveAsReference = false;
    float mRMSWindowWidth = 10.0f;
    bool mRMSAccountForDC = false;
    int64_t mRangeStart = 0;
    /// The last analysis's, one per channel (mNumChannels of them).
    std::vector<dsp::StatData> mChannelResults;
    int mNumChannels = 0;
};

} // namespace hsc::dom
