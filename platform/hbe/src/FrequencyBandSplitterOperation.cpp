/*
 * Splits a range of audio channels into frequency bands, each kept in temporary files and handed
 * out as a selection. The constructor reads the band count and crossovers from the effect's
 * parameters, and CaptureInput takes the audio before Render works on it. Render makes a
 * zero-phase low pass for each channel and crossover in a first pass, then combines input and low
 * passes into bands in a second. Workers share one stop flag and one error text, and the bands
 * become visible only when all are complete.
 */
#include "hbe/FrequencyBandSplitterOperation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>

#include "hbe/AudioSourceChannel.h"
#include "hbe/AudioSourceSequence.h"
#include "render/ComputePool.h"
#include "render/SequenceRenderData.h"
#include "zvaudiodsp/BandSplitter.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace hbe {

namespace {

constexpr int64_t kChunk = 65536;

std::u16string Hz(double hz)
{
    // std::to_string writes six decimals, so 22050 starts as "22050.000000", is cut to "22050."
    // and then loses the point. A fraction such as 100.5 keeps its digits.
    std::string text = std::to_string(hz);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return zvcore::UTF8to16(text) + u" Hz";
}

zvcore::UTF16String SplitErrorText(dsp::BandSplitError error, int rate)
{
    switch (error) {
    case dsp::BandSplitError::BandCount:
        return u"The band splitter makes 2 to 8 bands.";
    case dsp::BandSplitError::CrossoverCount:
        return u"The band splitter needs one crossover fewer than bands.";
    case dsp::BandSplitError::CrossoverRange:
        return u"Every crossover must lie above 0 Hz and below half the sample rate (" + Hz(0.5 * rate) + u").";
    case dsp::BandSplitError::CrossoverOrder:
        return u"The crossovers must rise from band to band.";
    case dsp::BandSplitError::None:
        break;
    }
    return {};
}

// Progress over every chunk of every pass of every channel.
class ChunkProgress {
public:
    ChunkProgress(std::function<void(float)> report, double total) : report_(std::move(report)), total_(total) {}
    void Add(int64_t samples)
    {
        std::lock_guard lock(mutex_);
        done_ += double(samples);
        // The cap keeps rounding in the sum from showing more than 100.
        const float p = float(std::min(100.0, 100.0 * done_ / total_));
        if (p > reported_) {
            reported_ = p;
            // Called with the mutex still held, so that reports from different workers arrive in
            // rising order. The callback must therefore not call Add.
            report_(p);
        }
    }

private:
    std::mutex mutex_;
    std::function<void(float)> report_;
    double total_;
    double done_ = 0.0;
    float reported_ = 0.0f;
};

// The refs of a one-channel temporary file.
detail::ChannelSnapshot SnapshotOf(const detail::FileSink& file, int64_t frames)
{
    // The file has one channel, so only the first entry matters; no entry gives a snapshot without
    // blocks.
    std::vector<AudioBlockReferences> blocks = file.Blocks(frames);
    return detail::ChannelSnapshot(blocks.empty() ? AudioBlockReferences{} : std::move(blocks[0]));
}

} // namespace

FrequencyBandSplitterOperation::FrequencyBandSplitterOperation(
    const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& effect, const zvcore::UTF16String& progressDescription,
    const zvcore::UTF16String& generalDescription, const boost::intrusive_ptr<AudioSourceSequence>& sequence,
    const AudioSourceChannelGroup& channels, int64_t start, int64_t length, bool /*spectral*/)
    : AsyncSequenceRenderOperation(progressDescription, generalDescription, channels, start, length)
{
    double count = 0.0;
    if (!effect || !effect->GetParameter("BandCount", count)) {
        Data().refusal = u"There is no band splitter whose bands could be made.";
    } else {
        bandCount_ = int(std::lround(count));
        // Four bands read Crossover1 to Crossover3. The second bound keeps an absurd count from
        // causing a long run of lookups; the count itself is judged in Render.
        for (int i = 1; i < bandCount_ && i < dsp::kMaxBandCount; ++i) {
            double hz = 0.0;
            if (!effect->GetParameter("Crossover" + std::to_string(i), hz)) {
                Data().refusal = u"The band splitter gives no crossover for band " + zvcore::UTF8to16(std::to_string(i + 1)) + u".";
                break;
            }
            crossovers_.push_back(hz);
        }
    }
    if (sequence)
        SetAudioSourceSequence(sequence);
}

