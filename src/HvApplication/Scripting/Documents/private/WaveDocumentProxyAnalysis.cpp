/*
 * Runs the amplitude and frequency scans of a waveform document and turns their stored results
 * into plain script objects. Scanning and reading are separate: a scan leaves its result with the
 * document, and the getters only convert what is there, so a script scans first and reads
 * afterwards. The amplitude scan can be called from the scripting thread; it starts its job on the
 * UI thread and waits on operationGate_, with statisticsGathered_ telling whether results came.
 * The frequency scan waits through RunAndAwaitJob instead. Both refuse a busy document before they
 * start anything.
 */
#include "Scripting/Documents/WaveDocumentProxy.h"

#include <memory>

#include <boost/bind/bind.hpp>

#include "Asset/WaveAsset.h"
#include "Scripting/Application/UIThreadCalls.h"
#include "Scripting/Documents/private/WaveDocumentJobs.h"
#include "Wave/WaveDocument.h"
#include "Wave/WaveDocumentSignals.h"
#include "hbe/AnalyzeStatisticsOperation.h"
#include "hbe/AudioSourceChannel.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/FrequencyAnalysisOperation.h"
#include "hbe/scripting/ScriptUtility.h"
#include "zvaudiodsp/StatData.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"
#include "zvmediatypes/AudioChannelLabels.h"
#include "zvscripting/ScriptException.h"

