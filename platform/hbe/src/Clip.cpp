/*
 * Implements timeline clips: a base with times, properties, queued jobs and change notices, and on
 * top of it audio clips, clips that play an audio sequence, and video clips over a media reader. A
 * setter that reports a change first drops an equal value, then stores the new one and notifies,
 * which reaches the container even while listeners are held back. Cloning goes through the copy
 * constructors and then shows source and copy to the registered handlers. Crossfade partners,
 * component notices and followed sequences refer back to a clip by plain pointer, so its
 * destructors undo those ties.
 */
#include "hbe/Clip.h"

#include "hbe/afs/VirtualAudioFile.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "ComponentInfoCodec.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioTrack.h"
#include "hbe/AudioMuteComp.h"
#include "hbe/AudioOutputComp.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ClipContainer.h"
#include "hbe/MediaReader.h"
#include "hbe/PropertyList.h"
#include "hbe/afs/VirtualAudioFile.h"

namespace hbe {

// --- clips

namespace {

// One list for the whole process; handlers are added and not removed, so what they capture must
// stay valid.
struct CloneHandlers {
    std::mutex mutex;
    std::vector<Clip::CloneHandler> handlers;
};

CloneHandlers& TheCloneHandlers()
{
    // Built on first use, so a handler can be registered while other statics are still being set
    // up.
    static CloneHandlers handlers;
    return handlers;
}

} // namespace

Clip::Clip() : properties_(PropertyList::Create()) {}

Clip::ClipPropertyChangedSignal& Clip::GetClipPropertyChangedSignal()
{
    // The property list is listened to only once somebody asks for this signal, which spares other
    // clips the connection.
    if (!hearsProperties_)
        HearProperties();
    return propertyChanged_.Get();
}

void Clip::HearProperties()
{
    hearsProperties_ = true;
    // The list may outlive the clip (callers hold it): the connection goes with the clip.
    propertiesHeard_ = properties_->GetPropertyChangedSignal().connect(
        [this](PropertyList&, bool interim, const PropertyList::Key& key, const PropertyList::PathSet& paths) {
            // Interim changes, such as the steps of an edit still going on, are not passed on.
            if (!interim && !propertyChanged_.empty())
                propertyChanged_(boost::intrusive_ptr<Clip>(this), key, paths);
        });
}

void Clip::ObserveClipCloning(CloneHandler handler)
{
    if (!handler)
        return;
    CloneHandlers& registry = TheCloneHandlers();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.handlers.push_back(std::move(handler));
}

// Runs the handlers on a finished copy and hands that copy back. The list is copied under the lock
// and called without it, so a handler may register another one without a deadlock.
boost::intrusive_ptr<Clip> Clip::Cloned(boost::intrusive_ptr<Clip> clone) const
{
    std::vector<CloneHandler> handlers;
    {
        CloneHandlers& registry = TheCloneHandlers();
        std::lock_guard<std::mutex> lock(registry.mutex);
        handlers = registry.handlers;
    }
    if (!handlers.empty()) {
        // Handlers take a non-const clip, and the reference keeps the source alive while they run.
        const boost::intrusive_ptr<Clip> source(const_cast<Clip*>(this));
        for (const CloneHandler& handler : handlers)
            handler(source, clone);
    }
    return clone;
}

// Both kinds of copy share the times, look and offline state and get a property list of their own,
// so edits to one clip's properties do not show in the other. The container, listeners, change
// notice and queued jobs are not taken over: a copy starts outside any container.
Clip::Clip(const Clip& other, bool full)
    : RefCountedObject(other),
      start_(other.start_),
      end_(other.end_),
      inPoint_(other.inPoint_),
      hue_(other.hue_),
      name_(other.name_),
      offline_(other.offline_),
      offlineID_(other.offlineID_),
      properties_(other.properties_->Clone())
{
    if (full) {
        zOrder_ = other.zOrder_;
        selected_ = other.selected_;
        locked_ = other.locked_;
        alert_ = other.alert_;
    }
}

Clip::~Clip() = default;

void Clip::SetZOrder(int32_t zOrder)
{
    if (zOrder == zOrder_)
        return;
    // The container keeps a count per z-order for its top one.
    if (container_)
        container_->CountZOrder(zOrder_, -1);
    zOrder_ = zOrder;
    if (container_)
        container_->CountZOrder(zOrder_, 1);
}

// The time setters all end here, so limits and notices live in one place. An end before the start
// gives an empty clip and a negative in point becomes 0: (100, 40, -5) is stored as 100, 100, 0.
void Clip::SetTimes(int64_t start, int64_t end, int64_t inPoint)
{
    end = std::max(end, start);
    inPoint = std::max<int64_t>(inPoint, 0);
    if (start == start_ && end == end_ && inPoint == inPoint_)
        return;
    const int64_t oldStart = start_;
    const int64_t oldDuration = end_ - start_;
    start_ = start;
    end_ = end;
    inPoint_ = inPoint;
    // The container hears before any listener. It is given the old start and duration because the
    // clip already holds the new ones.
    if (container_)
        container_->TimesChanged(*this, oldStart, oldDuration);
    NotifyChanged();
    // Moving a clip fires both signals, trimming one side fires one, and a new in point alone
    // fires neither.
    const bool startMoved = start_ != oldStart, endMoved = end_ != oldStart + oldDuration;
    if (startMoved && !startChanged_.empty())
        startChanged_(boost::intrusive_ptr<Clip>(this));
    if (endMoved && !endChanged_.empty())
        endChanged_(boost::intrusive_ptr<Clip>(this));
}

void Clip::SetStartTime(int64_t start)
{
    // Moving keeps the length; a move past the end of the time base would overflow it.
    const int64_t duration = end_ - start_;
    // At the limit the clip gets shorter instead: with a length of 100 and a start 40 below
    // INT64_MAX, the length left is 40.
    const int64_t end = start > INT64_MAX - duration ? INT64_MAX : start + duration;
    SetTimes(start, end, inPoint_);
}

void Clip::SetEndTime(int64_t end) { SetTimes(start_, end, inPoint_); }
void Clip::SetContentInPoint(int64_t inPoint) { SetTimes(start_, end_, inPoint); }
void Clip::SetStartTimeAndContentInPoint(int64_t start, int64_t inPoint) { SetTimes(start, end_, inPoint); }

// The in point moves by the same amount as the start, so the remaining content keeps its place on
// the timeline: start 100 with in point 20, trimmed to 130, gives in point 50.
void Clip::TrimStart(int64_t start) { SetTimes(start, end_, inPoint_ + (start - start_)); }

// Ranges are half-open: a clip from 0 to 100 does not overlap a range starting at 100. An empty
// clip or an empty range overlaps nothing.
bool Clip::IsOverlappingRange(int64_t start, int64_t length) const
{
    if (length <= 0)
        return false;
    const int64_t end = start > INT64_MAX - length ? INT64_MAX : start + length;
    return start_ < end && end_ > start && end_ > start_;
}

void Clip::SetHue(double hue)
{
    if (hue == hue_)
        return;
    hue_ = hue;
    NotifyChanged();
}

void Clip::SetName(const zvcore::UTF16String& name)
{
    if (name == name_)
        return;
    name_ = name;
    NotifyChanged();
}

void Clip::SetLockedInTime(bool locked)
{
    if (locked == locked_)
        return;
    locked_ = locked;
    NotifyChanged();
}

// Callers pass false for notify when they are constructing the clip or send one notice of their
// own afterwards.
void Clip::SetOffline(bool offline, bool notify)
{
    if (offline == offline_)
        return;
    offline_ = offline;
    if (notify)
        NotifyChanged();
}

void Clip::SetAlert(int32_t alert)
{
    if (alert == alert_)
        return;
    alert_ = alert;
    NotifyChanged();
}

void Clip::SetPreRenderDirty(bool dirty)
{
    // Without a container, or in one whose track is not an audio track, this does nothing.
    if (auto* track = container_ ? dynamic_cast<AudioTrack*>(container_->GetContainerTrack()) : nullptr)
        track->SetPreRenderDirtyState(dirty);
}

boost::intrusive_ptr<AsyncOperation> Clip::GetActiveProcessingJob() const { return job_; }
void Clip::SetActiveProcessingJob(const boost::intrusive_ptr<AsyncOperation>& job) { job_ = job; }

// Jobs wait in the order they were queued, and the key names the group they can be cancelled by.
// The dropped call runs only if the job is cancelled; an empty job is ignored along with its
// dropped call.
void Clip::QueueJobExecution(Job job, const zvcore::utility::Guid& key, Job dropped)
{
    if (job)
        jobs_.push_back(QueuedJob{key, std::move(job), std::move(dropped)});
}

bool Clip::DequeueJobExecution(Job& job)
{
    if (jobs_.empty())
        return false;
    // The job is handed out without being run, and its dropped call is thrown away with the entry.
    job = std::move(jobs_.front().job);
    jobs_.erase(jobs_.begin());
    return true;
}

void Clip::CancelQueuedJobs(const zvcore::utility::Guid& key)
{
    // Taken out first: a dropped call may queue again on this clip.
    std::vector<Job> dropped;
    // The stable partition keeps the queue order on both sides: with keys A, B, A, C, cancelling A
    // leaves B, C and calls the two dropped calls in turn.
    const auto kept = std::stable_partition(jobs_.begin(), jobs_.end(),
                                            [&](const QueuedJob& entry) { return entry.key != key; });
    for (auto entry = kept; entry != jobs_.end(); ++entry)
        if (entry->dropped)
            dropped.push_back(std::move(entry->dropped));
    // The queue is complete again before the first call runs, so a job queued from a dropped call
    // is kept.
    jobs_.erase(kept, jobs_.end());
    for (const Job& call : dropped)
        call();
}

boost::intrusive_ptr<PropertyList> Clip::GetPropertyList() const { return properties_; }

// Suspensions nest, and a surplus release is ignored. Changes made in the meantime are not sent
// afterwards; Refresh tells the listeners on demand, even while suspended.
void Clip::SuspendClipChangedSignal(bool suspend)
{
    if (suspend)
        ++suspended_;
    else if (suspended_ > 0)
        --suspended_;
}

// There is room for one notice, so a new holder replaces the former one. The holder pointer is
// only compared, never followed.
void Clip::SetChangeNotice(const void* holder, ChangeNotice notice)
{
    noticeHolder_ = holder;
    notice_ = std::move(notice);
}

void Clip::ReleaseChangeNotice(const void* holder)
{
    // A former holder that releases late must not remove its successor's notice.
    if (holder != noticeHolder_)
        return;
    noticeHolder_ = nullptr;
    notice_ = nullptr;
}

void Clip::Tell()
{
    if (!notice_ && changed_.empty())
        return;
    // Holds the clip while the callbacks run, as one of them may drop the last other reference.
    const boost::intrusive_ptr<Clip> self(this);
    // A copy: the holder may release its notice while it runs.
    if (notice_) {
        const ChangeNotice notice = notice_;
        notice(self);
    }
    if (!changed_.empty())
        changed_(self);
}

void Clip::Refresh() { Tell(); }

// For changes in what is heard that leave the clip's own fields alone, such as a gain or rack
// edit. The container is told, but its change count and the clip's listeners are not touched.
void Clip::NotifyPlayedAudioChanged()
{
    if (container_)
        container_->ClipsChanged();
}

void Clip::NotifyChanged()
{
    // Even while the signal is held back: the track's pre-render no longer matches the clip.
    if (container_) {
        // Raised before the container is told, so it already sees the new count.
        ++container_->changes_;
        container_->ClipsChanged();
    }
    if (suspended_ == 0)
        Tell();
}

// --- audio clips

AudioClip::AudioClip(const AudioFormat& sourceFormat)
    : gain_(AudioGainComp::Create()), mute_(AudioMuteComp::Create()), output_(AudioOutputComp::Create(sourceFormat)),
      sourceFormat_(sourceFormat)
{
    // Both fades use one parameter type, and this flag marks which of them fades in.
    fadeIn_.fadeIn = true;
    ConnectComponents();
}

AudioClip::AudioClip(const AudioClip& other, bool full)
    : Clip(other, full),
      sourceFormat_(other.sourceFormat_),
      channels_(other.channels_),
      stretch_(other.stretch_),
      scaledRatio_(other.scaledRatio_)
{
    fadeIn_.fadeIn = true;
    // A partial copy keeps the source format, channel choice and stretch but starts with default
    // fades, fresh components and no rack. A full copy clones the components, so the two clips do
    // not share settings.
    if (full) {
        fadeIn_ = other.fadeIn_;
        fadeOut_ = other.fadeOut_;
        autoCrossfade_ = other.autoCrossfade_;
        looped_ = other.looped_;
        if (other.rack_)
            rack_ = other.rack_->Clone();
        editParameters_ = other.editParameters_;
        values_ = other.values_;
        automationMode_ = other.automationMode_;
        gain_ = other.gain_->Clone();
        mute_ = other.mute_->Clone();
        output_ = other.output_->Clone();
    } else {
        gain_ = AudioGainComp::Create();
        mute_ = AudioMuteComp::Create();
        output_ = AudioOutputComp::Create(other.output_->GetAudioFormat());
    }
    ConnectComponents();
    // Has to follow the creation of the components, whose identifiers it reads.
    RenameComponentInfos(other);
}

// The handlers installed on the components capture this clip as a plain pointer, so each one set
// while connecting is taken back here. Unlinking then clears the crossfade pointers that other
// clips hold to this one.
AudioClip::~AudioClip()
{
    // The components and the rack may outlive the clip.
    mute_->SetChangeHandler({});
    gain_->ReleaseChangeNotice(this);
    for (const int envelope : {int(AudioGainComp::kVolume), int(AudioGainComp::kPan)})
        if (AudioParam* param = gain_->PeekAudioParams() ? gain_->PeekAudioParams()->PeekAudioParam(envelope) : nullptr)
            param->GetKeyframeContainer().ReleaseChangeNotice(this);
    if (rack_)
        rack_->ReleaseChangeNotice(this);
    Unlink();
}

// Called at the end of both constructors, once the components exist. A mute change counts as a
// change of the clip and reaches its listeners; gain, pan and rack changes only tell the container
// that the played audio differs.
void AudioClip::ConnectComponents()
{
    mute_->SetChangeHandler([this](bool) { NotifyChanged(); });
    // The mix reads the gain's volume and pan (and its bypass).
    gain_->SetChangeNotice(this, [this](int change) {
        if (change == AudioGainComp::kVolume || change == AudioGainComp::kPan ||
            change == AudioComponent::kBypassChange)
            NotifyPlayedAudioChanged();
    });
    // Keyframes have a notice of their own, separate from the component's, so both envelopes are
    // hooked up when they are present.
    for (const int envelope : {int(AudioGainComp::kVolume), int(AudioGainComp::kPan)})
        if (AudioParam* param = gain_->PeekAudioParams() ? gain_->PeekAudioParams()->PeekAudioParam(envelope) : nullptr)
            param->GetKeyframeContainer().SetChangeNotice(this, [this] { NotifyPlayedAudioChanged(); });
    HoldRack();
}

// Needed after each assignment of the rack, since the notice belongs to the rack object and not to
// the clip.
void AudioClip::HoldRack()
{
    if (rack_)
        rack_->SetChangeNotice(this, [this] { NotifyPlayedAudioChanged(); });
}

// The cloned property list still names the components of the source clip. Each entry is moved to
// the component in the same slot of this clip, and entries with no counterpart are dropped; after
// a partial copy, which has no rack, at most the gain's entries remain.
void AudioClip::RenameComponentInfos(const AudioClip& other)
{
    std::vector<ComponentKeyframeInfo> infos = detail::ReadComponentInfos(*GetPropertyList());
    if (infos.empty())
        return;
    std::map<zvcore::utility::Guid, zvcore::utility::Guid> renamed;
    // The slot is what the two clips have in common, so it pairs the old identifier with the new
    // one.
    for (ComponentSlot slot : other.GetComponentSlots())
        if (const auto mine = GetComponent(slot))
            renamed.emplace(other.GetComponent(slot)->GetGuid(), mine->GetGuid());
    std::vector<ComponentKeyframeInfo> kept;
    for (ComponentKeyframeInfo& info : infos)
        if (const auto it = renamed.find(info.component); it != renamed.end()) {
            info.component = it->second;
            kept.push_back(std::move(info));
        }
    detail::WriteComponentInfos(*GetPropertyList(), kept);
}

// The gain has a slot number of its own; other numbers index the rack. No rack, or a number past
// its slots, gives null.
boost::intrusive_ptr<AudioComponent> AudioClip::GetComponent(ComponentSlot slot) const
{
    if (slot == kComponentSlot_ClipGain)
        return gain_;
    if (!rack_ || slot >= AudioHvCompRack::kSlotCount)
        return nullptr;
    return rack_->GetSlotInfo(unsigned(slot)).component;
}

std::vector<ComponentSlot> AudioClip::GetComponentSlots() const
{
    // The gain comes first and is present in each clip; occupied rack slots follow in rack order.
    std::vector<ComponentSlot> slots{kComponentSlot_ClipGain};
    for (unsigned i = 0; rack_ && i < AudioHvCompRack::kSlotCount; ++i)
        if (rack_->GetSlotInfo(i).component)
            slots.push_back(ComponentSlot(i));
    return slots;
}

boost::intrusive_ptr<AudioGainComp> AudioClip::GetVolumeComp() const { return gain_; }
boost::intrusive_ptr<AudioMuteComp> AudioClip::GetMuteComp() const { return mute_; }
boost::intrusive_ptr<AudioOutputComp> AudioClip::GetOutputComp() const { return output_; }

// Links are one-way pointers, so both directions are cleared: first the clips that point here,
// then the entries this clip has with its own partners.
void AudioClip::Unlink()
{
    for (AudioClip* linker : linkers_) {
        if (linker->head_ == this)
            linker->head_ = nullptr;
        if (linker->tail_ == this)
            linker->tail_ = nullptr;
    }
    linkers_.clear();
    AudioClip* head = head_;
    AudioClip* tail = tail_;
    // Cleared before the partners are asked to forget this clip, since RemoveLinker keeps an entry
    // as long as a link to it remains.
    head_ = tail_ = nullptr;
    if (head)
        head->RemoveLinker(this);
    // One clip can be the partner on both sides and is then removed once.
    if (tail && tail != head)
        tail->RemoveLinker(this);
}

void AudioClip::AddLinker(AudioClip* clip)
{
    // A clip linked here by both its head and its tail still gets a single entry.
    if (std::find(linkers_.begin(), linkers_.end(), clip) == linkers_.end())
        linkers_.push_back(clip);
}

void AudioClip::RemoveLinker(AudioClip* clip)
{
    // Keep the entry while the clip still links here through its other side.
    if (clip->head_ == this || clip->tail_ == this)
        return;
    linkers_.erase(std::remove(linkers_.begin(), linkers_.end(), clip), linkers_.end());
}

// Sets this side only; the partner's own head and tail stay as they are. A clip given as its own
// partner counts as no partner.
void AudioClip::SetHeadCrossfadeClip(const boost::intrusive_ptr<AudioClip>& partner)
{
    AudioClip* next = partner.get() == this ? nullptr : partner.get();
    if (next == head_)
        return;
    AudioClip* old = head_;
    // Must change before the old partner is told, because RemoveLinker looks at this field to
    // decide whether the entry can go.
    head_ = next;
    if (old)
        old->RemoveLinker(this);
    if (next)
        next->AddLinker(this);
    NotifyChanged();
}

// Works as the head setter does, including the order of the pointer change and the two linker
// updates.
void AudioClip::SetTailCrossfadeClip(const boost::intrusive_ptr<AudioClip>& partner)
{
    AudioClip* next = partner.get() == this ? nullptr : partner.get();
    if (next == tail_)
        return;
    AudioClip* old = tail_;
    tail_ = next;
    if (old)
        old->RemoveLinker(this);
    if (next)
        next->AddLinker(this);
    NotifyChanged();
}

void AudioClip::SetFadeInParams(const FadeParams& params)
{
    if (params == fadeIn_)
        return;
    fadeIn_ = params;
    NotifyChanged();
}

void AudioClip::SetFadeOutParams(const FadeParams& params)
{
    if (params == fadeOut_)
        return;
    fadeOut_ = params;
    NotifyChanged();
}

void AudioClip::SetSourceAudioFormat(const AudioFormat& format)
{
    sourceFormat_ = format;
    // The output gets the format narrowed to the chosen channels, not the full source format.
    output_->SetAudioFormat(GetAudioFormat());
}

bool AudioClip::IsMuted() const { return mute_->IsMuted(); }

void AudioClip::SetMuted(bool muted) { mute_->SetMuted(muted); } // its handler tells the listeners

boost::intrusive_ptr<afs::VirtualAudioFile> AudioClip::GetRecordedVirtualAudioFile() const { return recordedFile_; }

void AudioClip::SetRecordedVirtualAudioFile(const boost::intrusive_ptr<afs::VirtualAudioFile>& file)
{
    // Set again with the same file, it tells the listeners the file grew.
    recordedFile_ = file;
    recordedFileChanged_(this);
}

void AudioClip::SetContentStart(int64_t start) { SetContentInPoint(start < 0 ? 0 : start); }

void AudioClip::SetLooped(bool looped)
{
    if (looped == looped_)
        return;
    looped_ = looped;
    NotifyChanged();
}

boost::intrusive_ptr<AudioHvCompRack> AudioClip::GetAudioHvCompRack() const { return rack_; }

int64_t AudioClip::GetLatency(int sampleRate) const { return rack_ ? rack_->GetLatency(sampleRate) : 0; }

void AudioClip::SetAudioHvCompRack(const boost::intrusive_ptr<AudioHvCompRack>& rack)
{
    if (rack == rack_)
        return;
    // A rack with nothing in it renders as no rack.
    const bool rendered = (rack_ && !rack_->Empty()) || (rack && !rack->Empty());
    if (rack_)
        rack_->ReleaseChangeNotice(this);
    rack_ = rack;
    HoldRack();
    if (rendered)
        NotifyPlayedAudioChanged();
}

boost::intrusive_ptr<AudioHvCompRack> AudioClip::GetOrCreateAudioHvCompRack()
{
    if (!rack_) {
        // A new rack is empty and changes nothing audible, so the container is not told.
        rack_ = AudioHvCompRack::Create(GetName());
        HoldRack();
    }
    return rack_;
}

boost::intrusive_ptr<AudioComponent> AudioClip::GetVolumeComponent() const { return GetVolumeComp(); }

// Volume and pan are two envelopes of the same gain component.
boost::intrusive_ptr<AudioComponent> AudioClip::GetPanComponent() const { return GetVolumeComp(); }

// An empty choice stands for all source channels, so a stereo source without a choice gives {0,
// 1}.
std::vector<int64_t> AudioClip::GetSourceChannels() const
{
    if (!channels_.empty())
        return channels_;
    // A negative channel count would turn into a huge size, hence the lower limit of 0.
    std::vector<int64_t> all(size_t(std::max(0, int(sourceFormat_.GetChannelCount()))));
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int64_t(i);
    return all;
}

// The layout lists the chosen channels in the order of the choice, with the sample rate and other
// settings of the source.
AudioFormat AudioClip::GetAudioFormat() const
{
    if (channels_.empty())
        return sourceFormat_;
    zvmediatypes::AudioChannelLayout layout;
    for (int64_t channel : channels_)
        layout.push_back(sourceFormat_.GetChannelDescription(int(channel)));
    AudioFormat format = sourceFormat_;
    format.SetChannelLayout(layout);
    return format;
}

void AudioClip::SetPartialSourceChannels(const std::vector<int64_t>& channels)
{
    // Channels the source does not have are left out: for stereo, {1, 5, -1} becomes {1}. If none
    // is left the list is empty, which means all channels.
    std::vector<int64_t> kept;
    kept.reserve(channels.size());
    for (int64_t channel : channels)
        if (channel >= 0 && channel < sourceFormat_.GetChannelCount())
            kept.push_back(channel);
    if (kept == channels_)
        return;
    channels_ = std::move(kept);
    // The output has to follow before listeners hear of the change, or they could read a channel
    // count that no longer fits.
    output_->SetAudioFormat(GetAudioFormat());
    NotifyChanged();
}

void AudioClip::SetStretchParameters(const StretchParameters& params)
{
    if (params == stretch_)
        return;
    stretch_ = params;
    NotifyChanged();
}

double AudioClip::GetStretchRatio() const
{
    // The negated comparison also catches NaN, which a test for zero or less would let through. A
    // disabled or unusable ratio counts as 1, so callers can scale by the result without checks.
    if (!IsStretchEnabled() || !(stretch_.stretchRatio > 0.0) || !std::isfinite(stretch_.stretchRatio))
        return 1.0;
    return stretch_.stretchRatio;
}

// --- audio source sequence clips

namespace {
AudioFormat FormatOf(const boost::intrusive_ptr<AudioSourceSequence>& sequence, const AudioFormat& fallback)
{
    return sequence ? sequence->GetAudioFormat() : fallback;
}
} // namespace

AudioSourceSequenceClip::AudioSourceSequenceClip(const AudioFormat& format,
                                                 boost::intrusive_ptr<AudioSourceSequence> trueSequence)
    : AudioClip(format), trueSequence_(std::move(trueSequence))
{
    // Nobody can be listening to a clip under construction, so no notice is sent.
    SetOffline(!trueSequence_, false);
    if (trueSequence_)
        SetOfflineContentID(trueSequence_->GetID());
    FollowSequences();
}

AudioSourceSequenceClip::AudioSourceSequenceClip(const AudioSourceSequenceClip& other, bool full)
    : AudioClip(other, full),
      trueSequence_(other.trueSequence_),
      activeSequence_(other.activeSequence_),
      activeDirty_(other.activeDirty_),
      stretchedStart_(other.stretchedStart_),
      stretchedEnd_(other.stretchedEnd_),
      conformingDuration_(other.conformingDuration_)
{
    // The active sequence is carried over in both kinds of copy, the proxy only in a full one.
    if (full) {
        proxySequence_ = other.proxySequence_;
        proxyDirty_ = other.proxyDirty_;
    }
    FollowSequences();
}

// Registers this clip with the sequences it refers to, and must run after a change to any of the
// three. The old registrations are dropped first and the list is rebuilt. A sequence used in two
// roles is registered once, so that one removal matches it.
void AudioSourceSequenceClip::FollowSequences()
{
    UnfollowSequences();
    for (const boost::intrusive_ptr<AudioSourceSequence>& sequence : {trueSequence_, activeSequence_, proxySequence_}) {
        if (!sequence || std::find(followed_.begin(), followed_.end(), sequence) != followed_.end())
            continue;
        sequence->AddPlayingClip(this);
        // The stored reference keeps the sequence alive until the clip has been taken off it
        // again.
        followed_.push_back(sequence);
    }
}

void AudioSourceSequenceClip::UnfollowSequences()
{
    for (const boost::intrusive_ptr<AudioSourceSequence>& sequence : followed_)
        sequence->RemovePlayingClip(this);
    followed_.clear();
}

AudioSourceSequenceClip::~AudioSourceSequenceClip() { UnfollowSequences(); }

boost::intrusive_ptr<AudioSourceSequenceClip>
AudioSourceSequenceClip::Create(boost::intrusive_ptr<AudioSourceSequence> trueSequence)
{
    // Format and length are read before the pointer is moved into the new clip.
    const AudioFormat format = FormatOf(trueSequence, AudioFormat());
    const int64_t length = trueSequence ? trueSequence->GetDuration() : 0;
    boost::intrusive_ptr<AudioSourceSequenceClip> clip = new AudioSourceSequenceClip(format, std::move(trueSequence));
    clip->SetTimes(0, length, 0);
    return clip;
}

boost::intrusive_ptr<AudioSourceSequenceClip>
AudioSourceSequenceClip::CreateClip(int64_t start, int64_t end, int64_t inPoint, const AudioFormat& format,
                                    boost::intrusive_ptr<AudioSourceSequence> sequence)
{
    AudioFormat source = FormatOf(sequence, format);
    // The channels come from the sequence but the rate from the caller: a 44100 sequence with a
    // 48000 format gives a 48000 clip. A rate of 0 keeps the sequence's own.
    if (sequence)
        source.SetSampleRate(format.GetSampleRate() > 0 ? format.GetSampleRate() : source.GetSampleRate());
    boost::intrusive_ptr<AudioSourceSequenceClip> clip = new AudioSourceSequenceClip(source, std::move(sequence));
    clip->SetTimes(start, end, inPoint);
    return clip;
}

boost::intrusive_ptr<AudioSourceSequenceClip>
AudioSourceSequenceClip::CreateClip(int64_t start, int64_t end, int64_t inPoint, const AudioFormat& format,
                                    boost::intrusive_ptr<AudioSourceSequence> sequence,
                                    const std::vector<int64_t>& channels)
{
    boost::intrusive_ptr<AudioSourceSequenceClip> clip = CreateClip(start, end, inPoint, format, std::move(sequence));
    clip->SetPartialSourceChannels(channels);
    return clip;
}

boost::intrusive_ptr<AudioSourceSequence> AudioSourceSequenceClip::GetTrueAudioSourceSequence() const
{
    return trueSequence_;
}

void AudioSourceSequenceClip::SetTrueAudioSourceSequence(const boost::intrusive_ptr<AudioSourceSequence>& sequence)
{
    if (sequence == trueSequence_)
        return;
    trueSequence_ = sequence;
    FollowSequences();
    // When the sequence is taken away, the last format and content ID stay, so an offline clip
    // still knows what it played.
    if (trueSequence_) {
        AudioFormat format = trueSequence_->GetAudioFormat();
        // A rate the clip already has wins over that of the new sequence.
        format.SetSampleRate(GetSourceAudioFormat().GetSampleRate() > 0 ? GetSourceAudioFormat().GetSampleRate()
                                                                         : format.GetSampleRate());
        SetSourceAudioFormat(format);
        SetOfflineContentID(trueSequence_->GetID());
    }
    SetOffline(!trueSequence_, false);
    // One notice covers the new sequence and the offline state set silently above; the callbacks
    // run after it, with the clip fully updated.
    NotifyChanged();
    // A copy: a callback may register or remove callbacks.
    const auto callbacks = trueSequenceChanged_;
    for (const auto& entry : callbacks)
        if (entry.second)
            entry.second();
}

void AudioSourceSequenceClip::AddTrueSequenceChangedCallback(const void* owner, TrueSequenceChangedCallback callback)
{
    // One callback per owner: adding again replaces the earlier one, so removing by owner leaves
    // nothing behind.
    for (auto& entry : trueSequenceChanged_)
        if (entry.first == owner) {
            entry.second = std::move(callback);
            return;
        }
    trueSequenceChanged_.emplace_back(owner, std::move(callback));
}

void AudioSourceSequenceClip::RemoveTrueSequenceChangedCallback(const void* owner)
{
    std::erase_if(trueSequenceChanged_, [owner](const auto& entry) { return entry.first == owner; });
}

boost::intrusive_ptr<AudioSourceSequence> AudioSourceSequenceClip::GetActiveAudioSourceSequence() const
{
    return activeSequence_;
}

void AudioSourceSequenceClip::SetActiveAudioSourceSequence(const boost::intrusive_ptr<AudioSourceSequence>& sequence)
{
    if (sequence == activeSequence_)
        return;
    activeSequence_ = sequence;
    FollowSequences();
    // A newly set sequence counts as up to date, whatever the flag said about the previous one.
    activeDirty_ = false;
    NotifyChanged();
}

boost::intrusive_ptr<AudioSourceSequence> AudioSourceSequenceClip::GetProxyAudioSourceSequence() const
{
    return proxySequence_;
}

void AudioSourceSequenceClip::SetProxyAudioSourceSequence(const boost::intrusive_ptr<AudioSourceSequence>& sequence)
{
    if (sequence == proxySequence_)
        return;
    proxySequence_ = sequence;
    FollowSequences();
    proxyDirty_ = false;
    NotifyChanged();
}

// The proxy is preferred, then the active sequence, then the true one; null only when none is set.
boost::intrusive_ptr<AudioSourceSequence> AudioSourceSequenceClip::GetPlaybackAudioSourceSequence() const
{
    if (proxySequence_)
        return proxySequence_;
    if (activeSequence_)
        return activeSequence_;
    return trueSequence_;
}

bool AudioSourceSequenceClip::IsOffline() const { return !trueSequence_ || Clip::IsOffline(); }

int64_t AudioSourceSequenceClip::GetSourceContentDuration() const
{
    if (!trueSequence_)
        return 0;
    // The sequence's duration is for ratio 1, so it is converted to the clip's current stretch
    // ratio.
    return UpdateValueFromStretchRatioChange(trueSequence_->GetDuration(), 1.0, GetStretchRatio());
}

boost::intrusive_ptr<Clip> AudioSourceSequenceClip::Clone(bool full) const
{
    // The copy is finished before the clone handlers get to see it.
    return Cloned(new AudioSourceSequenceClip(*this, full));
}

// --- video clips

VideoClip::VideoClip(boost::intrusive_ptr<MediaReader> reader, const VideoFormat& format, int64_t timeScale)
    : reader_(std::move(reader)), format_(format), timeScale_(timeScale)
{
    SetOffline(!reader_, false);
}

VideoClip::VideoClip(const VideoClip& other, bool full)
    : Clip(other, full), reader_(other.reader_), format_(other.format_), timeScale_(other.timeScale_)
{
}

VideoClip::~VideoClip() = default;

boost::intrusive_ptr<VideoClip> VideoClip::Create(boost::intrusive_ptr<MediaReader> reader)
{
    // Read while the reader is still held here; the next line moves it away.
    const VideoFormat format = reader ? reader->GetVideoFormat() : VideoFormat();
    // With a time scale of 0, the content duration of such a clip is reported as 0.
    return new VideoClip(std::move(reader), format, 0);
}

boost::intrusive_ptr<VideoClip> VideoClip::CreateClip(int64_t start, int64_t end, int64_t offset,
                                                      const VideoFormat& format, int64_t timeScale,
                                                      boost::intrusive_ptr<MediaReader> reader)
{
    boost::intrusive_ptr<VideoClip> clip = new VideoClip(std::move(reader), format, timeScale);
    clip->SetTimes(start, end, offset);
    return clip;
}

boost::intrusive_ptr<MediaReader> VideoClip::GetReader() const { return reader_; }

void VideoClip::SetMediaReader(boost::intrusive_ptr<MediaReader> reader)
{
    if (reader == reader_)
        return;
    reader_ = std::move(reader);
    NotifyChanged();
}

bool VideoClip::IsOffline() const { return !reader_ || Clip::IsOffline(); }

// Gives the length of the media in units of the clip's time scale, from the frame count if there
// is one and otherwise from the audio; 0 means unknown.
int64_t VideoClip::GetSourceContentDuration() const
{
    if (!reader_ || timeScale_ <= 0)
        return 0;
    const boost::rational<int64_t> rate = reader_->GetVideoFormat().GetFrameRate();
    const int frames = reader_->GetVideoFrameCount();
    // 250 frames at 25/1 with a time scale of 48000 give 480000. Working in double keeps the
    // products from overflowing an integer, and the checks rule out a division by zero.
    if (frames > 0 && rate.numerator() > 0 && rate.denominator() > 0)
        return int64_t(double(frames) * double(rate.denominator()) / double(rate.numerator()) * double(timeScale_));
    const int audioRate = reader_->GetAudioFormat().GetSampleRate();
    // Here the duration counts audio samples: 96000 at a rate of 48000 and a time scale of 600
    // give 1200.
    if (audioRate > 0)
        return int64_t(double(reader_->GetDuration()) * double(timeScale_) / double(audioRate));
    return 0;
}

boost::intrusive_ptr<Clip> VideoClip::Clone(bool full) const { return Cloned(new VideoClip(*this, full)); }

} // namespace hbe
