/*
 * Limits a render to a region of time and frequency by running it through an STFT. Capturing takes
 * the sequence's edit range and mask together with the audio around the range, and positions are
 * from then on counted from the start of that captured audio. The spectral render pushes samples
 * channel by channel into a writer, which collects them into units and hands complete units to a
 * temporary file in order. Two edits are built on this: gains applied to the region, and an
 * effect's finished output swapped in for the region's content. The capture has to come before the
 * render, which reads it through data.spectral.
 */
#include "render/SpectralRender.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "hbe/AudioSourceSequence.h"
#include "render/ComputePool.h"
#include "render/SequenceRenderData.h"

namespace hbe::detail {

// --- the region

dsp::spectral::SpectralRegion SequenceRegion::Within(int64_t start, int64_t length, int64_t origin) const
{
    // Clips the render range to the edit range. With start 1000, length 500 and an edit range of
    // 1200 to 2200, from is 1200 and to is 1500; with origin 900 the region starts at 300 and is
    // 300 long. When the two don't meet, the outer max makes to equal from, so the length is 0 and
    // not negative.
    int64_t from = start, to = start + std::max<int64_t>(length, 0);
    if (hasRange) {
        from = std::max(from, rangeStart);
        to = std::max(from, std::min(to, rangeStart + std::max<int64_t>(rangeLength, 0)));
    }
    dsp::spectral::SpectralRegion r;
    r.start = from - origin;
    r.length = to - from;
    if (hasRange) {
        r.lowHz = lowHz;
        r.highHz = highHz;
    }
    // Borrowed from the mask this object holds, so the SequenceRegion must outlive the returned
    // region.
    r.mask = mask ? &mask->GetRaster() : nullptr;
    // Uses the unclipped start of the edit range: a render that begins partway into the range must
    // still meet the mask at the right column.
    r.maskOrigin = (hasRange ? rangeStart : start) - origin;
    r.inverse = inverse;
    r.logRows = logRows;
    return r;
}

bool SequenceRegion::IsWhole(int64_t start, int64_t length, int sampleRate) const
{
    // A mask or an inverted selection can leave something out even without a range, so neither
    // counts as whole.
    if (mask || inverse)
        return false;
    if (!hasRange)
        return true;
    // The band must reach from 0 to half the sample rate, 24000 Hz at 48000, and the range must
    // cover the rendered frames at both ends.
    return lowHz <= 0.0 && highHz >= 0.5 * double(sampleRate) && rangeStart <= start &&
           rangeStart + rangeLength >= start + length;
}

SequenceRegion CaptureRegion(const AudioSourceSequence& sequence)
{
    SequenceRegion region;
    region.hasRange = sequence.GetSpecEditRange(region.rangeStart, region.rangeLength, region.lowHz, region.highHz);
    region.mask = sequence.GetSpecEditBitMask();
    // A mask without columns or rows is dropped here, so that later tests of the pointer treat it
    // as no mask at all.
    if (region.mask && (region.mask->GetColumnCount() <= 0 || region.mask->GetRowCount() <= 0))
        region.mask.reset();
    region.inverse = sequence.GetInverseFrequencies();
    return region;
}

// --- the audio around a range

dsp::spectral::SourceReader MarginCapture::Reader() const
{
    // The reader holds this capture by pointer, so the capture must stay alive and in place while
    // the reader is used. Positions count from origin, and channel is an index into channels, not
    // a channel number of the sequence.
    return [this](int channel, int64_t position, int64_t count, float* out) {
        if (channel < 0 || size_t(channel) >= channels.size())
            return false;
        channels[size_t(channel)].Read(position, count, out);
        return true;
    };
}

// Widens [from, to) by the margin on both sides, cut at the ends of the sequence. From 1000 to
// 5000 with margin 2048 in a sequence of 6000 frames gives origin 0 and length 6000, so the margin
// before the range may be shorter than asked and callers must work from origin.
MarginCapture CaptureAround(const AudioSourceSequence& sequence, const AudioSourceChannelGroup& group, int64_t from,
                            int64_t to, int64_t margin)
{
    MarginCapture capture;
    const int64_t duration = sequence.GetDuration();
    capture.origin = std::clamp<int64_t>(from - margin, 0, duration);
    // The lower bound is origin, which keeps the length from going negative.
    const int64_t end = std::clamp<int64_t>(to + margin, capture.origin, duration);
    capture.length = end - capture.origin;
    AudioSelection captured;
    if (capture.length > 0)
        sequence.CopyBlocksInTimeRange(group, captured, capture.origin, end);
    // Adds one snapshot per group entry, in the group's order, with an empty one where nothing was
    // captured; skipping an entry would shift the index of every later channel.
    for (const auto& entry : group) {
        auto it = captured.find(unsigned(entry.first));
        capture.channels.push_back(it != captured.end() ? ChannelSnapshot(it->second.GetBlocks()) : ChannelSnapshot());
    }
    return capture;
}

// One STFT frame on each side, so that frames overlapping the edges of the range are computed from
// the real neighbouring audio.
int64_t StftMargin(int sampleRate) { return std::max(dsp::spectral::StftFrameSize(sampleRate), 1); }

// --- streams into a file

namespace {

// Gathers the samples of every channel as they arrive and writes each unit once every channel
// has reached its end.
class StreamWriter {
public:
    StreamWriter(int channels, int64_t start, int64_t length, UnitSink& sink, const SampleTransform& transform)
        : start_(start), length_(length), unit_(UnitLength(channels)), sink_(sink), transform_(transform),
          pending_(size_t(channels))
    {
    }