namespace hsc::dom {

namespace {

using utility::ConvertInt64ToDouble;

/// The histogram's bins for scripts: half a decibel from -180 dB up to 10 dB.
constexpr double kHistogramLowestDb = -180.0;
// The bin width should divide the range evenly, because the bin count is cut to a whole number. A
// width of 0.3 would give 633 bins, not 633.33, and the histogram would end near 9.9 dB.
constexpr double kHistogramTopDb = 10.0;
constexpr double kHistogramBinDb = 0.5;

// Builds the object for one channel. The loudness is passed apart from the record because it
// belongs to the whole result: each channel's object repeats the same value. The key strings are
// what scripts read, so renaming one breaks them.
zvscripting::AnonObjectPtr StatisticsObject(const dsp::StatData& record, float loudness,
                                            const boost::intrusive_ptr<hbe::AudioSourceChannel>& channel)
{
    zvscripting::AnonObjectPtr object(new zvscripting::AnonObject());
    zvcore::proplist::PropList& fields = object->GetPropList();
    fields.SetValue("minSampleValue", record.minSampleValue);
    fields.SetValue("maxSampleValue", record.maxSampleValue);
    fields.SetValue("peakAmplitude", record.peakAmplitude);
    fields.SetValue("possiblyClippedSamples", record.possiblyClippedSamples);
    fields.SetValue("totalRMS", record.totalRMSAmplitude);
    fields.SetValue("maxRMS", record.maxRMSAmplitude);
    fields.SetValue("minRMS", record.minRMSAmplitude);
    fields.SetValue("avgRMS", record.averageRMSAmplitude);
    fields.SetValue("dcOffset", record.dcOffset);
    fields.SetValue("measuredBitDepth", record.measuredBitDepth);
    fields.SetValue("dynamicRange", record.dynamicRange);
    fields.SetValue("dynamicRangeUsed", record.dynamicRangeUsed);
    fields.SetValue("loudness", record.loudness);
    fields.SetValue("perceivedLoudness", record.perceivedLoudness);
    fields.SetValue("itu1770Peak", record.ituTruePeak);
    // Positions as numbers from the 64-bit file positions: 32 bits would wrap past 2^32 samples.
    fields.SetValue("peakSampleAt", ConvertInt64ToDouble(record.peakAmplitudePosition));
    // A double holds whole numbers exactly up to 2^53, so a position such as 5,000,000,000 arrives
    // unchanged.
    fields.SetValue("minSampleAt", ConvertInt64ToDouble(record.minSampleValuePosition));
    fields.SetValue("maxSampAt", ConvertInt64ToDouble(record.maxSampleValuePosition));
    fields.SetValue("minRmsAt", ConvertInt64ToDouble(record.minRMSAmplitudePosition));
    fields.SetValue("maxRmsAt", ConvertInt64ToDouble(record.maxRMSAmplitudePosition));
    fields.SetValue("itu1770TruePeak", record.ituTruePeak);
    fields.SetValue("itu1770Loudness", loudness);
    std::vector<double> clips;
    clips.reserve(record.possiblyClippedSamplesPositions.size());
    for (const int64_t position : record.possiblyClippedSamplesPositions)
        clips.push_back(ConvertInt64ToDouble(position));
    fields.SetValue("clipsAt", clips);
    std::vector<double> histogram;
    // (10 - -180) / 0.5 gives 380 bins. Each adds two numbers, its centre and its value, so the
    // flat list holds 760: the first pair is for -179.75 dB (from -180 to -179.5), the last for
    // 9.75 dB.
    const int bins = int((kHistogramTopDb - kHistogramLowestDb) / kHistogramBinDb);
    histogram.reserve(size_t(bins) * 2);
    for (int bin = 0; bin < bins; ++bin) {
        const double lower = kHistogramLowestDb + bin * kHistogramBinDb;
        histogram.push_back(lower + kHistogramBinDb / 2);
        histogram.push_back(record.GetHistogramValue(lower, lower + kHistogramBinDb));
    }
    fields.SetValue("histogram", histogram);
    // A record without a channel of the sequence gets no label.
    if (channel) {
        const zvmediatypes::AudioChannelLabel label = channel->GetChannelLabel();
        fields.SetValue("channelID", int32_t(label));
        fields.SetValue("channelLabel", zvmediatypes::AudioChannelLabelAbbreviations(label));
        fields.SetValue("channelTitle", zvmediatypes::AudioChannelLabelDescription(label, false));
    } else {
        // The keys are set here too, so scripts can read them on each object; an ID of -1 marks
        // the missing channel.
        fields.SetValue("channelID", int32_t(-1));
        fields.SetValue("channelLabel", zvcore::UTF16String());
        fields.SetValue("channelTitle", zvcore::UTF16String());
    }
    return object;
}

} // namespace

std::vector<zvscripting::AnonObjectPtr> WaveDocumentProxy::GetAmplitudeStatistics()
{
    const boost::intrusive_ptr<app::WaveDocument> document = GetWaveDocumentSharedPtr(true);
    const hbe::AnalyzeStatisticsOperation::StatisticResultData statistics = document->GetAmplitudeStatistics();
    const boost::intrusive_ptr<app::WaveAsset> asset = document->GetWaveAsset();
    const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = asset ? asset->GetAudioSourceSequence(false) : nullptr;
    std::vector<zvscripting::AnonObjectPtr> objects;
    // Without an asset or a sequence the list is empty, even if statistics are stored.
    if (!sequence)
        return objects;
    int counter = 0;
    for (const auto& [index, record] : statistics.channelStatistics) {
        // Skipped records leave no placeholder, so the list can be shorter than the stored
        // statistics.
        if (!record || !record->IsValid())
            continue;
        // Past the sequence's last channel the pointer is null: with two channels, a counter of 2
        // gives an object without a label.
        const boost::intrusive_ptr<hbe::AudioSourceChannel> channel =
            counter < sequence->GetChannelCount() ? sequence->GetAudioSourceChannel(counter) : nullptr;
        objects.push_back(StatisticsObject(*record, statistics.loudness, channel));
        ++counter;
    }
    return objects;
}

bool WaveDocumentProxy::GatherAmplitudeStatistics(double rmsWindowWidthInMilliseconds,
                                                  bool rmsHasSquareWaveAsReference, bool accountForDC)
{
    // The parked model is read here, so a busy document raises its own type (a main-thread step's
    // error reaches the script by its text only).
    wavejobs::RequireIdle(*this);
    // Flag and gate are reset before the scan can start; done later, this could wipe out the
    // signal of a scan that ended quickly.
    statisticsGathered_ = false;
    operationGate_.Close();
    const boost::intrusive_ptr<WaveDocumentProxy> self(this);
    bool started = false;
    try {
        // The step holds the proxy by reference count and the arguments by value, so it depends on
        // nothing in this call's stack frame.
        started = CallBoolFunctionOnUIThread(
            [self, rmsWindowWidthInMilliseconds, rmsHasSquareWaveAsReference, accountForDC] {
                return self->GatherAmplitudeStatistics_UIThread(rmsWindowWidthInMilliseconds,
                                                                rmsHasSquareWaveAsReference, accountForDC);
            },
            kUIThreadTimeout);
    } catch (...) {
        // No scan will open the gate after a failed start, so it is opened here, and the slot goes
        // with it.
        statisticsConnection_.disconnect();
        operationGate_.Open();
        throw;
    }
    if (started && !statisticsGathered_) {
        // The main thread must not block on the gate: the job's end is delivered through the queue
        // it serves, so it pumps that queue until the gate opens or the limit passes. Other
        // threads can simply block.
        if (zvcore::threads::CurrentThreadIsMainThread())
            zvcore::threads::MainThreadQueue::Get().RunUntil([this] { return operationGate_.IsOpen(); },
                                                             std::chrono::milliseconds(GetOperationWaitLimit()));
        else
            operationGate_.PassThrough(GetOperationWaitLimit());
    }
    statisticsConnection_.disconnect();
    // True only if the statistics signal came: a scan that ended without results, or a wait that
    // ran out, answers false.
    return statisticsGathered_;
}

bool WaveDocumentProxy::GatherAmplitudeStatistics_UIThread(double rmsWindowWidthInMilliseconds,
                                                           bool rmsHasSquareWaveAsReference, bool accountForDC)
{
    // Checked again because the document may have become busy between the caller's check and this
    // step.
    const boost::intrusive_ptr<app::WaveDocument> document = wavejobs::RequireIdle(*this);
    // Bound to a reference: a wait given up on leaves the proxy alive until the slot goes.
    statisticsConnection_ = document->GetAmplitudeStatisticsChangedSignal().connect(
        boost::bind(&WaveDocumentProxy::OnGatherAmplitudeStatisticsFinished, boost::intrusive_ptr<WaveDocumentProxy>(this)));
    // The slot is already connected at this point, so statistics reported while the scan starts
    // are not missed. StartJob needs this argument, but only the job matters here.
    bool posted = false;
    const boost::intrusive_ptr<hbe::AsyncOperation> scan = wavejobs::StartJob(
        *document,
        [&] {
            document->PerformScanForAnalyzeStatistics(rmsWindowWidthInMilliseconds, rmsHasSquareWaveAsReference,
                                                      accountForDC);
        },
        posted);
    if (!scan) {
        statisticsConnection_.disconnect();
        return false;
    }
    // A scan that fails or is cancelled reports no statistics: its end releases the wait all the
    // same (after the document's completion, which reports the ones that came).
    const boost::intrusive_ptr<WaveDocumentProxy> self(this);
    scan->ConnectToProcessingFinishedSignal(
        [self](boost::intrusive_ptr<hbe::AsyncOperation>) { self->operationGate_.Open(); }, 100);
    return true;
}

void WaveDocumentProxy::OnGatherAmplitudeStatisticsFinished()
{
    // The flag is set before the gate opens, because the released caller reads it straight away.
    statisticsGathered_ = true;
    operationGate_.Open();
}

std::vector<zvscripting::AnonObjectPtr> WaveDocumentProxy::GetFrequencyAnalysisData()
{
    const boost::intrusive_ptr<app::WaveDocument> document = GetWaveDocumentSharedPtr(true);
    const boost::intrusive_ptr<hbe::FrequencyAnalysisResultData> result = document->GetFrequencyAnalysisData();
    std::vector<zvscripting::AnonObjectPtr> objects;
    if (!result)
        return objects;
    // Objects follow the order of the channel indices but do not carry the index, so a script
    // knows the channel by position alone.
    for (const int channel : result->GetChannelIndices()) {
        zvscripting::AnonObjectPtr object(new zvscripting::AnonObject());
        object->GetPropList().SetValue("frequencyValues", result->GetChannelLevels(channel));
        objects.push_back(std::move(object));
    }
    return objects;
}

bool WaveDocumentProxy::PerformFrequencyAnalysisScan(int fftSize, int fftWindowType)
{
    const boost::intrusive_ptr<app::WaveDocument> document = wavejobs::RequireIdle(*this);
    // fftSize is a code of the FFTSize enumeration, not a number of samples: 1024 is above 11 and
    // raises. The busy check comes first, so a busy document raises Busy even for bad arguments.
    if (fftSize < hbe::kFFTSize_32 || fftSize > 11 || fftWindowType < 0 || fftWindowType > 7)
        throw zvscripting::ScriptException(zvscripting::kScriptException_Unusable);
    // Awaited, so that the result read next is this scan's.
    return wavejobs::RunAndAwaitJob(*document, [&] {
        document->PerformScanForFrequencyAnalysis(hbe::FFTSize(fftSize), hbe::WindowType(fftWindowType));
    });
}

} // namespace hsc::dom
