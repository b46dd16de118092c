/*
 * Runs the analysis commands typed for a wave document: level statistics, spectrum, click levels,
 * noise captures and the split to mono. RunAnalysisEdit hands the line to RunVerbOf with a table
 * that pairs each verb with a call on Edit. The methods there check their words, start the
 * document's own scan or action, settle, and only then read and print the result or fail with a
 * reason. Since the document can still hold the result of an earlier scan, a signal counted during
 * the run tells whether a new one arrived.
 */
#include "AnalysisEdits.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "Asset/WaveAsset.h"
#include "CommandRunner.h"
#include "Document/DocumentManager.h"
#include "EditSupport.h"
#include "Wave/WaveDocument.h"
#include "Wave/WaveDocumentSignals.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/FrequencyAnalysisOperation.h"
#include "zvaudiodsp/StatData.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"

namespace hvhost {

namespace {

using Statistics = hbe::AnalyzeStatisticsOperation::StatisticResultData;

/// A whole number from `low` to `high`.
bool ParseCode(const std::string& text, int low, int high, int& value)
{
    double number = 0;
    // The range is tested on the double, before the cast, so a number too large for int is refused
    // and never converted. 3.5 fails the floor test. A refusal leaves `value` as it was.
    if (!ParseNumber(text, number) || number != std::floor(number) || number < low || number > high)
        return false;
    value = int(number);
    return true;
}

// Two decimals and the unit: 3.14159 with "dB" gives "3.14 dB". A huge value is cut to the 63
// characters that fit, not written past the buffer.
std::string Figure(double value, const char* unit)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %s", value, unit);
    return text;
}

// Adds no fields to EditLine, so what one verb leaves for a later one lies in the document, not
// here.
class Edit : public EditLine {
public:
    using EditLine::EditLine;

    /// Starts the scan and settles; true when `signal` fired meanwhile, that is when the scan kept
    /// a result (an earlier result stays otherwise, so it cannot tell).
    bool Told(app::WaveDocumentSignal& signal, const std::function<void()>& start)
    {
        int told = 0;
        // Connected before the start, so a signal fired while the scan is being started counts
        // too. Declared after the counter, the connection is cut before the counter goes away.
        const boost::signals2::scoped_connection counting = signal.connect([&told](auto) { ++told; });
        start();
        Settle();
        return told > 0;
    }

    // Both statistics verbs run here and print the same lines; `wholeFile` picks the scan, the
    // signal to wait for and the result to read, which have to belong together.
    bool Stats(const std::vector<std::string>& words, bool wholeFile)
    {
        const std::string& verb = words[0];
        double rmsMs = 50.0;
        // Without a second word the width stays 50 ms. "stats 25" sets 25, while "stats 0", "stats
        // abc" or a third word gets the usage text.
        if (words.size() > 2 || (words.size() == 2 && (!ParseNumber(words[1], rmsMs) || rmsMs <= 0)))
            return Usage(verb + " [RMS_MS] (a width above 0)");
        const bool kept = wholeFile
            ? Told(document_.GetMatchVolumeStatisticsChangedSignal(),
                   [&] { document_.PerformScanForMatchVolume(rmsMs, true, true); })
            : Told(document_.GetAmplitudeStatisticsChangedSignal(),
                   [&] { document_.PerformScanForAnalyzeStatistics(rmsMs, true, true); });
        const Statistics& statistics =
            wholeFile ? document_.GetMatchVolumeStatistics() : document_.GetAmplitudeStatistics();
        // The reference is to the document's own statistics, so without the signal test the
        // figures of an earlier scan would be printed as new.
        if (!kept || statistics.IsEmpty())
            return Fail("the scan gave no statistics");
        for (const auto& [channel, data] : statistics.channelStatistics) {
            out_ << u"Channel " << channel << u":";
            // A channel without valid data gets a line of its own and the loop goes on, so the
            // other channels are still reported.
            if (!data || !data->IsValid()) {
                out_ << u" not measured" << zvcore::endl;
                continue;
            }
            out_ << u" peak " << Figure(data->peakAmplitude, "dB") << u", true peak "
                 << Figure(data->ituTruePeak, "dBTP") << u", RMS min " << Figure(data->minRMSAmplitude, "dB")
                 << u" max " << Figure(data->maxRMSAmplitude, "dB") << u" average "
                 << Figure(data->averageRMSAmplitude, "dB") << u" total " << Figure(data->totalRMSAmplitude, "dB")
                 << u", loudness " << Figure(data->loudness, "LUFS") << u", perceived "
                 << Figure(data->perceivedLoudness, "LUFS") << zvcore::endl;
        }
        out_ << u"Integrated loudness " << Figure(statistics.loudness, "LUFS") << zvcore::endl;
        return true;
    }

