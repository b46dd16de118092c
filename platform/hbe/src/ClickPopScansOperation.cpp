/*
 * Scans a range of the chosen channels for clicks, derives one set of levels from the scans
 * together and sets it on the effect. Rendering runs the channels in parallel and stores the
 * levels under the data mutex. Once the operation has finished, a slot reads them back through the
 * locked getter and applies them if the status is completed. A cancelled scan stores nothing.
 */
#include "hbe/ClickPopScansOperation.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>

#include "hbe/AudioSourceSequence.h"
#include "render/ComputePool.h"
#include "render/SequenceRenderData.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace hbe {

namespace {

// Samples per read, which also sets how often a channel checks for cancelling and reports
// progress.
constexpr int64_t kChunk = 65536;

} // namespace

ClickPopScansOperation::ClickPopScansOperation(const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& effect,
                                               const zvcore::UTF16String& progressDescription,
                                               const zvcore::UTF16String& generalDescription,
                                               const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                               const AudioSourceChannelGroup& channels, int64_t start,
                                               int64_t length, bool allLevels)
    : AsyncSequenceRenderOperation(progressDescription, generalDescription, channels, start, length), effect_(effect),
      allLevels_(allLevels)
{
    if (!effect)
        Data().refusal = u"There is no click remover to find the levels for.";
    // Before every other finished slot: the effect holds its levels when they are told.
    ConnectToProcessingFinishedSignal(
        [](const AsyncOperationPtr& op) {
            if (auto* self = dynamic_cast<ClickPopScansOperation*>(op.get()))
                self->ApplyLevels();
        },
        std::numeric_limits<int>::min());
    if (sequence)
        SetAudioSourceSequence(sequence);
}

ClickPopScansOperation::~ClickPopScansOperation() = default;

bool ClickPopScansOperation::GetLevels(dsp::clicks::ClickLevels& levels) const
{
    std::lock_guard lock(Data().mutex);
    // Until a scan has stored its levels, the caller's struct is left as it was.
    if (!found_)
        return false;
    levels = levels_;
    return true;
}

void ClickPopScansOperation::CaptureInput(const AudioSourceSequence& sequence)
{
    detail::CaptureGroup(Data(), sequence, GetStart(), GetStart() + GetLength());
}

void ClickPopScansOperation::Render()
{
    RenderData& d = Data();
    const std::vector<int> keys = detail::GroupKeys(d.group);
    const size_t channels = keys.size();
    const int64_t length = GetLength();
    std::vector<std::unique_ptr<dsp::clicks::ClickScanner>> scanners(channels);
    std::atomic<int64_t> done{0};
    std::atomic<bool> cancelled{false};
    std::mutex progressMutex;
    float reported = 0.0f;
    // Each channel is scanned in order, the channels at once.
    dsp::RunPieces(detail::ComputeParallelFor(), channels, [&](size_t c) {
        auto scanner = std::make_unique<dsp::clicks::ClickScanner>();
        std::vector<float> buffer(size_t(std::min(kChunk, length)));
        for (int64_t at = 0; at < length; at += kChunk) {
            if (cancelled.load() || IsCancelRequested()) {
                cancelled = true;
                return;
            }
            // The last chunk may be short: a length of 150000 is read as 65536, 65536 and 18928.
            const int64_t n = std::min(kChunk, length - at);
            d.input[keys[c]].Read(at, n, buffer.data());
            scanner->Process(buffer.data(), n);
            // The atomic sum gives each thread its own new total. With two channels of 131072
            // samples, the first chunk done reports 25 percent.
            const float p = float(100.0 * double(done += n) / (double(length) * double(channels)));
            std::lock_guard lock(progressMutex);
            // Threads can reach the lock out of order; a lower value is dropped so that progress
            // does not run backwards.
            if (p > reported) {
                reported = p;
                SetProgress(p);
            }
        }
        scanner->Finish();
        scanners[c] = std::move(scanner);
    });
    // A cancelled channel leaves its slot null, and those must not reach the level search.
    if (cancelled.load())
        return;
    std::vector<const dsp::clicks::ClickScanner*> all;
    for (const auto& s : scanners)
        all.push_back(s.get());
    // The search gets the scanners of the channels together, so they share one result.
    const dsp::clicks::ClickLevels levels = dsp::clicks::FindClickLevels(all);
    std::lock_guard lock(d.mutex);
    levels_ = levels;
    found_ = true;
}

void ClickPopScansOperation::ApplyLevels()
{
    dsp::clicks::ClickLevels levels;
    if (GetOperationStatus() != kAsyncOperationStatus_Completed || !effect_ || !GetLevels(levels))
        return;
    effect_->SetParameter("ThresholdDb", levels.thresholdDb);
    // The floor is changed only when the operation was asked for both levels; otherwise the effect
    // keeps its own.
    if (allLevels_)
        effect_->SetParameter("FloorDb", levels.floorDb);
}

} // namespace hbe
