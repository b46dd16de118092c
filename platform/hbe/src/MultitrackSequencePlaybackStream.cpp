#include "hbe/MultitrackSequencePlaybackStream.h"

#include <utility>

#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/MultitrackSequence.h"
#include "zvcore/threads/MainThreadQueue.h"

namespace hbe {

// How many passes render from the renderer now, and whether a renewal is already on its way.
struct MultitrackSequencePlaybackStream::Renewal {
    int passes = 0;
    bool posted = false;
};

namespace {

// One pass's view of the session: the renderer, whose snapshot was taken when the pass started.
class SessionRenderSource final : public zvplayer::AudioRenderSource {
public:

    SessionRenderSource(boost::intrusive_ptr<MultitrackSequenceRenderer> renderer, std::shared_ptr<int> passes)
        : renderer_(std::move(renderer)), channels_(renderer_->GetChannelCount()), passes_(std::move(passes))
    {
        ++*passes_;
    }
    // Made and dropped on the main thread, where the count is kept.
    ~SessionRenderSource() override { --*passes_; }

    int32_t GetChannelCount() const override { return channels_; }
    void Render(int64_t position, int32_t count, float* const* planes) override
    {
        renderer_->Render(position, count, channels_, planes);
    }

private:
    const boost::intrusive_ptr<MultitrackSequenceRenderer> renderer_;
    const int32_t channels_;
    const std::shared_ptr<int> passes_;
};

} // namespace

MultitrackSequencePlaybackStream::MultitrackSequencePlaybackStream(boost::intrusive_ptr<MultitrackSequence> sequence)
    : sequence_(std::move(sequence)), renderer_(new MultitrackSequenceRenderer(sequence_)),
      renewal_(std::make_shared<Renewal>())
{
    MultitrackSequence& s = *sequence_;
    auto changed = [this](auto&&...) { OnSessionChanged(); };
    connections_.emplace_back(s.GetAudioSourceSequenceClipAddedSignal().connect(changed));
    connections_.emplace_back(s.GetClipRemovedSignal().connect(changed));
    connections_.emplace_back(s.GetClipsMovedSignal().connect(changed));
    connections_.emplace_back(s.GetAudioClipTrackAddedSignal().connect(changed));
    connections_.emplace_back(s.GetBusTrackAddedSignal().connect(changed));
    connections_.emplace_back(s.GetAudioTrackRemovedSignal().connect(changed));
    connections_.emplace_back(s.GetAudioOutputAssignedSignal().connect(changed));
    connections_.emplace_back(s.GetDurationChangedSignal().connect(changed));
    connections_.emplace_back(s.GetClipZOrderChangedSignal().connect(changed));
}

MultitrackSequencePlaybackStream::~MultitrackSequencePlaybackStream() = default;

bool MultitrackSequencePlaybackStream::IsArmedForRecord() const
{
    const boost::intrusive_ptr<AudioTrackGroup> group = sequence_->GetAudioTrackGroup();
    for (auto track = group->TrackBegin(); track != group->TrackEnd(); ++track)
        if (auto* clips = dynamic_cast<const AudioClipTrack*>(track->get()); clips && clips->IsArmedForRecord())
            return true;
    return false;
}

int64_t MultitrackSequencePlaybackStream::GetDuration() const { return sequence_->GetDuration(); }

double MultitrackSequencePlaybackStream::GetTimeScale() const { return sequence_->GetSampleRate(); }

std::unique_ptr<zvplayer::AudioRenderSource> MultitrackSequencePlaybackStream::CreateRenderSource() const
{
    renderer_->Refresh();
    // The count lives in the renewal record; the source holds it through an aliasing pointer.
    return std::make_unique<SessionRenderSource>(renderer_, std::shared_ptr<int>(renewal_, &renewal_->passes));
}

void MultitrackSequencePlaybackStream::OnSessionChanged()
{
    // An edit fires several signals: one snapshot after it is enough.
    if (renewal_->posted || renewal_->passes == 0)
        return;
    renewal_->posted = true;
    const std::weak_ptr<Renewal> weak = renewal_;
    const boost::intrusive_ptr<MultitrackSequenceRenderer> renderer = renderer_;
    zvcore::threads::MainThreadQueue::Get().Post([weak, renderer] {
        const std::shared_ptr<Renewal> renewal = weak.lock();
        if (!renewal)
            return;
        renewal->posted = false;
        if (renewal->passes > 0)
            renderer->Refresh();
    });
}

} // namespace hbe