FrequencyBandSplitterOperation::~FrequencyBandSplitterOperation() = default;

std::vector<zvcore::UTF16String> FrequencyBandSplitterOperation::GetBandNames() const
{
    // Names depend on the count alone, so they can be asked for before Render has run.
    if (bandCount_ < dsp::kMinBandCount || bandCount_ > dsp::kMaxBandCount)
        return {};
    if (bandCount_ == 2)
        return {u"Low", u"High"};
    if (bandCount_ == 3)
        return {u"Low", u"Mid", u"High"};
    std::vector<zvcore::UTF16String> names;
    for (int i = 1; i <= bandCount_; ++i)
        names.push_back(u"Band " + zvcore::UTF8to16(std::to_string(i)));
    return names;
}

AudioSelection FrequencyBandSplitterOperation::GetBandData(int band) const
{
    std::lock_guard lock(Data().mutex);
    // Also the case before Render has published its bands: the list is still empty and every index
    // gets an empty selection.
    if (band < 0 || size_t(band) >= bands_.size())
        return {};
    return bands_[size_t(band)];
}

void FrequencyBandSplitterOperation::CaptureInput(const AudioSourceSequence& sequence)
{
    // The last argument is the end of the range, not its length. Render then reads the captured
    // input from position 0.
    detail::CaptureGroup(Data(), sequence, GetStart(), GetStart() + GetLength());
}

