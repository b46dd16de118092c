#include "hbe/NewPlayerFactory.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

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

// Hands a pass's recorded frames to the input so that the file's frame 0 is the recording's start
// and each frame lies where the device played it. The device may play on between the punch-in and
// the first frame it captures: the recording then begins at that frame (told through `moved`
// before it is pushed), so the audio before it stays as it was. After a loop-back the pass goes on
// after what the file holds. Pass's worker only.
class InputPlacer {
public:
    InputPlacer(boost::intrusive_ptr<AudioInputSource> input, int64_t start, uint64_t loops,
                std::function<void(int64_t)> moved)
        : input_(std::move(input)), start_(start), loops_(loops), moved_(std::move(moved))
    {
    }

    // Input channels beyond the frame's `planeCount` record silence.
    void Place(int64_t position, uint64_t loops, const float* const* planes, int32_t planeCount, int32_t count)
    {
        if (count <= 0 || failed_)
            return;
        if (loops != loops_) {
            loops_ = loops;
            lead_ = written_ - (position - start_);
        }
        if (!begun_ && loops == loops_ && position > start_) {
            start_ = position;
            if (moved_)
                moved_(start_);
        }
        begun_ = true;
        const int64_t at = position - start_ + lead_;
        // Frames played before the recording's start (or where the file holds audio already).
        const int64_t skip = std::max<int64_t>(0, written_ - at);
        if (skip >= count)
            return;
        const int channels = input_->GetAudioFormat().GetChannelCount();
        const int64_t frames = count - skip;
        if (channels > planeCount && unheard_.size() < size_t(frames))
            unheard_.assign(size_t(frames), 0.0f);
        from_.resize(size_t(channels));
        for (int c = 0; c < channels; ++c)
            from_[size_t(c)] = c < planeCount ? planes[c] + skip : unheard_.data();
        int64_t gap = at + skip - written_;
        // A long gap goes in pieces; the last piece travels with the frames, as one buffer.
        constexpr int64_t kSilencePiece = 65536;
        if (gap > kSilencePiece) {
            const std::vector<float> silence(size_t(kSilencePiece), 0.0f);
            const std::vector<const float*> quiet(size_t(channels), silence.data());
            for (; gap > kSilencePiece; gap -= kSilencePiece)
                if (!Push(quiet.data(), kSilencePiece))
                    return;
        }
        if (gap <= 0) {
            Push(from_.data(), frames);
            return;
        }
        std::vector<float> joined(size_t(channels) * size_t(gap + frames), 0.0f);
        std::vector<const float*> ptrs(static_cast<size_t>(channels));
        for (int c = 0; c < channels; ++c) {
            float* plane = joined.data() + size_t(c) * size_t(gap + frames);
            std::copy_n(from_[size_t(c)], frames, plane + gap);
            ptrs[size_t(c)] = plane;
        }
        Push(ptrs.data(), gap + frames);
    }

private:
    bool Push(const float* const* planes, int64_t count)
    {
        if (!input_->PushFrames(planes, count)) {
            // Nothing records any more, or the file is full: later frames would lie wrongly.
            failed_ = true;
            return false;
        }
        written_ += count;
        return true;
    }

    const boost::intrusive_ptr<AudioInputSource> input_;
    int64_t start_;
    uint64_t loops_;
    int64_t written_ = 0; // frames the file holds
    int64_t lead_ = 0;    // file frame minus time-line offset from the start, in this loop pass
    bool failed_ = false;
    bool begun_ = false; // the first frames came
    std::function<void(int64_t)> moved_;
    std::vector<const float*> from_;
    std::vector<float> unheard_; // silence for the input's channels the frames do not have
};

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
        if (stream_) {
            stream_->SetRecordingBufferSizeInfo(nullptr);
            stream_->EndRecording();
        }
        if (session_) {
            session_->SetRecordingBufferSizeInfo(nullptr);
            session_->EndRecording();
        }
    }

    bool IsRecordCapable() const override { return stream_ != nullptr || session_ != nullptr; }

protected:
    // Record: the device's input, as the pass takes it, goes to the stream's input (one in the
    // sequence's format unless one was given), which writes it into the sequence from `position`,
    // each frame where the device played it.
    void OnRecordingStarting(int64_t position) override
    {
        if (session_) {
            // A session records into the clips armed on its armed tracks, each from its track's input.
            // The pass's frames have the mix's channels, known once the renderer has a snapshot.
            const boost::intrusive_ptr<MultitrackSequenceRenderer> renderer = session_->GetMultitrackSequenceRenderer();
            if (renderer->GetChannelCount() == 0)
                renderer->Refresh();
            SetRecorder(session_->BeginRecording(std::max(renderer->GetChannelCount(), 1), GetLoopBackCount()));
            session_->SetRecordingBufferSizeInfo(BufferSizeInfo());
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
        stream_->SetRecordingBufferSizeInfo(BufferSizeInfo());
        // The stream's and the player's start follow a punch-in to where capture began; the
        // recorder is dropped (under the engine's lock) before either can go.
        const std::shared_ptr<std::atomic<int64_t>> start = stream_->GetRecordingStart();
        auto placer = std::make_shared<InputPlacer>(input, std::max<int64_t>(position, 0), GetLoopBackCount(),
                                                    [this, start](int64_t moved) {
                                                        if (start)
                                                            start->store(moved);
                                                        MoveRecordingStartPosition(moved);
                                                    });
        SetRecorder([placer](int64_t at, uint64_t loops, const float* const* planes, int32_t channels, int32_t count) {
            placer->Place(at, loops, planes, channels, count);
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
        if (stream_) {
            stream_->SetRecordingBufferSizeInfo(nullptr);
            stream_->EndRecording();
        }
        if (session_) {
            session_->SetRecordingBufferSizeInfo(nullptr);
            session_->EndRecording();
        }
    }

private:
    // The streams count the recording buffer by this player's ring of input frames; the streams
    // outlive no recording of it (cleared as the recording ends and when the player goes).
    std::function<void(int64_t&, int64_t&)> BufferSizeInfo() const
    {
        return [this](int64_t& capacity, int64_t& used) { GetRecordingBufferSizeInfo(capacity, used); };
    }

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
