/*
 * Measures the frequency levels of a range of audio channels in the background. The constructor
 * copies what it needs from the channels on the main thread, and Process later feeds those
 * snapshots chunk by chunk to one analyzer. Bad input does not throw in the constructor; it is
 * kept as a text that Process raises as an exception. Settings and the result cross threads under
 * the mutex in Input, and the result appears in one step at the end.
 */
#include "hbe/FrequencyAnalysisOperation.h"

#include <algorithm>
#include <mutex>

#include "AudioSourceChannelImpl.h"
#include "hbe/AsyncOperationException.h"
#include "hbe/AudioSourceSequence.h"
#include "render/ChannelSnapshot.h"
#include "render/ComputePool.h"
#include "zvaudiodsp/FrequencyAnalysis.h"
#include "zvcore/threads/Threads.h"

namespace hbe {

namespace {

[[noreturn]] void Fail(const zvcore::UTF16String& why) { throw AsyncOperationException(AsyncOperationError(1, why)); }

// Samples of every channel handed to the analyzer at a time.
constexpr int64_t kChunk = 65536;

} // namespace

FrequencyAnalysisResultData::FrequencyAnalysisResultData(int fftSize, int sampleRate, int64_t frames,
                                                         std::map<int, std::vector<float>> levels)
    : fftSize_(fftSize), sampleRate_(sampleRate), frames_(frames), levels_(std::move(levels))
{
}

std::vector<int> FrequencyAnalysisResultData::GetChannelIndices() const
{
    // The map is sorted by key, so the indices come out in ascending order.
    std::vector<int> indices;
    for (const auto& entry : levels_)
        indices.push_back(entry.first);
    return indices;
}

const std::vector<float>& FrequencyAnalysisResultData::GetChannelLevels(int channelIndex) const
{
    // Being static, the empty vector outlives the call, so an unknown channel index can still get
    // a valid reference. A reference to real levels lives only as long as this object.
    static const std::vector<float> none;
    auto it = levels_.find(channelIndex);
    return it != levels_.end() ? it->second : none;
}

struct FrequencyAnalysisOperation::Input {
    std::mutex mutex;
    int sizeCode = kFFTSize_4096;
    int windowCode = kWindowType_BlackmanHarris;
    // Set when Process starts. From then on Initialize changes nothing, which lets Process read
    // both codes without holding the mutex.
    bool taken = false;
    // captured on the main thread
    zvcore::UTF16String problem; // why the channels cannot be analysed
    int sampleRate = 0;
    // Runs parallel to `channels`: keys[i] is the group index of the snapshot channels[i].
    std::vector<int> keys;
    std::vector<detail::ChannelSnapshot> channels;
    boost::intrusive_ptr<FrequencyAnalysisResultData> result;
};

FrequencyAnalysisOperation::FrequencyAnalysisOperation(const zvcore::UTF16String& progressDescription,
                                                       const zvcore::UTF16String& generalDescription,
                                                       const AudioSourceChannelGroup& channels, int64_t start,
                                                       int64_t length)
    : AsyncOperation(progressDescription, generalDescription), start_(start), length_(length),
      input_(std::make_unique<Input>())
{
    Input& in = *input_;
    if (!HV_ASSERT_MAIN_THREAD()) {
        in.problem = u"The audio to analyse was not given on the main thread.";
        return;
    }
    const AudioSourceSequence* owner = nullptr;
    for (const auto& [index, channel] : channels) {
        // A null channel yields a null owner and is refused just like a channel from a second
        // sequence.
        const AudioSourceSequence* of = channel ? detail::ChannelAccess::Owner(*channel) : nullptr;
        if (!of || (owner && of != owner)) {
            in.problem = u"The channels to analyse do not belong to one audio sequence.";
            return;
        }
        owner = of;
        const int64_t channelLength = detail::ChannelAccess::Run(*channel).Length();
        if (start < 0 || length <= 0 || start + length > channelLength) {
            in.problem = u"The range to analyse lies outside the audio.";
            return;
        }
        in.keys.push_back(index);
        // The snapshot starts at `start`, so Process reads it from position 0 and not from start_.
        in.channels.emplace_back(detail::ChannelAccess::Run(*channel).Extract(start, start + length));
    }
    if (!owner) {
        in.problem = u"There are no channels to analyse.";
        return;
    }
    in.sampleRate = owner->GetSampleRate();
}

FrequencyAnalysisOperation::~FrequencyAnalysisOperation() = default;

void FrequencyAnalysisOperation::Initialize(FFTSize fftSize, WindowType windowType)
{
    std::lock_guard lock(input_->mutex);
    if (input_->taken)
        return;
    input_->sizeCode = fftSize;
    input_->windowCode = windowType;
}

boost::intrusive_ptr<FrequencyAnalysisResultData> FrequencyAnalysisOperation::GetResultData() const
{
    std::lock_guard lock(input_->mutex);
    // Null until Process has finished, and it stays null after a cancel or a failure.
    return input_->result;
}

void FrequencyAnalysisOperation::Process()
{
    Input& in = *input_;
    {
        std::lock_guard lock(in.mutex);
        in.taken = true;
    }
    // Must come before length_ is used below, since a refused range may be negative.
    if (!in.problem.empty())
        Fail(in.problem);
    dsp::FrequencyAnalyzer analyzer(in.sizeCode, in.windowCode, in.sampleRate, int(in.channels.size()));
    // The analyzer gives no reason, so it is worked out here: if the size code is in range, the
    // window must be the cause.
    if (!analyzer.IsValid())
        Fail(in.sizeCode < 0 || in.sizeCode > dsp::FrequencyAnalyzer::kMaxSizeCode
                 ? u"The FFT size is not one of the sizes from 32 to 65536."
                 : u"The analysis window is unknown.");
    const size_t channels = in.channels.size();
    // These vectors are never resized after this, so the pointers gathered in `planes` stay valid
    // for every chunk.
    std::vector<std::vector<float>> buffers(channels, std::vector<float>(size_t(std::min(kChunk, length_))));
    std::vector<const float*> planes;
    for (const auto& b : buffers)
        planes.push_back(b.data());
    float reported = 0.0f;
    for (int64_t at = 0; at < length_;) {
        if (IsCancelRequested())
            return;
        // With 100000 samples the chunks are 65536 and 34464, and progress goes to about 65.5 and
        // then 100.
        const int64_t n = std::min(kChunk, length_ - at);
        dsp::RunPieces(detail::ComputeParallelFor(), channels,
                       [&](size_t c) { in.channels[c].Read(at, n, buffers[c].data()); });
        if (!analyzer.Process(planes.data(), n, detail::ComputeParallelFor()))
            Fail(u"The frequencies could not be analysed.");
        at += n;
        const float p = float(100.0 * double(at) / double(length_));
        if (p > reported) {
            reported = p;
            SetProgress(p);
        }
    }
    dsp::FrequencyAnalysisResult r = analyzer.GetResult();
    std::map<int, std::vector<float>> levels;
    // Analyzer channels are numbered from 0, so they are mapped back to group indices: with keys 0
    // and 2, the second channel is stored under 2.
    for (size_t c = 0; c < channels && c < r.channelsDb.size(); ++c)
        levels[in.keys[c]] = std::move(r.channelsDb[c]);
    auto result = boost::intrusive_ptr<FrequencyAnalysisResultData>(
        new FrequencyAnalysisResultData(r.fftSize, r.sampleRate, r.frames, std::move(levels)));
    std::lock_guard lock(in.mutex);
    in.result = std::move(result);
}

} // namespace hbe
