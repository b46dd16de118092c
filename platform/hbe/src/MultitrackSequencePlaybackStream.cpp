#include "hbe/MultitrackSequencePlaybackStream.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "hbe/AudioClipTrack.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/AudioSourceBlock.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvaudiodevice/DevicePort.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"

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
    connections_.emplace_back(s.GetDurationChangedSignal().connect([this](int64_t oldDuration, int64_t newDuration) {
        OnSessionChanged();
        NotifyStreamDurationChanged(oldDuration, newDuration);
    }));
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

// --- recording

/// One recording clip of a pass: its file, the part of the time line it takes, and the input
/// channel each of its channels comes from. Written on the pass's worker only.
struct MultitrackSequencePlaybackStream::RecordingTake {
    boost::intrusive_ptr<AudioSourceSequenceClip> clip;
    boost::intrusive_ptr<afs::VirtualAudioFile> file;
    int64_t start = 0;
    int64_t end = 0;
    bool punchRegion = false;
    std::vector<int> inputs; // per channel of the file; -1: silence
    bool fed = false;        // the track's port is one of the device's
    int64_t written = 0;
    uint64_t pass = 0;       // the loop pass being written
    int64_t passBase = 0;    // where in the file that pass's clip start lies
};

namespace {

void RecordingTrace(const std::string& message)
{
    static zvcore::debug::TraceChannel channel("HvLog.Recording", 2);
    channel(message);
}

/// The input channel carrying `label` on the port, else the port's channel at the same place.
int InputChannelFor(const zvaudiodevice::DevicePort& port, zvmediatypes::AudioChannelLabel label, int index)
{
    const int32_t mapped = port.GetSourceChannelIndexForChannelLabel(label);
    if (mapped >= 0)
        return mapped;
    return index < port.GetChannelCount() ? index : -1;
}

} // namespace

MultitrackSequencePlaybackStream::Recorder MultitrackSequencePlaybackStream::BeginRecording(int32_t inputChannels,
                                                                                          uint64_t loopBacks)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return {};
    EndRecording();
    const boost::intrusive_ptr<AudioTrackGroup> group = sequence_->GetAudioTrackGroup();
    int32_t index = -1;
    for (auto it = group->AudioClipTrackBegin(); it != group->AudioClipTrackEnd(); ++it) {
        ++index;
        const boost::intrusive_ptr<AudioClipTrack> track = *it;
        if (!track || !track->IsArmedForRecord() || track->GetInputPortID() == -1)
            continue;
        const zvaudiodevice::DevicePortPtr port = zvaudiodevice::GetPort(track->GetInputPortID(), true);
        for (auto c = track->ClipBegin(); c != track->ClipEnd(); ++c) {
            auto* clip = dynamic_cast<AudioSourceSequenceClip*>(c->get());
            const boost::intrusive_ptr<AudioSourceSequence> source = clip ? clip->GetTrueAudioSourceSequence() : nullptr;
            if (!clip || !clip->IsArmedForRecord() || !source)
                continue;
            const AudioFormat format = source->GetAudioFormat();
            zvcore::UTF16String why;
            const boost::intrusive_ptr<afs::VirtualAudioFile> file =
                afs::AudioFileSystem::AudioFileCreateNormal(format.GetSampleRate(), format.GetChannelLayout(), &why);
            if (!file) {
                RecordingTrace("A clip is not recorded: " + zvcore::UTF16to8(why));
                continue;
            }
            auto take = std::make_shared<RecordingTake>();
            take->clip = clip;
            take->file = file;
            take->start = clip->GetStartTime();
            take->punchRegion = clip->HasPunchRegion();
            take->end = take->punchRegion ? clip->GetEndTime() : std::numeric_limits<int64_t>::max();
            take->fed = port != nullptr;
            for (int ch = 0; ch < format.GetChannelCount(); ++ch) {
                const int input = port ? InputChannelFor(*port, format.GetChannelLayout()[size_t(ch)], ch) : -1;
                take->inputs.push_back(input < inputChannels ? input : -1);
            }
            takes_.push_back(take);
            if (recordingTracks_.empty() || recordingTracks_.back() != index)
                recordingTracks_.push_back(index);
            // Announced at once: the session keeps a crash-recovery copy from the file.
            clip->SetRecordedVirtualAudioFile(file);
        }
    }
    if (takes_.empty())
        return {};
    std::vector<std::shared_ptr<RecordingTake>> takes = takes_;
    auto silence = std::make_shared<std::vector<float>>();
    return [takes, silence, loopBacks](int64_t from, uint64_t loops, const float* const* planes, int32_t planeCount,
                                       int32_t count) {
        const int64_t to = from + count;
        const uint64_t pass = loops > loopBacks ? loops - loopBacks : 0;
        for (const std::shared_ptr<RecordingTake>& take : takes) {
            if (pass > take->pass) {
                // A new loop pass: after the passes before it, where the clip will show it.
                take->pass = pass;
                take->passBase =
                    take->punchRegion ? int64_t(pass) * (take->end - take->start) : std::max(take->written, take->passBase);
            }
            const int64_t first = std::max(from, take->start);
            const int64_t last = std::min(to, take->end);
            if (!take->fed || first >= last)
                continue;
            // Where the frame played at `first` belongs in the file: what the file holds already
            // (a pass that ran on past the punch region's end) is kept.
            const int64_t at = take->passBase + (first - take->start);
            const int64_t skip = std::max<int64_t>(0, take->written - at);
            if (skip >= last - first)
                continue;
            const int64_t frames = last - first - skip;
            // The silence is written in pieces: a gap can be long, the buffer stays small.
            constexpr int64_t kSilencePiece = 65536;
            if (silence->size() < size_t(std::max(frames, kSilencePiece)))
                silence->assign(size_t(std::max(frames, kSilencePiece)), 0.0f);
            std::vector<const float*> channels(take->inputs.size(), silence->data());
            for (int64_t gap = at - take->written; gap > 0; gap -= kSilencePiece) {
                const int64_t piece = std::min(gap, kSilencePiece);
                if (!take->file->WriteChannels(channels.data(), piece))
                    break;
                take->written += piece;
            }
            // Frames after a refused gap would land early: they are lost like frames the file
            // refuses, and the next ones fill the gap again first.
            if (take->written < at)
                continue;
            for (size_t ch = 0; ch < take->inputs.size(); ++ch)
                if (take->inputs[ch] >= 0 && take->inputs[ch] < planeCount)
                    channels[ch] = planes[take->inputs[ch]] + (first - from + skip);
            if (take->file->WriteChannels(channels.data(), frames))
                take->written += frames;
        }
    };
}

