/*
 * Serves one AudioSourceSequence to a player and records into it. For playback, CreateRenderSource
 * copies the sequence's audio at that moment into a source of its own. For recording,
 * BeginRecording makes a new file and attaches it to the input; each reported buffer comes back
 * through a callback to PlaceRecordedFrames, which puts blocks referring to that file into the
 * sequence and then fires the block signal. The channel mask, the monitoring flag and the
 * buffer-size callback are guarded by mutex_; the input and the current pass are not.
 */
#include "hbe/AudioSourceSequencePlaybackStream.h"

#include <algorithm>
#include <utility>

#include "AudioFileRegion.h"
#include "BlockAccess.h"
#include "hbe/AudioInputSource.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/PlayerAudioFileInterface.h"
#include "hbe/RecordingBlockSignal.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/threads/Threads.h"

namespace hbe {

namespace {

void TraceLine(const std::string& message)
{
    static zvcore::debug::TraceChannel channel("HvLog.Recording", 2);
    channel(message);
}

} // namespace

/// One recording pass: its file, where its first frame goes and which channel each input channel
/// feeds. Shared with the buffers on their way to the main thread.
struct AudioSourceSequencePlaybackStream::Pass {
    // The cell the stream holds as self_. The stream's destructor sets its content to null, which
    // is how a late callback learns that the stream is gone.
    std::shared_ptr<AudioSourceSequencePlaybackStream*> stream;
    boost::intrusive_ptr<PlayerAudioFileInterface> fileInterface;
    boost::intrusive_ptr<afs::VirtualAudioFile> file;
    /// Moved at most before the first frame is pushed (see GetRecordingStart).
    std::shared_ptr<std::atomic<int64_t>> start = std::make_shared<std::atomic<int64_t>>(0);
    /// Per input channel, the sequence's channel it goes to; -1: none.
    std::vector<int> targets;
    /// File frames placed so far (the buffers arrive in order).
    int64_t placedUpTo = 0;
};

AudioSourceSequencePlaybackStream::AudioSourceSequencePlaybackStream(boost::intrusive_ptr<AudioSourceSequence> sequence)
    : sequence_(std::move(sequence)), self_(std::make_shared<AudioSourceSequencePlaybackStream*>(this)),
      recordingBlock_(std::make_unique<RecordingBlockSignal>())
{
}

AudioSourceSequencePlaybackStream::~AudioSourceSequencePlaybackStream()
{
    EndRecording();
    // Buffers still on their way find no stream.
    *self_ = nullptr;
}

boost::intrusive_ptr<AudioSourceSequence> AudioSourceSequencePlaybackStream::GetAudioSourceSequence() const
{
    return sequence_;
}

// The mask is read once per pass, in BeginRecording, so a change made while recording counts from
// the next pass. An empty mask enables all channels.
void AudioSourceSequencePlaybackStream::SetEnabledChannelsForRecording(const std::vector<bool>& channels)
{
    std::lock_guard lock(mutex_);
    enabledChannels_ = channels;
}

std::vector<bool> AudioSourceSequencePlaybackStream::GetEnabledChannelsForRecording() const
{
    std::lock_guard lock(mutex_);
    return enabledChannels_;
}

void AudioSourceSequencePlaybackStream::SetInputMonitoring(bool on)
{
    std::lock_guard lock(mutex_);
    inputMonitoring_ = on;
}

namespace {

// Reads the pieces captured when the pass began; the sequence may change meanwhile.
class SequenceRenderSource final : public zvplayer::AudioRenderSource {
public:
    // pieces_ points at entries inside this object's own audio_, so audio_ must not change after
    // construction. A channel without valid audio gets null and renders as silence.
    SequenceRenderSource(AudioSelection audio, int32_t channels) : audio_(std::move(audio)), channels_(channels)
    {
        for (int32_t c = 0; c < channels_; ++c) {
            const auto it = audio_.find(static_cast<unsigned int>(c));
            pieces_.push_back(it != audio_.end() && it->second.IsValid() ? &it->second : nullptr);
        }
    }
    int32_t GetChannelCount() const override { return channels_; }
    void Render(int64_t position, int32_t count, float* const* planes) override
    {
        for (int32_t c = 0; c < channels_; ++c) {
            float* to = planes[c];
            const AudioSourceChannelSelectionInfo* piece = pieces_[size_t(c)];
            int64_t from = position;
            int32_t left = count;
            // Before the piece (or the file): silence.
            const int64_t start = piece ? piece->GetStart() : 0;
            // With a piece starting at 100, a request for 20 frames at 90 writes 10 zeros and then
            // reads 10 frames from the piece's frame 0. Without a piece the zeros take the whole
            // request, so left is 0 and the null piece is not used below.
            if (!piece || from < start) {
                const int32_t quiet = piece ? int32_t(std::min<int64_t>(left, start - from)) : left;
                std::fill_n(to, quiet, 0.0f);
                to += quiet;
                from += quiet;
                left -= quiet;
            }
            if (left > 0)
                piece->ReadSamples(from - start, left, to);
        }
    }

private:
    AudioSelection audio_;
    int32_t channels_;
    std::vector<const AudioSourceChannelSelectionInfo*> pieces_;
};

} // namespace

std::unique_ptr<zvplayer::AudioRenderSource> AudioSourceSequencePlaybackStream::CreateRenderSource() const
{
    AudioSelection audio;
    if (sequence_->GetDuration() > 0)
        sequence_->CopyAllBlocksInTimeRange(audio, 0, sequence_->GetDuration());
    return std::make_unique<SequenceRenderSource>(std::move(audio), std::max(sequence_->GetChannelCount(), 1));
}

void AudioSourceSequencePlaybackStream::GetRecordingBufferSizeInfo(int64_t& capacity, int64_t& used) const
{
    // Both stay 0 when no callback is set. The callback runs with mutex_ held, so it cannot be
    // replaced during a call.
    capacity = 0;
    used = 0;
    std::lock_guard lock(mutex_);
    if (bufferSizeInfo_)
        bufferSizeInfo_(capacity, used);
}

void AudioSourceSequencePlaybackStream::SetRecordingBufferSizeInfo(BufferSizeInfo info)
{
    std::lock_guard lock(mutex_);
    bufferSizeInfo_ = std::move(info);
}

int64_t AudioSourceSequencePlaybackStream::GetDuration() const { return sequence_->GetDuration(); }

double AudioSourceSequencePlaybackStream::GetTimeScale() const { return sequence_->GetSampleRate(); }

bool AudioSourceSequencePlaybackStream::IsInputMonitoring() const
{
    std::lock_guard lock(mutex_);
    return inputMonitoring_;
}

// --- recording

void AudioSourceSequencePlaybackStream::SetAudioInputSource(boost::intrusive_ptr<AudioInputSource> source)
{
    if (source == input_)
        return;
    // Ending the pass detaches it from input_, so this must happen while input_ is still the old
    // source.
    EndRecording();
    input_ = std::move(source);
}

boost::intrusive_ptr<AudioInputSource> AudioSourceSequencePlaybackStream::GetAudioInputSource() const { return input_; }

RecordingBlockSignal& AudioSourceSequencePlaybackStream::GetRecordingSourceBlockSelectionReadySignal()
{
    return *recordingBlock_;
}

// Off the main thread this changes nothing. Otherwise a running pass ends first, even if the new
// one then fails for want of an input, a matching rate or a file.
bool AudioSourceSequencePlaybackStream::BeginRecording(int64_t position)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    EndRecording();
    if (!input_)
        return false;
    const AudioFormat format = input_->GetAudioFormat();
    // File frame n goes to sequence position start + n with no conversion, which keeps the right
    // speed only when both rates agree.
    if (format.GetSampleRate() != sequence_->GetSampleRate()) {
        TraceLine("Not recording: the input's rate (" + std::to_string(format.GetSampleRate()) +
                  " Hz) is not the sequence's (" + std::to_string(sequence_->GetSampleRate()) + " Hz).");
        return false;
    }
    zvcore::UTF16String why;
    boost::intrusive_ptr<afs::VirtualAudioFile> file =
        afs::AudioFileSystem::AudioFileCreateNormal(format.GetSampleRate(), format.GetChannelLayout(), &why);
    if (!file) {
        TraceLine("Not recording: " + zvcore::UTF16to8(why));
        return false;
    }
    auto pass = std::make_shared<Pass>();
    pass->stream = self_;
    pass->file = file;
    pass->fileInterface = new PlayerAudioFileInterface(file);
    pass->start->store(std::max<int64_t>(position, 0));
    const std::vector<bool> enabled = GetEnabledChannelsForRecording();
    for (int c = 0; c < format.GetChannelCount(); ++c) {
        // With a two-channel sequence, a four-channel input and the mask {false, true}, the
        // targets are -1, 1, -1, -1: channel 0 is switched off, and 2 and 3 have no counterpart in
        // the sequence.
        const bool on = c < sequence_->GetChannelCount() && (enabled.empty() || (size_t(c) < enabled.size() && enabled[size_t(c)]));
        pass->targets.push_back(on ? c : -1);
    }
    // The callback holds the pass itself and does not look at pass_, so a buffer delivered after
    // EndRecording is still placed by the start and targets of its own pass.
    input_->AttachRecording(pass->fileInterface, [pass](int64_t offset, int64_t count) {
        if (AudioSourceSequencePlaybackStream* stream = *pass->stream)
            stream->PlaceRecordedFrames(*pass, offset, count);
    });
    TraceLine("Recording from " + std::to_string(pass->start->load()) + ".");
    pass_ = std::move(pass);
    return true;
}