void FrequencyBandSplitterOperation::Render()
{
    RenderData& d = Data();
    const int rate = d.format.GetSampleRate();
    // Checked before any file is made, since the job numbering and the band count below are both
    // derived from the number of crossovers.
    const dsp::BandSplitError check = dsp::CheckBandSplit(bandCount_, crossovers_, rate);
    if (check != dsp::BandSplitError::None)
        detail::FailRender(SplitErrorText(check, rate));
    const std::vector<int> keys = detail::GroupKeys(d.group);
    const size_t channels = keys.size();
    const size_t crossovers = crossovers_.size();
    const size_t bandCount = crossovers + 1;
    const int64_t length = GetLength();
    if (length <= 0 || channels == 0)
        detail::FailRender(u"There is nothing to split: the range or the channels are empty.");

    std::atomic<bool> stop{false};
    std::mutex errorMutex;
    zvcore::UTF16String error;
    // The first failure wins. An empty reason is replaced by a general text because a non-empty
    // `error` is what later tells a failure from a cancel.
    auto fail = [&](const zvcore::UTF16String& why) {
        std::lock_guard lock(errorMutex);
        if (error.empty())
            error = why.empty() ? u"The bands could not be written to their temporary files." : why;
        stop = true;
    };
    // Turns a cancel request into the shared flag, which is never cleared, so all workers stop at
    // their next chunk.
    auto stopped = [&] {
        if (IsCancelRequested())
            stop = true;
        return stop.load();
    };
    ChunkProgress progress([this](float p) { SetProgress(p); },
                           double(length) * double(channels) * double(2 * crossovers + 1));
    const zvmediatypes::AudioChannelLayout mono{zvmediatypes::kAudioChannel_Unknown};

    // Pass 1, per channel and crossover: the low pass run forward into one file, then backward
    // over that into another, which so holds the zero-phase low pass back to front.
    std::vector<detail::ChannelSnapshot> reversed(channels * crossovers);
    dsp::RunPieces(detail::ComputeParallelFor(), channels * crossovers, [&](size_t job) {
        // Jobs are numbered channel by channel: with 3 crossovers, job 7 is channel 2, crossover
        // 1. Pass 2 finds the slot again as c * crossovers + k.
        const size_t c = job / crossovers, k = job % crossovers;
        // One filter object serves the whole job, so its chunks must go through Forward from front
        // to back and then through Backward from back to front.
        dsp::ZeroPhaseLowPass filter(crossovers_[k], rate);
        std::vector<float> in(size_t(std::min(kChunk, length))), out(in.size());
        detail::FileSink forward(rate, mono);
        for (int64_t at = 0; at < length && !stopped(); at += kChunk) {
            const int64_t n = std::min(kChunk, length - at);
            d.input[keys[c]].Read(at, n, in.data());
            filter.Forward(in.data(), n, out.data());
            const float* plane = out.data();
            if (!forward.Write(at, n, &plane))
                return fail(forward.ErrorText());
            progress.Add(n);
        }
        if (stopped())
            return;
        const detail::ChannelSnapshot forwardRun = SnapshotOf(forward, length);
        detail::FileSink backward(rate, mono);
        for (int64_t end = length, written = 0; end > 0 && !stopped();) {
            // Chunks are taken from the end: for 100000 samples, first 34464 to 99999, then 0 to
            // 34463.
            const int64_t n = std::min(kChunk, end);
            forwardRun.Read(end - n, n, in.data());
            filter.Backward(in.data(), n, out.data());
            // Turning each chunk round lets the file be written at rising positions while time
            // runs backward.
            std::reverse(out.data(), out.data() + n);
            const float* plane = out.data();
            if (!backward.Write(written, n, &plane))
                return fail(backward.ErrorText());
            written += n;
            end -= n;
            progress.Add(n);
        }
        // A stopped job leaves its slot empty; the check before pass 2 keeps such slots from being
        // read.
        if (!stopped())
            reversed[job] = SnapshotOf(backward, length);
    });

    // Pass 2, per channel: the bands from the input and its low passes, front to back.
    std::vector<std::vector<AudioBlockReferences>> bands(bandCount, std::vector<AudioBlockReferences>(channels));
    if (!stopped())
        dsp::RunPieces(detail::ComputeParallelFor(), channels, [&](size_t c) {
            const size_t n0 = size_t(std::min(kChunk, length));
            std::vector<float> in(n0);
            std::vector<std::vector<float>> low(crossovers, std::vector<float>(n0)), band(bandCount, std::vector<float>(n0));
            std::vector<const float*> lowPlanes;
            std::vector<float*> bandPlanes;
            for (auto& v : low)
                lowPlanes.push_back(v.data());
            for (auto& v : band)
                bandPlanes.push_back(v.data());
            std::vector<std::unique_ptr<detail::FileSink>> files;
            for (size_t b = 0; b < bandCount; ++b)
                files.push_back(std::make_unique<detail::FileSink>(rate, mono));
            for (int64_t at = 0; at < length && !stopped(); at += kChunk) {
                const int64_t n = std::min(kChunk, length - at);
                d.input[keys[c]].Read(at, n, in.data());
                for (size_t k = 0; k < crossovers; ++k) {
                    // Mirrors the position: for 100000 samples, the first 65536 in time are the
                    // last 65536 of the reversed file, from 34464 on. The reversal after it puts
                    // them in time order, in step with `in`.
                    reversed[c * crossovers + k].Read(length - at - n, n, low[k].data());
                    std::reverse(low[k].data(), low[k].data() + n);
                }
                dsp::BandsFromLowPasses(in.data(), lowPlanes.data(), int(crossovers), n, bandPlanes.data());
                for (size_t b = 0; b < bandCount; ++b) {
                    const float* plane = band[b].data();
                    if (!files[b]->Write(at, n, &plane))
                        return fail(files[b]->ErrorText());
                }
                progress.Add(n);
            }
            if (stopped())
                return;
            for (size_t b = 0; b < bandCount; ++b) {
                std::vector<AudioBlockReferences> blocks = files[b]->Blocks(length);
                // Each piece writes only the entries of its own channel c, so no lock is needed.
                bands[b][c] = blocks.empty() ? AudioBlockReferences{} : std::move(blocks[0]);
            }
        });
    // Must be tested before the stop flag: a failure sets that flag too and would otherwise end
    // quietly like a cancel.
    if (!error.empty())
        detail::FailRender(error);
    if (stopped())
        return; // cancelled: no band is kept

    // Put together outside the lock and moved in whole, so GetBandData sees either no band of this
    // run or all of them.
    std::vector<AudioSelection> result(bandCount);
    for (size_t b = 0; b < bandCount; ++b)
        for (size_t c = 0; c < channels; ++c) {
            const auto& channel = d.group.at(keys[c]);
            result[b][unsigned(keys[c])] = AudioSourceChannelSelectionInfo(
                GetStart(), rate, std::move(bands[b][c]),
                channel ? channel->GetChannelLabel() : d.format.GetChannelDescription(keys[c]));
        }
    std::lock_guard lock(d.mutex);
    bands_ = std::move(result);
}

} // namespace hbe