void MultitrackSequencePlaybackStream::EndRecording()
{
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    const std::vector<std::shared_ptr<RecordingTake>> takes = std::move(takes_);
    takes_.clear();
    recordingTracks_.clear();
    for (const std::shared_ptr<RecordingTake>& take : takes) {
        const int64_t frames = take->file->GetSampleCount();
        const boost::intrusive_ptr<AudioSourceSequence> source = take->clip->GetTrueAudioSourceSequence();
        if (frames > 0 && source) {
            const std::vector<AudioBlockReferences> refs =
                AudioSourceBlock::CreateBlocksFromMultiChannelSource(0, frames, 0, take->file);
            const AudioFormat format = take->file->GetFormat();
            AudioSelection recorded;
            for (size_t ch = 0; ch < refs.size() && int(ch) < source->GetChannelCount(); ++ch)
                recorded[unsigned(ch)] = AudioSourceChannelSelectionInfo(0, format.GetSampleRate(), refs[ch],
                                                                         format.GetChannelDescription(int(ch)));
            source->AddAudio(recorded, true);
            const zvcore::UTF16String& path = take->clip->GetRecordedFilePath();
            AudioFileWriteSettings settings;
            settings.sampleType = pliox::AudioSampleType(take->clip->GetRecordingBitDepth());
            zvcore::UTF16String why;
            if (!path.empty() && !WriteAudioFile(zvcore::UTF16to8(path), *source, 0, -1, settings, &why)) {
                RecordingTrace("A recording could not be written: " + zvcore::UTF16to8(why));
                writeFailures_.push_back({path, zvcore::UTF16to8(why)});
            }
        }
        // Set again because it grew: the last crash-recovery copy holds all of it.
        if (take->clip->GetRecordedVirtualAudioFile() == take->file)
            take->clip->SetRecordedVirtualAudioFile(take->file);
    }
}

void MultitrackSequencePlaybackStream::GetRecordingBufferSizeInfo(int64_t& capacity, int64_t& used) const
{
    capacity = 0;
    used = 0;
    if (bufferSizeInfo_ && !recordingTracks_.empty())
        bufferSizeInfo_(capacity, used);
}

std::vector<MultitrackSequencePlaybackStream::TakeWriteFailure> MultitrackSequencePlaybackStream::TakeWriteFailures()
{
    std::vector<TakeWriteFailure> failures;
    failures.swap(writeFailures_);
    return failures;
}

} // namespace hbe