std::shared_ptr<std::atomic<int64_t>> AudioSourceSequencePlaybackStream::GetRecordingStart() const
{
    // This is the pass's own cell, not a copy: a value stored in it decides where the buffers go.
    // Null when no pass is running.
    return pass_ ? pass_->start : nullptr;
}

void AudioSourceSequencePlaybackStream::EndRecording()
{
    if (!pass_)
        return;
    if (input_)
        input_->DetachRecording(pass_->fileInterface);
    pass_.reset();
}

// True when frames [from, to) of the pass's file still lie without a gap, in order, at start +
// from in each channel the pass feeds. If an edit has changed that stretch, the caller places the
// new buffer on its own and leaves the edit alone.
bool AudioSourceSequencePlaybackStream::StillHoldsRecorded(const Pass& pass, int64_t from, int64_t to) const
{
    for (size_t c = 0; c < pass.targets.size(); ++c) {
        if (pass.targets[c] < 0)
            continue;
        AudioSelection held;
        const AudioSourceChannelGroup group = sequence_->GetAudioSourceChannelGroup(std::vector<int>{pass.targets[c]});
        const int64_t start = pass.start->load();
        if (!sequence_->CopyBlocksInTimeRange(group, held, start + from, start + to) || held.size() != 1)
            return false;
        int64_t frame = from;
        for (const AudioBlockReference& ref : held.begin()->second.GetBlocks()) {
            // Each reference must read on from where the last one stopped: after 200 frames from
            // file frame 2000, the next has to begin at 2200.
            if (!ref.block || detail::BlockAccess::File(*ref.block) != pass.file.get() ||
                detail::BlockAccess::FileChannel(*ref.block) != int(c) ||
                detail::BlockAccess::FirstFrame(*ref.block) + ref.offset != frame)
                return false;
            frame += ref.length;
        }
        if (frame != to)
            return false;
    }
    return true;
}

