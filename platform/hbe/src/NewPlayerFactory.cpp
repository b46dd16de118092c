#include "hbe/NewPlayerFactory.h"

#include <algorithm>

#include "hbe/AudioInputSource.h"
#include "hbe/AudioSequence.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioSourceSequenceOfflinePlaybackStream.h"
#include "hbe/AudioSourceSequencePlaybackStream.h"
#include "hbe/MultitrackSequencePlaybackStream.h"
#include "hbe/MultitrackSequence.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvplayer/Player.h"

namespace hbe {

namespace {

// The player library's transport state, holding the audio it plays so that the sequence outlives
// its document while a player of it is still around. A player of an audio source sequence sends
// that sequence's stream, which records while the player's pass records; a session's stream
// records into the clips armed for it.
class SequencePlayer final : public zvplayer::Player {
public:
    explicit SequencePlayer(boost::intrusive_ptr<AudioSequence> sequence) : sequence_(std::move(sequence))
    {
        if (auto* source = dynamic_cast<AudioSourceSequence*>(sequence_.get())) {
            // A sequence holding an offline rendering plays through the offline kind.
            if (source->GetHvPreviewProcessComponent())
                stream_ = new AudioSourceSequenceOfflinePlaybackStream(source);
            else
                stream_ = new AudioSourceSequencePlaybackStream(source);
            SetMasterPlaybackStream(stream_);
        } else if (auto* session = dynamic_cast<MultitrackSequence*>(sequence_.get())) {
            session_ = new MultitrackSequencePlaybackStream(session);
            SetMasterPlaybackStream(session_);
        }
    }

    ~SequencePlayer() override
    {
        if (stream_)
            stream_->EndRecording();
        if (session_)
            session_->EndRecording();
    }

    bool IsRecordCapable() const override { return stream_ != nullptr || session_ != nullptr; }

protected:
    // Record: the device's input, as the pass takes it, goes to the stream's input (one in the
    // sequence's format unless one was given), which writes it into the sequence from `position`.
    void OnRecordingStarting(int64_t position) override
    {
        if (session_) {
            // A session records into the clips armed on its armed tracks, each from its track's input.
            // The pass's frames have the mix's channels, known once the renderer has a snapshot.
            const boost::intrusive_ptr<MultitrackSequenceRenderer> renderer = session_->GetMultitrackSequenceRenderer();
            if (renderer->GetChannelCount() == 0)
                renderer->Refresh();
            SetRecorder(session_->BeginRecording(std::max(renderer->GetChannelCount(), 1), GetLoopBackCount()));
            return;
        }
        if (!stream_)
            return;
        if (!stream_->GetAudioInputSource())
            stream_->SetAudioInputSource(AudioInputSource::Create(stream_->GetAudioSourceSequence()->GetAudioFormat()));
        const boost::intrusive_ptr<AudioInputSource> input = stream_->GetAudioInputSource();
        if (!input || !stream_->BeginRecording(position))
            return;
        begun_ = true;
        SetRecorder([input](int64_t, uint64_t, const float* const* planes, int32_t count) {
            input->PushFrames(planes, count);
        });
    }
    // A pass said to record without Record (its input fed by hand) records from where it begins.
    void OnPassStarting(bool recording) override
    {
        if (recording && stream_ && !begun_)
            stream_->BeginRecording(GetRecordingStartPosition());
    }
    void OnRecordingEnded() override
    {
        begun_ = false;
        SetRecorder(nullptr);
        if (stream_)
            stream_->EndRecording();
        if (session_)
            session_->EndRecording();
    }

private:
    boost::intrusive_ptr<AudioSequence> sequence_;
    boost::intrusive_ptr<AudioSourceSequencePlaybackStream> stream_;
    boost::intrusive_ptr<MultitrackSequencePlaybackStream> session_;
    bool begun_ = false;
};

} // namespace

boost::intrusive_ptr<zvplayer::Player> NewPlayerFactory::Create(const boost::intrusive_ptr<AudioSequence>& sequence)
{
    if (!sequence)
        return nullptr;
    return new SequencePlayer(sequence);
}

// The stand-in's player keeps state only, so a session's player is the same as a file's.
boost::intrusive_ptr<zvplayer::Player> NewPlayerFactory::Create(const boost::intrusive_ptr<MultitrackSequence>& sequence)
{
    return Create(boost::intrusive_ptr<AudioSequence>(sequence));
}

} // namespace hbe
