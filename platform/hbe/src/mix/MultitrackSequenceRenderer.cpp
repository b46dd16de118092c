#include "hbe/MultitrackSequenceRenderer.h"

#include <algorithm>

#include "hbe/MultitrackSequence.h"
#include "hbe/SingleReaderSingleWriterQueue.h"
#include "mix/MixEngine.h"
#include "mix/MixJob.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace hbe {

namespace {

// Frames of one engine block; longer renders go in several.
constexpr int64_t kBlock = 8192;

} // namespace

struct MultitrackSequenceRenderer::Program {
    explicit Program(std::shared_ptr<const detail::MixSnapshot> snapshot)
        : engine(std::move(snapshot), detail::MixTarget::MasterOutput, kBlock)
    {
    }
    detail::MixEngine engine;
};

// Programs Render let go of, on their way back to the main thread. Every Publish collects them
// first and Render takes only the newest program handed over, so one or two wait at a time.
struct MultitrackSequenceRenderer::Retired {
    SingleReaderSingleWriterQueue<Program*> queue{64};
};

MultitrackSequenceRenderer::MultitrackSequenceRenderer(boost::intrusive_ptr<MultitrackSequence> sequence)
    : sequence_(std::move(sequence)), retired_(std::make_unique<Retired>())
{
}

MultitrackSequenceRenderer::~MultitrackSequenceRenderer()
{
    Collect();
    delete pending_.exchange(nullptr);
    delete current_;
}

void MultitrackSequenceRenderer::Collect()
{
    Program* program = nullptr;
    while (retired_->queue.Pop(program))
        delete program;
}

void MultitrackSequenceRenderer::Publish(Program* program, bool snapshot)
{
    Collect();
    hasSnapshot_.store(snapshot);
    // A program Render never took is the main thread's to free.
    delete pending_.exchange(program);
}

void MultitrackSequenceRenderer::Reset(bool refresh)
{
    if (refresh)
        Refresh();
    else
        Publish(new Program(std::make_shared<detail::MixSnapshot>()), false);
}

bool MultitrackSequenceRenderer::Refresh(zvcore::UTF16String* error)
{
    if (!sequence_) {
        Publish(new Program(std::make_shared<detail::MixSnapshot>()), false);
        return false;
    }
    auto program = std::make_unique<Program>(detail::TakeMixSnapshot(*sequence_, {}));
    zvcore::UTF16String why;
    if (!program->engine.Prepare(why)) {
        detail::TraceMix("Playback of the session is silent: " + zvcore::UTF16to8(why));
        if (error)
            *error = why;
        Publish(new Program(std::make_shared<detail::MixSnapshot>()), false);
        return false;
    }
    channels_.store(program->engine.GetChannelCount());
    Publish(program.release(), true);
    return true;
}

bool MultitrackSequenceRenderer::HasSnapshot() const { return hasSnapshot_.load(); }

int MultitrackSequenceRenderer::GetChannelCount() const { return channels_.load(); }

void MultitrackSequenceRenderer::Render(int64_t position, int64_t count, int channels, float* const* planes)
{
    if (Program* next = pending_.exchange(nullptr)) {
        // The ring holds far more than ever waits; were it full, freeing here beats a leak.
        if (current_ && !retired_->queue.Push(std::move(current_)))
            delete current_;
        current_ = next;
    }
    detail::MixEngine* engine = current_ ? &current_->engine : nullptr;
    const bool ready = engine && !engine->Snapshot().tracks.empty();
    const int mixed = ready ? std::min(channels, engine->GetChannelCount()) : 0;
    constexpr int kMaxPlanes = 64;
    float* at[kMaxPlanes];
    for (int64_t done = 0; done < count;) {
        const int64_t n = std::min(kBlock, count - done);
        const bool mix = mixed > 0 && engine->GetChannelCount() <= kMaxPlanes;
        if (mix) {
            for (int c = 0; c < engine->GetChannelCount(); ++c)
                at[c] = c < channels ? planes[c] + done : nullptr;
        }
        bool rendered = false;
        if (mix && mixed == engine->GetChannelCount())
            rendered = engine->Render(position + done, n, at, nullptr, nullptr);
        for (int c = rendered ? mixed : 0; c < channels; ++c)
            std::fill(planes[c] + done, planes[c] + done + n, 0.0f);
        done += n;
    }
}

} // namespace hbe