void AudioSourceSequencePlaybackStream::PlaceRecordedFrames(Pass& pass, int64_t offset, int64_t count)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    AudioSourceSequence& sequence = *sequence_;
    // Copied before AddAudio, so that the signal can hand its slots the audio as it was.
    AudioSelection before;
    if (sequence.GetDuration() > 0)
        sequence.CopyAllBlocksInTimeRange(before, 0, sequence.GetDuration());

    // The buffer and what this pass put before it in the same region of the file become one
    // piece, as long as the sequence still holds that audio where it went.
    const int fileChannels = pass.file->GetFormat().GetChannelCount();
    // If regions were 1000 frames long, offset 2300 would give 2000, and frames 2000 to 2300 would
    // be placed again together with the new ones.
    const int64_t regionStart = offset - offset % AudioFileRegion::RegionLength(fileChannels);
    int64_t from = offset;
    if (regionStart < offset && pass.placedUpTo == offset && StillHoldsRecorded(pass, regionStart, offset))
        from = regionStart;
    pass.placedUpTo = offset + count;

    const int64_t start = pass.start->load();
    // With start 48000, from 2000, offset 2300 and count 512, the blocks cover sequence positions
    // 50000 to 50812 and read the file from frame 2000.
    const std::vector<AudioBlockReferences> refs = AudioSourceBlock::CreateBlocksFromMultiChannelSource(
        start + from, start + offset + count, from, pass.file);
    if (refs.size() != size_t(fileChannels))
        return;
    const AudioFormat format = pass.file->GetFormat();
    AudioSelection recorded;
    for (int c = 0; c < fileChannels; ++c)
        if (pass.targets[size_t(c)] >= 0)
            recorded[unsigned(pass.targets[size_t(c)])] = AudioSourceChannelSelectionInfo(
                start + from, format.GetSampleRate(), refs[size_t(c)], format.GetChannelDescription(c));
    if (recorded.empty())
        return;
    // A slot may let go of the player, and with it of this stream.
    const boost::intrusive_ptr<AudioSourceSequencePlaybackStream> keep(this);
    // Added before the signal fires, so slots find the new frames in the sequence. The signal
    // names the new buffer alone, not the earlier frames placed again with it.
    sequence.AddAudio(recorded, true);
    (*recordingBlock_)(start + offset, count, before);
}

} // namespace hbe