    // Each channel must arrive without gaps or repeats, though the channels may advance at
    // different speeds. The lock stays held through the write to the sink, which keeps units in
    // order and one at a time.
    bool Receive(int channel, int64_t position, int64_t count, const float* samples)
    {
        std::lock_guard lock(mutex_);
        // The next expected position is what has been written plus what is still held: with start
        // 300, 1000 written and 200 held, it is 1500. The index is tested first because Held uses
        // it unchecked.
        if (channel < 0 || size_t(channel) >= pending_.size() || position != start_ + written_ + Held(channel)) {
            failed_ = true;
            return false;
        }
        auto& held = pending_[size_t(channel)];
        held.insert(held.end(), samples, samples + count);
        // One call can complete several units, so this repeats until some channel falls short. The
        // last unit is cut to the frames that remain.
        for (;;) {
            const int64_t frames = std::min(unit_, length_ - written_);
            if (frames <= 0)
                return true;
            for (size_t c = 0; c < pending_.size(); ++c)
                if (Held(int(c)) < frames)
                    return true;
            if (!WriteUnit(frames))
                return false;
        }
    }

    // These two take no lock, so they are for use after the render has returned.
    int64_t Written() const { return written_; }
    bool Failed() const { return failed_; }

private:
    int64_t Held(int channel) const { return int64_t(pending_[size_t(channel)].size()); }

    // Called with the mutex held and with at least `frames` samples pending in every channel. The
    // transform works in place on the pending samples and gets offsets relative to the start of
    // the target, not positions in the captured audio.
    bool WriteUnit(int64_t frames)
    {
        std::vector<const float*> planes;
        for (size_t c = 0; c < pending_.size(); ++c) {
            float* p = pending_[c].data();
            if (transform_)
                transform_(int(c), written_, frames, p);
            planes.push_back(p);
        }
        if (!sink_.Write(written_, frames, planes.data())) {
            failed_ = true;
            return false;
        }
        // Erased only after the write, since the planes point into these buffers. written_ moves
        // in the same step, so the front of each buffer always stands for frame written_.
        for (auto& held : pending_)
            held.erase(held.begin(), held.begin() + frames);
        written_ += frames;
        return true;
    }

