#include "hbe/NewPlayerFactory.h"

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
// that sequence's stream, which records while the player's pass records; a session's mix has no
// stream of one sequence.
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
            SetMasterPlaybackStream(new MultitrackSequencePlaybackStream(session));
            multitrackRecordCapable_ = true;
        }
    }

    ~SequencePlayer() override
    {
        if (stream_)
            stream_->EndRecording();
    }

    bool IsRecordCapable() const override { return stream_ != nullptr || multitrackRecordCapable_; }

protected:
    // Record: the device's input, as the pass takes it, goes to the stream's input (one in the
    // sequence's format unless one was given), which writes it into the sequence from `position`.
    void OnRecordingStarting(int64_t position) override
    {
        if (!stream_)
            return;
        if (!stream_->GetAudioInputSource())
            stream_->SetAudioInputSource(AudioInputSource::Create(stream_->GetAudioSourceSequence()->GetAudioFormat()));
        const boost::intrusive_ptr<AudioInputSource> input = stream_->GetAudioInputSource();
        if (!input || !stream_->BeginRecording(position))
            return;
        begun_ = true;
        SetRecorder([input](const float* const* planes, int32_t count) { input->PushFrames(planes, count); });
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
    }

private:
    boost::intrusive_ptr<AudioSequence> sequence_;
    boost::intrusive_ptr<AudioSourceSequencePlaybackStream> stream_;
    bool multitrackRecordCapable_ = false;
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