    bool Spectrum(const std::vector<std::string>& words)
    {
        int size = hbe::kFFTSize_1024, window = hbe::kWindowType_Hann;
        // The two codes come together or not at all, so "spectrum 5" is refused. ParseCode holds
        // each to the range of its enum, which the casts below rely on.
        if ((words.size() != 1 && words.size() != 3) ||
            (words.size() == 3 && (!ParseCode(words[1], hbe::kFFTSize_32, hbe::kFFTSize_65536, size) ||
                                   !ParseCode(words[2], hbe::kWindowType_Rectangular, hbe::kWindowType_FlatTop,
                                              window))))
            return Usage("spectrum [FFT_SIZE_CODE WINDOW_CODE] (codes 0-11 and 0-7)");
        const bool kept = Told(document_.GetFrequencyAnalysisChangedSignal(), [&] {
            document_.PerformScanForFrequencyAnalysis(hbe::FFTSize(size), hbe::WindowType(window));
        });
        const boost::intrusive_ptr<hbe::FrequencyAnalysisResultData> result = document_.GetFrequencyAnalysisData();
        if (!kept || !result || result->GetChannelIndices().empty())
            return Fail("the scan gave no spectrum");
        out_ << u"Spectrum of " << result->GetFFTSize() << u" points over "
             << static_cast<long long>(result->GetFrameCount()) << u" frames" << zvcore::endl;
        for (const int channel : result->GetChannelIndices()) {
            const std::vector<float>& levels = result->GetChannelLevels(channel);
            // The comparison is strict, so of equal levels the lowest bin wins: -20, -5, -5 gives
            // bin 1. A channel without levels stays at bin 0 and is printed as -300 dB, with no
            // element read.
            int strongest = 0;
            for (int bin = 1; bin < int(levels.size()); ++bin)
                if (levels[size_t(bin)] > levels[size_t(strongest)])
                    strongest = bin;
            out_ << u"Channel " << channel << u": strongest bin " << strongest << u" at "
                 << Figure(result->GetBinFrequency(strongest), "Hz") << u", "
                 << Figure(levels.empty() ? -300.0 : levels[size_t(strongest)], "dB") << zvcore::endl;
        }
        return true;
    }

    // The scan delivers its result through the parameters of the click remover created here, so
    // the levels are read from the filter and not from the document.
    bool ClickScan(const std::vector<std::string>& words)
    {
        if (words.size() != 1)
            return Usage("click-scan");
        const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> remover =
            zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(u"hv.ClickRemover");
        if (!remover)
            return Fail("no click remover");
        // Kept to compare with the levels after the scan; if neither has moved, the scan counts as
        // having set nothing.
        double thresholdBefore = 0, floorBefore = 0;
        remover->GetParameter("ThresholdDb", thresholdBefore);
        remover->GetParameter("FloorDb", floorBefore);
        document_.ClickPopScan(remover, true);
        // Asked before Settle, while a scan that has started is still the current job; without one
        // there is nothing to wait for.
        if (!document_.GetWaveAsset()->GetCurrentProcessingJob(false))
            return Fail("nothing to scan (no channel selected)");
        Settle();
        double threshold = 0, floor = 0;
        if (!remover->GetParameter("ThresholdDb", threshold) || !remover->GetParameter("FloorDb", floor) ||
            (threshold == thresholdBefore && floor == floorBefore))
            return Fail("the scan set no levels");
        out_ << u"Click levels: threshold " << Figure(threshold, "dB") << u", floor " << Figure(floor, "dB")
             << zvcore::endl;
        return true;
    }

