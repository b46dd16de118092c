/*
 * Warps the target recording in time so that it follows the source recording, and writes the
 * result to the destination. Process checks its inputs, computes features of both recordings,
 * aligns them into a path, turns the path into a time map, and lets an offline Rubber Band
 * stretcher render the target along that map. The stretcher needs the order kept here: study the
 * whole input, set the key frames, then process the same input again. Process shares the written
 * length and the map with the two getters through a locked Result. A cancel request makes Process
 * return early without an error, while bad input and failed reads or writes throw through Fail.
 */
#include "hbe/VoxmatchAnalyzeOperation.h"

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>

#include <rubberband/RubberBandStretcher.h>

#include "hbe/AsyncOperationException.h"
#include "hbe/AudioSourceSequenceInterface.h"
#include "hbe/BasicOAudioInterface.h"

namespace hbe {

namespace {

// Frames moved per step. It sizes the plane buffers and is also the stretcher's maximum process
// size, so no read, retrieve or write may exceed it.
constexpr int64_t kBlock = 16384;

[[noreturn]] void Fail(const zvcore::UTF16String& why) { throw AsyncOperationException(AsyncOperationError(1, why)); }

/// Planes of one block for every channel.
struct Planes {
    // The pointers refer to the buffers inside data, so those vectors must not be resized
    // afterwards, and a copied Planes would still point into the one it was copied from.
    Planes(int channels, int64_t frames) : data(size_t(channels), std::vector<float>(size_t(frames), 0.0f))
    {
        for (auto& d : data)
            pointers.push_back(d.data());
    }
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

// Progress shares of the steps, in percent.
constexpr float kSourceFeaturesEnd = 20.0f;
constexpr float kTargetFeaturesEnd = 40.0f;
constexpr float kPathEnd = 50.0f;
constexpr float kStudyEnd = 65.0f;

} // namespace

// Progress of the render as the getters see it. Both fields are read and written under the lock,
// so a caller may ask while Process runs.
struct VoxmatchAnalyzeOperation::Result {
    mutable std::mutex lock;
    int64_t written = 0;
    std::vector<voxmatch::TimeMapPoint> map;
};

VoxmatchAnalyzeOperation::VoxmatchAnalyzeOperation(const boost::intrusive_ptr<AudioSourceSequenceInterface>& source,
                                                   const boost::intrusive_ptr<AudioSourceSequenceInterface>& target,
                                                   const boost::intrusive_ptr<BasicOAudioInterface>& destination,
                                                   int64_t sourceDuration, int64_t targetDuration, int32_t option1,
                                                   int32_t option2, int32_t option3, bool flag1)
    : AsyncOperation(u"", u""), source_(source), target_(target), destination_(destination),
      sourceDuration_(sourceDuration), targetDuration_(targetDuration), option1_(option1), option2_(option2),
      option3_(option3), flag1_(flag1), result_(std::make_unique<Result>())
{
}

// Defined here because destroying the unique_ptr needs the complete Result type.
VoxmatchAnalyzeOperation::~VoxmatchAnalyzeOperation() = default;

// Grows during the render and includes padding. After a cancel or failure it keeps the count of
// frames already written.
int64_t VoxmatchAnalyzeOperation::GetOutputLength() const
{
    std::lock_guard<std::mutex> hold(result_->lock);
    return result_->written;
}

// Returns a copy, which is empty until the render has finished.
std::vector<voxmatch::TimeMapPoint> VoxmatchAnalyzeOperation::GetTimeMap() const
{
    std::lock_guard<std::mutex> hold(result_->lock);
    return result_->map;
}

void VoxmatchAnalyzeOperation::Process()
{
    if (!source_ || !target_ || !destination_)
        Fail(u"The recordings to align or the place for the result are missing.");
    const int rate = target_->GetSampleRate();
    if (rate <= 0 || source_->GetSampleRate() != rate)
        Fail(u"The recordings to align have different sample rates.");
    // The output has the target's channel layout, so the destination must match the target; the
    // source is only analysed and may have a different channel count.
    const int channels = target_->GetChannelCount();
    if (source_->GetChannelCount() <= 0 || channels <= 0 || destination_->GetChannelCount() != channels)
        Fail(u"The aligned recording and its destination have different channels.");
    // Both durations must be positive because they later serve as divisors, in the stretch ratio
    // and in the progress fractions.
    if (sourceDuration_ <= 0 || targetDuration_ <= 0 || sourceDuration_ > source_->GetLength() ||
        targetDuration_ > target_->GetLength())
        Fail(u"The range to align lies outside the recordings.");

    const auto cancelled = [this] { return IsCancelRequested(); };
    // Maps a step's own fraction from 0 to 1 onto its slice of the overall percentage: half of the
    // target's features gives 20 + 0.5 * (40 - 20) = 30.
    const auto share = [this](float from, float to) {
        return [this, from, to](double fraction) { SetProgress(from + float(fraction) * (to - from)); };
    };

    // 1. features of both recordings
    const voxmatch::FeatureSeries reference =
        voxmatch::ComputeFeatures(*source_, sourceDuration_, rate, cancelled, share(0.0f, kSourceFeaturesEnd));
    // Cancellation is tested before the result, so that a computation cut short is not reported as
    // an unreadable recording. The later steps keep the same order.
    if (IsCancelRequested())
        return;
    if (reference.frames == 0)
        Fail(u"The reference recording cannot be read.");
    const voxmatch::FeatureSeries target = voxmatch::ComputeFeatures(*target_, targetDuration_, rate, cancelled,
                                                                     share(kSourceFeaturesEnd, kTargetFeaturesEnd));
    if (IsCancelRequested())
        return;
    if (target.frames == 0)
        Fail(u"The recording to align cannot be read.");

    // 2. the path and 3. the time map
    const std::vector<voxmatch::PathPoint> path = voxmatch::AlignBanded(reference, target, option1_, cancelled);
    if (IsCancelRequested())
        return;
    if (path.empty())
        Fail(u"No alignment of the recordings was found.");
    const std::vector<voxmatch::TimeMapPoint> map =
        voxmatch::MakeTimeMap(path, rate, sourceDuration_, targetDuration_);
    SetProgress(kPathEnd);

    // 4. the render: the stretcher reads the target twice, once to study it, once to stretch it.
    using RubberBand::RubberBandStretcher;
    // Output length over input length: a source of 480000 frames and a target of 240000 give 2.0,
    // twice as long. The key frames then distribute this stretch unevenly.
    const double ratio = double(sourceDuration_) / double(targetDuration_);
    RubberBandStretcher stretcher(size_t(rate), size_t(channels),
                                  RubberBandStretcher::OptionProcessOffline | RubberBandStretcher::OptionThreadingNever |
                                      RubberBandStretcher::OptionEngineFaster,
                                  ratio, 1.0);
    stretcher.setExpectedInputDuration(size_t(targetDuration_));
    stretcher.setMaxProcessSize(size_t(kBlock));
    Planes in(channels, kBlock), out(channels, kBlock);
    const int64_t targetStart = target_->GetStart();
    for (int64_t done = 0; done < targetDuration_;) {
        if (IsCancelRequested())
            return;
        const int64_t count = std::min(kBlock, targetDuration_ - done);
        if (!target_->ReadBlock(targetStart + done, count, in.pointers.data()))
            Fail(u"The recording to align cannot be read.");
        done += count;
        // Because done already includes this block, the final flag is set on exactly the last one.
        // A target of 40000 frames is read as 16384, 16384 and 7232.
        stretcher.study(in.pointers.data(), size_t(count), done == targetDuration_);
        SetProgress(kPathEnd + float(done) / float(targetDuration_) * (kStudyEnd - kPathEnd));
    }
    // The map's inner points become key frames: target time (input) to source time (output).
    std::map<size_t, size_t> keyFrames;
    // The first and last points are left out, so a map of fewer than three points yields no key
    // frames and the overall ratio alone applies. If two points share a target time, the later one
    // wins.
    for (size_t k = 1; k + 1 < map.size(); ++k)
        keyFrames[size_t(map[k].target)] = size_t(map[k].reference);
    // Must come before the first process call, since the stretcher takes no key frames after that.
    stretcher.setKeyFrameMap(keyFrames);

    // With flag1_ set the output is cut at the source's length; otherwise everything the stretcher
    // yields is written.
    const int64_t limit = flag1_ ? sourceDuration_ : std::numeric_limits<int64_t>::max();
    const int64_t destinationStart = 0;
    int64_t written = 0;
    // Moves whatever the stretcher has ready to the destination. available() may be zero, or
    // negative once all output has been retrieved, and both end the loop. The count is published
    // only after its write succeeded, and the lock is not held during the write.
    const auto drain = [&] {
        for (int available = stretcher.available(); available > 0 && written < limit;
             available = stretcher.available()) {
            const int64_t count = std::min<int64_t>({available, kBlock, limit - written});
            const size_t got = stretcher.retrieve(out.pointers.data(), size_t(count));
            if (got == 0)
                break;
            if (!destination_->WriteAudio(destinationStart + written, int64_t(got), out.pointers.data()))
                Fail(destination_->GetErrorText());
            written += int64_t(got);
            std::lock_guard<std::mutex> hold(result_->lock);
            result_->written = written;
        }
    };
    for (int64_t done = 0; done < targetDuration_;) {
        if (IsCancelRequested())
            return;
        const int64_t count = std::min(kBlock, targetDuration_ - done);
        if (!target_->ReadBlock(targetStart + done, count, in.pointers.data()))
            Fail(u"The recording to align cannot be read.");
        done += count;
        stretcher.process(in.pointers.data(), size_t(count), done == targetDuration_);
        drain();
        SetProgress(kStudyEnd + float(done) / float(targetDuration_) * (100.0f - kStudyEnd));
    }
    drain();
    // With the source's length asked for, a short render is padded with silence.
    if (flag1_)
        while (written < sourceDuration_) {
            if (IsCancelRequested())
                return;
            const int64_t count = std::min(kBlock, sourceDuration_ - written);
            // The buffers still hold stretched audio from the last retrieve, so they are cleared
            // before being written as silence. If 20000 frames are missing, the loop writes 16384
            // and then 3616.
            for (auto& plane : out.data)
                std::fill(plane.begin(), plane.begin() + count, 0.0f);
            if (!destination_->WriteAudio(destinationStart + written, count, out.pointers.data()))
                Fail(destination_->GetErrorText());
            written += count;
            std::lock_guard<std::mutex> hold(result_->lock);
            result_->written = written;
        }
    // The map is published last, so a non-empty map means the render ran to its end.
    std::lock_guard<std::mutex> hold(result_->lock);
    result_->map = map;
}

} // namespace hbe
