/*
 * Lets a script measure the active document's range and then read the figures channel by channel.
 * Run passes the three RMS options to AnalyzeStatistics and stores what comes back; the getters
 * only read that stored result, so they describe the last successful run and not the document as
 * it is now. The getters for positions add the stored range start, which turns places within the
 * range into places in the whole file. A changed option has no effect on the figures until the
 * next run.
 */
#include "Scripting/DSPTests/StatsTestObject.h"

#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/DSPTests/private/StatsAnalysis.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::StatsTestObject);

namespace hsc::dom {

StatsTestObject::StatsTestObject() : zvscripting::ScriptObject(GetClassname()) {}

StatsTestObject::~StatsTestObject() = default;

const char* StatsTestObject::GetClassname() { return "Statistic"; }

const char* StatsTestObject::GetDescription() { return "CLASS DESCRIPTION HERE"; }

void StatsTestObject::DefineObject()
{
    using namespace zvscripting;
    using T = StatsTestObject;
    definition::Items<T> items;
    const char* const help = "SHORT DESCRIPTION HERE";
    const unsigned int script = kAccess_ScriptingThread | kItem_Excluded;
    items.AddObjectFlag(kObjectFlag_Excluded);
    // Only the measurement needs the main thread; the getters and setters touch nothing but this
    // object's members.
    items.Method("analyze", &T::Run, kAccess_MainThread | kItem_Excluded, help);
    items.Method("getPeakAmplitude", &T::GetPeakAmplitude, script, help);
    items.Method("getPossiblyClippedSamples", &T::GetPossiblyClippedSamples, script, help);
    items.Method("getMaximumSampleValue", &T::GetMaximumSampleValue, script, help);
    items.Method("getMinimumSampleValue", &T::GetMinimumSampleValue, script, help);
    items.Method("getTotalRMSAmplitude", &T::GetTotalRMSAmplitude, script, help);
    items.Method("getMaximumRMSAmplitude", &T::GetMaximumRMSAmplitude, script, help);
    items.Method("getMinimumRMSAmplitude", &T::GetMinimumRMSAmplitude, script, help);
    items.Method("getAverageRMSAmplitude", &T::GetAverageRMSAmplitude, script, help);
    items.Method("getDCOffset", &T::GetDCOffset, script, help);
    items.Method("getMeasuredBitDepth", &T::GetMeasuredBitDepth, script, help);
    items.Method("getPeakAmplitudeIndices", &T::GetPeakAmplitudeIndices, script, help);
    items.Method("getMaximumSampleValueIndices", &T::GetMaximumSampleValueIndices, script, help);
    items.Method("getMinimumSampleValueIndices", &T::GetMinimumSampleValueIndices, script, help);
    items.Method("getPossiblyClippedSamplesIndices", &T::GetPossiblyClippedSamplesIndices, script, help,
                 ParameterType<int>("channel"));
    items.Method("getMinimumRMSAmplitudeIndices", &T::GetMinimumRMSAmplitudeIndices, script, help);
    items.Method("getMaximumRMSAmplitudeIndices", &T::GetMaximumRMSAmplitudeIndices, script, help);
    items.Method("setRMSHasSquareWaveAsReference", &T::SetRMSHasSquareWaveAsReference, script, help,
                 ParameterType<bool>("rmsHasSquareWaveAsReference"));
    items.Method("setRMSAccountForDC", &T::SetRMSAccountForDC, script, help, ParameterType<bool>("account"));
    items.Method("setRMSWindowWidth", &T::SetRMSWindowWidth, script, help, ParameterType<float>("width"));
}

bool StatsTestObject::Run()
{
    dsptests::StatsOptions options;
    options.squareWaveReference = mRMSHasSquareWaveAsReference;
    options.rmsWindowWidth = mRMSWindowWidth;
    options.accountForDC = mRMSAccountForDC;
    std::optional<dsptests::StatsResults> results = dsptests::AnalyzeStatistics(options);
    // Returns before a member is changed, so after a failed run the getters still give the
    // previous run's figures.
    if (!results)
        return false;
    // Stored together with the channel data, since the positions in it make sense only with the
    // start of the same range.
    mRangeStart = results->rangeStart;
    mChannelResults = std::move(results->channels);
    // Counted from the member, because the vector in results has been moved from by now.
    // GetPossiblyClippedSamplesIndices relies on this count matching the vector.
    mNumChannels = int(mChannelResults.size());
    return true;
}

// Applies field to each channel's data and converts the result to V, giving one value per channel
// in channel order. The list is empty as long as no run has succeeded. The body is in this source
// file, so only code here can instantiate it for new types.
template <class V, class F>
std::vector<V> StatsTestObject::EachChannel(F field) const
{
    std::vector<V> values;
    values.reserve(mChannelResults.size());
    for (const dsp::StatData& data : mChannelResults)
        values.push_back(V(field(data)));
    return values;
}

std::vector<float> StatsTestObject::GetPeakAmplitude()
{
    return EachChannel<float>([](const dsp::StatData& d) { return d.peakAmplitude; });
}

// Gives the counts alone; the positions are fetched one channel at a time through
// GetPossiblyClippedSamplesIndices.
std::vector<int> StatsTestObject::GetPossiblyClippedSamples()
{
    return EachChannel<int>([](const dsp::StatData& d) { return d.possiblyClippedSamples; });
}

std::vector<float> StatsTestObject::GetMaximumSampleValue()
{
    return EachChannel<float>([](const dsp::StatData& d) { return d.maxSampleValue; });
}

std::vector<float> StatsTestObject::GetMinimumSampleValue()
{
    return EachChannel<float>([](const dsp::StatData& d) { return d.minSampleValue; });
}

// With DC accounted for, this and the other figures come from the second pass, made after each
// engine was given its own channel's offset.
std::vector<float> StatsTestObject::GetTotalRMSAmplitude()
{
    return EachChannel<float>([](const dsp::StatData& d) { return d.totalRMSAmplitude; });
}

std::vector<float> StatsTestObject::GetMaximumRMSAmplitude()
{
    return EachChannel<float>([](const dsp::StatData& d) { return d.maxRMSAmplitude; });
}

std::vector<float> StatsTestObject::GetMinimumRMSAmplitude()
{
    return EachChannel<float>([](const dsp::StatData& d) { return d.minRMSAmplitude; });
}

std::vector<float> StatsTestObject::GetAverageRMSAmplitude()
{
    return EachChannel<float>([](const dsp::StatData& d) { return d.averageRMSAmplitude; });
}

// One offset per channel, the same field that AnalyzeStatistics feeds back to the engines between
// its two passes.
std::vector<float> StatsTestObject::GetDCOffset()
{
    return EachChannel<float>([](const dsp::StatData& d) { return d.dcOffset; });
}

std::vector<int> StatsTestObject::GetMeasuredBitDepth()
{
    return EachChannel<int>([](const dsp::StatData& d) { return d.measuredBitDepth; });
}

// In a range starting at frame 48000, a peak at position 120 is returned as 48120. The sum becomes
// a double, which holds whole numbers exactly up to 2^53.
std::vector<double> StatsTestObject::GetPeakAmplitudeIndices()
{
    return EachChannel<double>([this](const dsp::StatData& d) { return mRangeStart + d.peakAmplitudePosition; });
}

std::vector<double> StatsTestObject::GetMaximumSampleValueIndices()
{
    return EachChannel<double>([this](const dsp::StatData& d) { return mRangeStart + d.maxSampleValuePosition; });
}

std::vector<double> StatsTestObject::GetMinimumSampleValueIndices()
{
    return EachChannel<double>([this](const dsp::StatData& d) { return mRangeStart + d.minSampleValuePosition; });
}

// Takes a channel because the lists differ in length, so they do not fit the one-value-per-channel
// form of the other getters. With two channels, 0 and 1 are valid; -1 and 2 give an empty list,
// the same answer as for a channel without such samples.
std::vector<double> StatsTestObject::GetPossiblyClippedSamplesIndices(int channel)
{
    std::vector<double> positions;
    if (channel < 0 || channel >= mNumChannels)
        return positions;
    for (const int64_t position : mChannelResults[size_t(channel)].possiblyClippedSamplesPositions)
        positions.push_back(double(mRangeStart + position));
    return positions;
}

// Counted from the start of the file like the other positions, with one entry per channel.
std::vector<double> StatsTestObject::GetMinimumRMSAmplitudeIndices()
{
    return EachChannel<double>([this](const dsp::StatData& d) { return mRangeStart + d.minRMSAmplitudePosition; });
}

std::vector<double> StatsTestObject::GetMaximumRMSAmplitudeIndices()
{
    return EachChannel<double>([this](const dsp::StatData& d) { return mRangeStart + d.maxRMSAmplitudePosition; });
}

// Read when Run starts; figures already stored are not converted to the new reference.
bool StatsTestObject::SetRMSHasSquareWaveAsReference(bool rmsHasSquareWaveAsReference)
{
    mRMSHasSquareWaveAsReference = rmsHasSquareWaveAsReference;
    return true;
}

// When on, the next Run reads the whole range twice, so it takes about twice as long.
bool StatsTestObject::SetRMSAccountForDC(bool account)
{
    mRMSAccountForDC = account;
    return true;
}

// In milliseconds. The value is stored as given and true is returned even for a width the engine
// refuses; the engine then keeps its own, so Run can still succeed with a different window.
bool StatsTestObject::SetRMSWindowWidth(float width)
{
    mRMSWindowWidth = width;
    return true;
}

} // namespace hsc::dom