    // Both captures print no figures, so the signal alone decides between success and failure. The
    // usage text repeats the verb as typed, which suits either one.
    bool Capture(const std::vector<std::string>& words, bool soundModel)
    {
        if (words.size() != 1)
            return Usage(words[0]);
        const bool captured = soundModel
            ? Told(document_.GetDynamicNoiseRemovalProfileCapturedSignal(),
                   [&] { document_.DoCaptureDynamicNoiseRemovalProfile(); })
            : Told(document_.GetNoiseReductionProfileCapturedSignal(),
                   [&] { document_.DoCaptureNoiseReductionProfile(); });
        const char* what = soundModel ? "sound model" : "noise print";
        if (!captured)
            return Fail(std::string("the ") + what + " was not captured");
        out_ << u"Captured the " << what << zvcore::endl;
        return true;
    }

    // The new documents are found by comparing the manager's list before and after the split, and
    // each is reported with its name, channel count and length.
    bool SplitMono(const std::vector<std::string>& words)
    {
        if (words.size() != 1)
            return Usage("split-mono");
        app::DocumentManager& manager = app::DocumentManager::Get();
        // The addresses are only compared, never followed, and keep no document alive.
        std::set<const void*> before;
        for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it)
            before.insert(it->get());
        document_.SplitToMono();
        Settle();
        int made = 0;
        for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it) {
            const auto* wave = dynamic_cast<const app::WaveDocument*>(it->get());
            // The null test has to come first, as a document of another kind fails the cast.
            // Documents that were open before the split are passed over.
            if (!wave || before.count(it->get()) || !wave->GetWaveAsset())
                continue;
            ++made;
            out_ << u"New document \"" << wave->GetWaveAsset()->GetDisplayName(false) << u"\": "
                 << wave->GetChannelCount() << u" channel, " << static_cast<long long>(wave->GetDuration())
                 << u" samples" << zvcore::endl;
        }
        if (made == 0)
            return Fail("the split made no document");
        return true;
    }
};

// One method serves two verbs where only a flag differs. The methods for "spectrum", "click-scan"
// and "split-mono" spell their verb again in the usage text, so a renamed row needs that text
// changed as well.
const EditVerb<Edit> kVerbs[] = {
    {"stats", [](Edit& edit, const Words& words) { return edit.Stats(words, false); }},
    {"match-stats", [](Edit& edit, const Words& words) { return edit.Stats(words, true); }},
    {"spectrum", [](Edit& edit, const Words& words) { return edit.Spectrum(words); }},
    {"click-scan", [](Edit& edit, const Words& words) { return edit.ClickScan(words); }},
    {"capture-noise", [](Edit& edit, const Words& words) { return edit.Capture(words, false); }},
    {"capture-sound-model", [](Edit& edit, const Words& words) { return edit.Capture(words, true); }},
    {"split-mono", [](Edit& edit, const Words& words) { return edit.SplitMono(words); }},
};

} // namespace

// Every verb of the table runs under the same need for audio, AudioNeed::Frames, and the answer of
// RunVerbOf is passed on unchanged.
std::optional<bool> RunAnalysisEdit(app::WaveDocument& document, const std::string& line,
                                    zvcore::UTF16OutputStream& out)
{
    return RunVerbOf(kVerbs, AudioNeed::Frames, document, line, out);
}

} // namespace hvhost