    const int64_t start_, length_, unit_;
    UnitSink& sink_;
    const SampleTransform& transform_;
    std::mutex mutex_;
    // Samples received but not yet written, per channel; the channel that lags furthest behind
    // decides how much the others pile up.
    std::vector<std::vector<float>> pending_;
    int64_t written_ = 0;
    bool failed_ = false;
};

} // namespace

// Runs a spectral render into a new temporary file and returns the references by channel key. A
// failure throws; a cancel returns normally with `written` short of the target length, covering
// the whole units finished by then.
std::map<int, AudioBlockReferences> RenderStreamsToFile(const StreamTarget& target, const StreamRender& render,
                                                        const SampleTransform& transform,
                                                        const std::function<bool()>& isCancelled,
                                                        const std::function<void(float)>& report, float from,
                                                        float to, int64_t& written)
{
    written = 0;
    std::map<int, AudioBlockReferences> out;
    const int channels = int(target.keys.size());
    if (channels == 0 || target.length <= 0) {
        for (int key : target.keys)
            out[key] = {};
        return out;
    }
    FileSink file(target.sampleRate, target.layout);
    StreamWriter writer(channels, target.start, target.length, file, transform);
    dsp::ScanControl control;
    control.parallelFor = ComputeParallelFor();
    control.isCancelled = isCancelled;
    float reported = from;
    control.progress = [&](double share) {
        // Maps the render's share onto this pass's part of the progress: from 50 to 100, a share
        // of 0.5 reports 75. Values that don't rise are not reported.
        const float p = from + float(std::clamp(share, 0.0, 1.0)) * (to - from);
        if (p > reported && report) {
            reported = p;
            report(p);
        }
    };
    const bool ok = render(
        [&](int channel, int64_t position, int64_t count, const float* samples) {
            return writer.Receive(channel, position, count, samples);
        },
        control);
    // A failed write is reported with the file's own text when it has one. Any other shortfall
    // counts as a failure unless the caller cancelled; without a cancel callback it is always a
    // failure.
    if (!ok || writer.Written() < target.length) {
        if (writer.Failed() && !file.ErrorText().empty())
            FailRender(file.ErrorText());
        if (writer.Failed() || !(isCancelled && isCancelled()))
            FailRender(u"The audio could not be rendered in the frequency domain.");
    }
    written = writer.Written();
    std::vector<AudioBlockReferences> blocks = file.Blocks(written);
    // There may be fewer lists than keys when nothing was written; those keys still get an entry,
    // an empty one.
    for (size_t i = 0; i < target.keys.size(); ++i)
        out[target.keys[i]] = i < blocks.size() ? std::move(blocks[i]) : AudioBlockReferences{};
    return out;
}

void CaptureSpectralInput(AsyncSequenceRenderOperation::RenderData& data, const AudioSourceSequence& sequence,
                          int64_t from, int64_t to, int64_t margin)
{
    CaptureGroup(data, sequence, from, to);
    auto input = std::make_shared<SpectralInput>();
    input->region = CaptureRegion(sequence);
    input->sampleRate = sequence.GetSampleRate();
    // For an empty range or one reaching outside the sequence the audio stays empty, while region
    // and rate are still recorded.
    if (from >= 0 && to <= sequence.GetDuration() && from < to)
        input->audio = CaptureAround(sequence, data.group, from, to, margin);
    data.spectral = std::move(input);
}

std::map<int, AudioBlockReferences> RenderRegionGains(const AsyncSequenceRenderOperation::RenderData& data,
                                                      int64_t start, int64_t length, dsp::spectral::RegionGains gains,
                                                      const SampleTransform& transform,
                                                      const std::function<bool()>& isCancelled,
                                                      const std::function<void(float)>& report, float from, float to,
                                                      int64_t& written)
{
    const SpectralInput& in = *data.spectral;
    const MarginCapture& audio = in.audio;
    StreamTarget target;
    target.keys = GroupKeys(data.group);
    target.layout = GetChannelLayoutFromChannelGroup(data.group);
    target.sampleRate = in.sampleRate;
    // Target, region and source all count from the origin of the capture: a start of 5000 with an
    // origin of 2952 becomes 2048.
    target.start = start - audio.origin;
    target.length = length;
    const dsp::spectral::FrameEdit edit =
        dsp::spectral::RegionGainEdit(in.region.Within(start, length, audio.origin), in.sampleRate, gains);
    dsp::spectral::StftSettings settings;
    settings.sampleRate = in.sampleRate;
    settings.channelCount = int(target.keys.size());
    settings.start = target.start;
    settings.length = length;
    // The source is the whole capture, margins included, although only `length` frames are put
    // out.
    settings.sourceLength = audio.length;
    const dsp::spectral::SourceReader reader = audio.Reader();
    return RenderStreamsToFile(
        target,
        [&](const dsp::spectral::RenderSink& sink, const dsp::ScanControl& control) {
            return dsp::spectral::RenderStft(settings, edit, reader, sink, control);
        },
        transform, isCancelled, report, from, to, written);
}

// Computes x + R(y - x), where x is the input, y the processed audio and R keeps only the region.
// For a component with x = 0.5 and y = 0.2 the change is -0.3: inside the region the sum is 0.2,
// outside it the change is dropped and 0.5 remains. The input itself never passes through the
// STFT.
std::map<int, AudioBlockReferences> ReplaceRegionContent(const AsyncSequenceRenderOperation::RenderData& data,
                                                         int64_t start, int64_t length,
                                                         const std::vector<ChannelSnapshot>& processed,
                                                         const std::function<bool()>& isCancelled,
                                                         const std::function<void(float)>& report, float from,
                                                         float to, int64_t& written)
{
    const SpectralInput& in = *data.spectral;
    const MarginCapture& audio = in.audio;
    StreamTarget target;
    target.keys = GroupKeys(data.group);
    target.layout = GetChannelLayoutFromChannelGroup(data.group);
    target.sampleRate = in.sampleRate;
    target.start = start - audio.origin;
    target.length = length;
    // Both sides are indexed by the same channel number below, so the counts must agree.
    if (processed.size() != target.keys.size())
        FailRender(u"The processed audio has other channels than the audio it is to replace.");
    const dsp::spectral::FrameEdit edit = dsp::spectral::RegionGainEdit(
        in.region.Within(start, length, audio.origin), in.sampleRate, dsp::spectral::RegionGains{1.0f, 0.0f});
    dsp::spectral::StftSettings settings;
    settings.sampleRate = in.sampleRate;
    settings.channelCount = int(target.keys.size());
    settings.start = target.start;
    settings.length = length;
    settings.sourceLength = audio.length;
    const int64_t first = target.start, end = target.start + length;
    // What the effect changed, over the range only: y - x inside it, nothing outside.
    const dsp::spectral::SourceReader change = [&](int channel, int64_t position, int64_t count, float* out) {
        audio.channels[size_t(channel)].Read(position, count, out);
        std::vector<float> y(static_cast<size_t>(count));
        // The processed audio begins at the start of the range, not at the capture's origin, hence
        // the shift. Whatever is read for the margins is replaced by 0 in the loop.
        processed[size_t(channel)].Read(position - first, count, y.data());
        for (int64_t i = 0; i < count; ++i) {
            const int64_t p = position + i;
            out[i] = p >= first && p < end ? y[size_t(i)] - out[i] : 0.0f;
        }
        return true;
    };
    // One buffer can serve all channels because the writer calls the transform under its lock; the
    // reader above has no such guarantee and allocates its own.
    std::vector<float> x;
    const SampleTransform addInput = [&](int channel, int64_t offset, int64_t count, float* samples) {
        x.resize(size_t(count));
        audio.channels[size_t(channel)].Read(first + offset, count, x.data());
        for (int64_t i = 0; i < count; ++i)
            samples[i] += x[size_t(i)];
    };
    return RenderStreamsToFile(
        target,
        [&](const dsp::spectral::RenderSink& sink, const dsp::ScanControl& control) {
            return dsp::spectral::RenderStft(settings, edit, change, sink, control);
        },
        addInput, isCancelled, report, from, to, written);
}

void SetRegionGainsOutput(AsyncSequenceRenderOperation::RenderData& data, int64_t start, int64_t length,
                          dsp::spectral::RegionGains gains, const std::function<bool()>& isCancelled,
                          const std::function<void(float)>& report)
{
    int64_t written = 0;
    auto out = RenderRegionGains(data, start, length, gains, {}, isCancelled, report, 0.0f, 100.0f, written);
    SetRenderOutput(data, std::move(out), written);
}

// With `spectral` set, data.spectral is filled, and that is what later steers the render towards
// the region.
void CaptureRangeInput(AsyncSequenceRenderOperation::RenderData& data, const AudioSourceSequence& sequence,
                       int64_t from, int64_t to, bool spectral)
{
    if (spectral)
        CaptureSpectralInput(data, sequence, from, to, StftMargin(sequence.GetSampleRate()));
    else
        CaptureGroup(data, sequence, from, to);
}

// Without a spectral input nothing is restricted, so the answer is false.
bool LeavesPartOut(const AsyncSequenceRenderOperation::RenderData& data, int64_t start, int64_t length)
{
    return data.spectral && !data.spectral->region.IsWhole(start, length, data.format.GetSampleRate());
}

void CaptureEffectInput(AsyncSequenceRenderOperation::RenderData& data, const AudioSourceSequence& sequence,
                        int64_t from, int64_t to, bool spectral)
{
    CaptureRangeInput(data, sequence, from, to, spectral || IsFrequencyRestricted(sequence));
}

// `render` must leave its result in data.output and data.finalLength, as SetRenderOutput does. A
// restricted effect is thus rendered in full first, and its result then serves as input to the
// second pass, each taking half of the progress.
void RenderEffectInRegion(AsyncSequenceRenderOperation::RenderData& data, int64_t start, int64_t length,
                          const std::function<bool()>& isCancelled, const std::function<void(float)>& report,
                          const std::function<void(const std::function<void(float)>& report)>& render)
{
    if (!data.spectral || data.spectral->region.IsWhole(start, length, data.spectral->sampleRate)) {
        render(report);
        return;
    }
    // The effect over every frequency first, then its content put in place of the region's.
    render([&](float p) { report(0.5f * p); });
    std::map<int, AudioBlockReferences> rendered;
    int64_t renderedLength = 0;
    {
        // The full-band result is taken out of data and cleared, so that a cancel or failure from
        // here on doesn't leave it behind as the output.
        std::lock_guard lock(data.mutex);
        rendered = std::move(data.output);
        renderedLength = data.finalLength;
        data.output.clear();
        data.finalLength = 0;
    }
    // Must come before the length test: a cancelled render may end short, say 20000 of 48000
    // frames, and would otherwise be reported as an effect that changes the length.
    if (isCancelled && isCancelled())
        return;
    if (renderedLength != length || data.startAdjust != 0)
        FailRender(u"An effect that changes the length of the audio or moves it in time cannot be limited to a "
                   u"range of frequencies.");
    std::vector<ChannelSnapshot> processed;
    // In GroupKeys order, which is how the second pass numbers its channels. A key without output
    // gets an empty snapshot, keeping the count equal.
    for (int key : GroupKeys(data.group))
        processed.emplace_back(std::move(rendered[key]));
    int64_t written = 0;
    auto out = ReplaceRegionContent(data, start, length, processed, isCancelled, report, 50.0f, 100.0f, written);
    SetRenderOutput(data, std::move(out), written);
}

} // namespace hbe::detail
