#pragma once
// A clip of a multitrack sequence: a stretch of one track's time line that plays part of a media
// source. A clip knows the container (track) holding it, so finding its track costs nothing; its
// setters keep that container's order by start time. Held by intrusive_ptr; clipboards and undo
// actions keep the clip objects themselves, and a clip taken off its track stays whole.
// Model objects of the main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioFormat.h"
#include "hbe/ComponentSlot.h"
#include "hbe/EditParameters.h"
#include "hbe/FadeParams.h"
#include "hbe/ModelSignal.h"
#include "hbe/StretchParameters.h"
#include "hbe/VideoFormat.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/ImmutableString.h"
#include "zvcore/utility/Guid.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

namespace afs {
class VirtualAudioFile;
}
class AsyncOperation;
class AudioComponent;
class AudioGainComp;
class AudioHvCompRack;
class AudioMuteComp;
class AudioOutputComp;
class AudioSourceSequence;
class Clip;
namespace afs {
class VirtualAudioFile;
}
class ClipContainer;
class MediaReader;
class PropertyList;

/// A container's clips by start time (ties in the order they came).
using ClipOrder = std::multimap<int64_t, boost::intrusive_ptr<Clip>>;

class Clip : public zvcore::utility::RefCountedObject {
public:
    /// (clip), after a change of what the clip plays or shows. Main thread.
    using ClipChangedSignal = ModelSignal<void(boost::intrusive_ptr<Clip>)>;
    /// (clip, key, paths): a change of the clip's property list under the key was told, not an
    /// interim one (paths empty when not known). On the thread that told it, the main thread.
    using ClipPropertyChangedSignal = ModelSignal<void(boost::intrusive_ptr<Clip>, const zvcore::utility::ImmutableString&,
                                                       const std::set<std::string>&)>;
    /// (clip), after its start or its end time changed. Main thread.
    using ClipTimeChangedSignal = ModelSignal<void(boost::intrusive_ptr<Clip>)>;
    /// (source, clone), once the copy is whole.
    using CloneHandler = std::function<void(const boost::intrusive_ptr<Clip>&, const boost::intrusive_ptr<Clip>&)>;
    using Job = std::function<void()>;

    static constexpr double kDefaultHue = 153.0;

    /// The clip's own identifier, made with it: the same across moves and undo (which keep the
    /// clip object), a new one for a copy.
    const zvcore::utility::Guid& GetUID() const { return uid_; }

    // --- times, in samples of the sequence (the end is exclusive)
    int64_t GetStartTime() const { return start_; }
    int64_t GetEndTime() const { return end_; }
    int64_t GetDuration() const { return end_ - start_; }
    /// Where in its source the clip starts.
    int64_t GetContentInPoint() const { return inPoint_; }
    /// The source position just past the clip's last sample.
    int64_t GetContentOutPoint() const { return inPoint_ + (end_ - start_); }
    /// Moves the clip: the end follows, the content stays.
    void SetStartTime(int64_t start);
    /// The tail edge; an end before the start is taken as the start.
    void SetEndTime(int64_t end);
    void SetContentInPoint(int64_t inPoint);
    /// The head edge: a new start and in-point, the end stays.
    void SetStartTimeAndContentInPoint(int64_t start, int64_t inPoint);
    /// Head trim keeping the content where it plays: the in-point moves with the start.
    void TrimStart(int64_t start);
    void TrimEnd(int64_t end) { SetEndTime(end); }
    /// All three at once (one re-key, one signal). A negative in-point counts as 0.
    void SetTimes(int64_t start, int64_t end, int64_t inPoint);
    /// Whether the clip shares at least one sample with [start, start + length).
    bool IsOverlappingRange(int64_t start, int64_t length) const;
    /// The length of what the clip plays from, in sequence samples; 0 when it has no source.
    virtual int64_t GetSourceContentDuration() const = 0;

    // --- look
    int32_t GetZOrder() const { return zOrder_; }
    void SetZOrder(int32_t zOrder);
    double GetHue() const { return hue_; }
    void SetHue(double hue);
    const zvcore::UTF16String& GetName() const { return name_; }
    void SetName(const zvcore::UTF16String& name);

    // --- state
    /// The selection mark the sequence's clones copy; the document's selection is its own.
    bool IsSelected() const { return selected_; }
    void Select(bool selected) { selected_ = selected; }
    bool IsLockedInTime() const { return locked_; }
    void SetLockedInTime(bool locked);
    /// Offline: the clip's media is missing or still being prepared.
    virtual bool IsOffline() const { return offline_; }
    void SetOffline(bool offline, bool notify);
    /// Names the source of an offline clip; nil for none.
    const zvcore::utility::Guid& GetOfflineContentID() const { return offlineID_; }
    void SetOfflineContentID(const zvcore::utility::Guid& id) { offlineID_ = id; }
    /// 0 for none.
    int32_t GetAlert() const { return alert_; }
    void SetAlert(int32_t alert);
    /// Every clip may be split, and edited by a part of its time (a region).
    bool CanSplit() const { return true; }
    bool CanEditRegion() const { return true; }
    /// Marks the pre-render of the audio track holding the clip; nothing for a clip on no track.
    void SetPreRenderDirty(bool dirty);

    // --- jobs (the document's operations on this clip, one at a time)
    boost::intrusive_ptr<AsyncOperation> GetActiveProcessingJob() const;
    void SetActiveProcessingJob(const boost::intrusive_ptr<AsyncOperation>& job);
    /// Waits behind the active job, first in first out, under `key` (the job's hash). `dropped`
    /// runs instead of `job` when CancelQueuedJobs takes it out of the queue.
    void QueueJobExecution(Job job, const zvcore::utility::Guid& key, Job dropped = {});
    bool HasQueuedJobs() const { return !jobs_.empty(); }
    /// Takes the oldest waiting job; false when none waits.
    bool DequeueJobExecution(Job& job);
    /// Drops the waiting jobs queued under `key`, then runs the dropped call of each, oldest first.
    void CancelQueuedJobs(const zvcore::utility::Guid& key);
    bool IsBusy() const { return busy_; }
    virtual void SetBusy(bool busy) { busy_ = busy; }

    /// The clip's own settings (remix and others), saved with it. Never null.
    boost::intrusive_ptr<PropertyList> GetPropertyList() const;
    /// The same without taking a reference, for reads that keep none. Never null.
    PropertyList* PeekPropertyList() const { return properties_.get(); }

    // --- notification
    ClipChangedSignal& GetClipChangedSignal() { return changed_.Get(); }
    /// The clip starts hearing its property list when this is first asked for: most clips are
    /// never listened to this way.
    ClipPropertyChangedSignal& GetClipPropertyChangedSignal();
    /// Moving, trimming or stretching the clip fires the one of the edge that moved (both for a move).
    ClipTimeChangedSignal& GetClipStartTimeChangedSignal() { return startChanged_.Get(); }
    ClipTimeChangedSignal& GetClipEndTimeChangedSignal() { return endChanged_.Get(); }
    /// What the clip's holder (the session it is in) hears of each change the changed signal
    /// reports, before the signal's slots: one callback in place of a connection to every clip.
    /// Not copied into a clone; a release by another holder changes nothing.
    using ChangeNotice = std::function<void(boost::intrusive_ptr<Clip>)>;
    void SetChangeNotice(const void* holder, ChangeNotice notice);
    void ReleaseChangeNotice(const void* holder);
    /// While suspended (the calls nest) changes fire nothing; resuming fires nothing either.
    void SuspendClipChangedSignal(bool suspend);
    /// Tells the clip's listeners it changed.
    void Refresh();

    /// A new clip with the same times, source and settings, on no track. With `full` false only
    /// what it plays is copied (times, source, name, hue), not its state (selection, lock, fades,
    /// racks and the rest).
    virtual boost::intrusive_ptr<Clip> Clone(bool full) const = 0;
    /// Installs a handler every Clone calls, process-wide, in the order installed, with the source
    /// and the finished copy (which a handler may still adjust). Handlers stay for the process's life.
    static void ObserveClipCloning(CloneHandler handler);

    /// The container holding the clip (not owned); null when on none.
    ClipContainer* GetContainer() const { return container_; }

protected:
    Clip();
    Clip(const Clip& other, bool full);
    ~Clip() override;

    /// Fires the changed signal unless suspended.
    void NotifyChanged();
    /// What every Clone returns: the copy, after the cloning handlers have seen it.
    boost::intrusive_ptr<Clip> Cloned(boost::intrusive_ptr<Clip> clone) const;
    /// What the clip plays changed outside its own settings (its rack, its gain): the track's
    /// pre-render goes stale; the clip's listeners hear nothing.
    void NotifyPlayedAudioChanged();

private:
    friend class ClipContainer;

    ClipContainer* container_ = nullptr;
    ClipOrder::iterator position_;

    // Not copied: every constructor makes its own.
    zvcore::utility::Guid uid_ = zvcore::utility::Guid::Create();

    int64_t start_ = 0;
    int64_t end_ = 0;
    int64_t inPoint_ = 0;
    int32_t zOrder_ = 0;
    double hue_ = kDefaultHue;
    zvcore::UTF16String name_;
    bool selected_ = false;
    bool locked_ = false;
    bool offline_ = false;
    bool busy_ = false;
    int32_t alert_ = 0;
    zvcore::utility::Guid offlineID_;
    boost::intrusive_ptr<AsyncOperation> job_;
    struct QueuedJob {
        zvcore::utility::Guid key;
        Job job;
        Job dropped;
    };
    // A few at most, and none on most clips: a vector, which takes no memory while empty.
    std::vector<QueuedJob> jobs_;
    boost::intrusive_ptr<PropertyList> properties_;
    int suspended_ = 0;
    LazyModelSignal<void(boost::intrusive_ptr<Clip>)> changed_;
    const void* noticeHolder_ = nullptr;
    ChangeNotice notice_;
    LazyModelSignal<void(boost::intrusive_ptr<Clip>, const zvcore::utility::ImmutableString&, const std::set<std::string>&)>
        propertyChanged_;
    LazyModelSignal<void(boost::intrusive_ptr<Clip>)> startChanged_;
    LazyModelSignal<void(boost::intrusive_ptr<Clip>)> endChanged_;
    boost::signals2::scoped_connection propertiesHeard_;
    bool hearsProperties_ = false;

    void HearProperties();
    // The holder's notice, then the changed signal.
    void Tell();
};

/// A clip that plays audio: fades at both ends (crossfades with a partner on the same track),
/// mute, loop, record arm, its own effects rack, the source channels it plays and its stretch.
class AudioClip : public Clip {
public:
    // --- fades (offsets from the clip start)
    const FadeParams& GetFadeInParams() const { return fadeIn_; }
    void SetFadeInParams(const FadeParams& params);
    const FadeParams& GetFadeOutParams() const { return fadeOut_; }
    void SetFadeOutParams(const FadeParams& params);
    bool HasFadeIn() const { return fadeIn_.endOffset != fadeIn_.beginOffset; }
    bool HasFadeOut() const { return fadeOut_.endOffset != fadeOut_.beginOffset; }
    /// The clip whose fade-out crossfades into this clip's head; null for a plain fade. Links
    /// are not owning: a partner that goes away leaves the link empty.
    boost::intrusive_ptr<AudioClip> GetHeadCrossfadeClip() const { return head_; }
    void SetHeadCrossfadeClip(const boost::intrusive_ptr<AudioClip>& partner);
    /// The clip whose fade-in crossfades into this clip's tail.
    boost::intrusive_ptr<AudioClip> GetTailCrossfadeClip() const { return tail_; }
    void SetTailCrossfadeClip(const boost::intrusive_ptr<AudioClip>& partner);
    /// The links without taking a reference, for comparisons and reads that keep none.
    AudioClip* PeekHeadCrossfadeClip() const { return head_; }
    AudioClip* PeekTailCrossfadeClip() const { return tail_; }
    bool IsAutoCrossfadeAllowed() const { return autoCrossfade_; }
    void SetAutoCrossfadeAllowed(bool allowed) { autoCrossfade_ = allowed; }

    // --- switches
    /// The mute component's state.
    bool IsMuted() const;
    void SetMuted(bool muted);
    bool IsLooped() const { return looped_; }
    void SetLooped(bool looped);
    bool IsArmedForRecord() const { return armed_; }
    void ArmForRecord(bool armed) { armed_ = armed; }

    // --- recording: what a clip armed for recording writes into, and where its newest pass lies
    /// (clip), after the recorded file was attached, replaced, detached or set again because it grew.
    /// Main thread.
    using RecordedFileChangedSignal = ModelSignal<void(AudioClip*)>;
    /// The temporary file the clip's recording writes; null when none.
    boost::intrusive_ptr<afs::VirtualAudioFile> GetRecordedVirtualAudioFile() const;
    void SetRecordedVirtualAudioFile(const boost::intrusive_ptr<afs::VirtualAudioFile>& file);
    RecordedFileChangedSignal& GetRecordedVirtualAudioFileChangedSignal() { return recordedFileChanged_.Get(); }
    /// The file on disk the recording ends up in; empty when none.
    const zvcore::UTF16String& GetRecordedFilePath() const { return recordedPath_; }
    void SetRecordedFilePath(const zvcore::UTF16String& path) { recordedPath_ = path; }
    /// The sample-type code new recordings are written with (0 until set).
    int32_t GetRecordingBitDepth() const { return recordingBitDepth_; }
    void SetRecordingBitDepth(int32_t type) { recordingBitDepth_ = type; }
    /// A punch region: the clip's length is fixed and loop passes follow one another in the file.
    bool HasPunchRegion() const { return punchRegion_; }
    void SetHasPunchRegion(bool punchRegion) { punchRegion_ = punchRegion; }
    /// Where in the recorded file the pass the clip shows begins.
    int64_t GetRecordingOffset() const { return recordingOffset_; }
    void SetRecordingOffset(int64_t offset) { recordingOffset_ = offset < 0 ? 0 : offset; }
    /// Shows the material from `start` of the source on, keeping the clip's place and length:
    /// after a recording, the clip covers the end of what was recorded.
    void SetContentStart(int64_t start);

    /// The clip's own effects rack; null until made.
    boost::intrusive_ptr<AudioHvCompRack> GetAudioHvCompRack() const;
    void SetAudioHvCompRack(const boost::intrusive_ptr<AudioHvCompRack>& rack);
    /// The clip's rack, made (empty) on first use.
    boost::intrusive_ptr<AudioHvCompRack> GetOrCreateAudioHvCompRack();
    /// Samples the clip's rack lags what the clip plays, at `sampleRate` (0: the rack's rate); 0
    /// without a rack.
    int64_t GetLatency(int sampleRate = 0) const;

    EditParameters& GetEditParameters() { return editParameters_; }
    const EditParameters& GetEditParameters() const { return editParameters_; }
    /// How the clip's parameters follow their automation, numbered as a track's (AutomationMode
    /// of AudioTrack.h); read (1) at first.
    int32_t GetAutomationMode() const { return automationMode_; }
    /// False, changing nothing, outside 0 to 4.
    bool SetAutomationMode(int32_t mode)
    {
        if (mode < 0 || mode > 4)
            return false;
        automationMode_ = mode;
        return true;
    }
    /// Values the session keeps with the clip and hands back unchanged, in order.
    const std::vector<int64_t>& GetValueList() const { return values_; }
    void SetValueList(const std::vector<int64_t>& values) { values_ = values; }

    // --- components: the gain in its slot, the rack's effects in theirs, the mute and the output
    /// The component in the slot: the gain, or the effect in that slot of the clip's rack; null
    /// for an empty slot or another number.
    boost::intrusive_ptr<AudioComponent> GetComponent(ComponentSlot slot) const;
    /// The slots that hold a component: the gain first, then the rack's in slot order.
    std::vector<ComponentSlot> GetComponentSlots() const;
    /// The gain, in kComponentSlot_ClipGain: the volume envelope (parameter 0) and pan. Never null.
    boost::intrusive_ptr<AudioGainComp> GetVolumeComp() const;
    /// The volume and pan of the clip as components: both are the gain (parameter kVolume the
    /// volume, kPan the pan), since the clip has no pan component of its own. Never null.
    boost::intrusive_ptr<AudioComponent> GetVolumeComponent() const;
    boost::intrusive_ptr<AudioComponent> GetPanComponent() const;
    /// The mute, whose state is IsMuted's. Never null.
    boost::intrusive_ptr<AudioMuteComp> GetMuteComp() const;
    /// The output stage, in the clip's format. Never null.
    boost::intrusive_ptr<AudioOutputComp> GetOutputComp() const;
    /// The three without taking a reference, for reads that keep none; they live as long as the
    /// clip.
    AudioGainComp* PeekVolumeComp() const { return gain_.get(); }
    AudioMuteComp* PeekMuteComp() const { return mute_.get(); }
    AudioOutputComp* PeekOutputComp() const { return output_.get(); }

    // --- channels
    /// The format the clip plays in: the source's, with one channel per partial source channel.
    virtual AudioFormat GetAudioFormat() const;
    const AudioFormat& GetSourceAudioFormat() const { return sourceFormat_; }
    /// The source channel each clip channel plays; empty plays them all in order.
    const std::vector<int64_t>& GetPartialSourceChannels() const { return channels_; }
    /// The source channel each clip channel plays: the partial list, or 0 to n - 1 for the n
    /// source channels when it is empty.
    std::vector<int64_t> GetSourceChannels() const;
    /// Channels outside the source are dropped.
    void SetPartialSourceChannels(const std::vector<int64_t>& channels);

    // --- stretch
    virtual const StretchParameters& GetStretchParameters() const { return stretch_; }
    virtual void SetStretchParameters(const StretchParameters& params);
    /// The ratio the clip plays at: its settings' ratio, 1.0 while stretching is off.
    double GetStretchRatio() const;
    bool IsStretchEnabled() const { return stretch_.stretchMode != StretchParameters::MODE_OFF; }
    bool IsRealtimeStretchEnabled() const { return stretch_.stretchMode == StretchParameters::MODE_REALTIME; }
    bool IsRenderedStretchEnabled() const { return stretch_.stretchMode == StretchParameters::MODE_RENDERED; }
    /// The ratio of a stretch drag under way, over the settings' ratio (1.0 when none).
    double GetInteractiveStretchRatio() const { return interactiveRatio_; }
    void SetInteractiveStretchRatio(double ratio) { interactiveRatio_ = ratio > 0.0 ? ratio : 1.0; }
    /// The ratio the active (rendered) audio was made at, that playback still has to apply.
    double GetScaledAudioDataStretchRatio() const { return scaledRatio_; }
    void SetScaledAudioDataStretchRatio(double ratio) { scaledRatio_ = ratio > 0.0 ? ratio : 1.0; }

protected:
    explicit AudioClip(const AudioFormat& sourceFormat);
    AudioClip(const AudioClip& other, bool full);
    ~AudioClip() override;

    /// Also the output component's format.
    void SetSourceAudioFormat(const AudioFormat& format);

private:
    void Unlink();
    void AddLinker(AudioClip* clip);
    // The mute tells the clip's listeners, the gain (its values and the keyframes of its volume
    // and pan envelopes) and the rack what the clip plays; the stored keyframe information of a
    // copy names the copy's own components.
    void ConnectComponents();
    void HoldRack();
    void RenameComponentInfos(const AudioClip& other);
    void RemoveLinker(AudioClip* clip);

    FadeParams fadeIn_;
    FadeParams fadeOut_;
    AudioClip* head_ = nullptr;
    AudioClip* tail_ = nullptr;
    // Clips whose links point here, so that they can be emptied when this clip goes.
    std::vector<AudioClip*> linkers_;
    bool autoCrossfade_ = true;
    boost::intrusive_ptr<AudioGainComp> gain_;
    boost::intrusive_ptr<AudioMuteComp> mute_;
    boost::intrusive_ptr<AudioOutputComp> output_;
    bool looped_ = false;
    bool armed_ = false;
    // recording
    boost::intrusive_ptr<afs::VirtualAudioFile> recordedFile_;
    LazyModelSignal<void(AudioClip*)> recordedFileChanged_;
    zvcore::UTF16String recordedPath_;
    int32_t recordingBitDepth_ = 0;
    bool punchRegion_ = false;
    int64_t recordingOffset_ = 0;
    boost::intrusive_ptr<AudioHvCompRack> rack_;
    EditParameters editParameters_;
    std::vector<int64_t> values_;
    int32_t automationMode_ = 1;
    AudioFormat sourceFormat_;
    std::vector<int64_t> channels_;
    StretchParameters stretch_;
    double interactiveRatio_ = 1.0;
    double scaledRatio_ = 1.0;
};

/// An audio clip that plays a range of an audio source sequence. Its true sequence is the audio as
/// it was opened; the active sequence, when set, is a stretched render of it, and the proxy
/// sequence a remixed one.
class AudioSourceSequenceClip : public AudioClip {
public:
    /// A clip over all of the sequence, from time 0. The sequence may be null (an offline clip).
    static boost::intrusive_ptr<AudioSourceSequenceClip> Create(boost::intrusive_ptr<AudioSourceSequence> trueSequence);
    /// A clip playing from `inPoint` of the sequence over [start, end). The format gives the
    /// channels when the sequence is null (an offline clip); its rate is the session's.
    static boost::intrusive_ptr<AudioSourceSequenceClip> CreateClip(int64_t start, int64_t end, int64_t inPoint,
                                                                    const AudioFormat& format,
                                                                    boost::intrusive_ptr<AudioSourceSequence> sequence);
    /// The same playing only the listed source channels.
    static boost::intrusive_ptr<AudioSourceSequenceClip> CreateClip(int64_t start, int64_t end, int64_t inPoint,
                                                                    const AudioFormat& format,
                                                                    boost::intrusive_ptr<AudioSourceSequence> sequence,
                                                                    const std::vector<int64_t>& channels);

    boost::intrusive_ptr<AudioSourceSequence> GetTrueAudioSourceSequence() const;
    /// Also takes the sequence's format; a clip given a sequence goes online.
    void SetTrueAudioSourceSequence(const boost::intrusive_ptr<AudioSourceSequence>& sequence);
    /// The rendered stretch the clip plays instead of its true sequence; null for none.
    boost::intrusive_ptr<AudioSourceSequence> GetActiveAudioSourceSequence() const;
    void SetActiveAudioSourceSequence(const boost::intrusive_ptr<AudioSourceSequence>& sequence);
    bool IsActiveAudioSourceSequenceDirty() const { return activeDirty_; }
    void SetActiveAudioSourceSequenceDirty(bool dirty) { activeDirty_ = dirty; }
    /// Where the active sequence starts and ends in the stretched source.
    int64_t GetStretchedAudioSourceSequenceStartTime() const { return stretchedStart_; }
    void SetStretchedAudioSourceSequenceStartTime(int64_t time) { stretchedStart_ = time; }
    int64_t GetStretchedAudioSourceSequenceEndTime() const { return stretchedEnd_; }
    void SetStretchedAudioSourceSequenceEndTime(int64_t time) { stretchedEnd_ = time; }
    /// Whether a stretch render must cover the whole source, not only the part the clip plays: a
    /// looped clip plays all of it.
    bool DoesStretchCoverWholeSource() const { return IsLooped(); }
    /// The remixed audio, while a remix is installed; null for none.
    boost::intrusive_ptr<AudioSourceSequence> GetProxyAudioSourceSequence() const;
    void SetProxyAudioSourceSequence(const boost::intrusive_ptr<AudioSourceSequence>& sequence);
    bool IsProxyAudioSourceSequenceDirty() const { return proxyDirty_; }
    void SetProxyAudioSourceSequenceDirty(bool dirty) { proxyDirty_ = dirty; }
    /// Called (main thread) after SetTrueAudioSourceSequence replaced the true sequence. One
    /// callback per owner: registering again for the same owner replaces the earlier one. Clones
    /// take none.
    using TrueSequenceChangedCallback = std::function<void()>;
    void AddTrueSequenceChangedCallback(const void* owner, TrueSequenceChangedCallback callback);
    void RemoveTrueSequenceChangedCallback(const void* owner);
    size_t GetTrueSequenceChangedCallbackCount() const { return trueSequenceChanged_.size(); }
    /// What playback reads: the proxy, else the active, else the true sequence.
    boost::intrusive_ptr<AudioSourceSequence> GetPlaybackAudioSourceSequence() const;
    /// The length a conform in progress expects; 0 for none.
    int64_t GetConformingEstimatedDuration() const { return conformingDuration_; }
    void SetConformingEstimatedDuration(int64_t duration) { conformingDuration_ = duration; }

    bool IsOffline() const override;
    /// The true sequence's length, stretched by the clip's ratio.
    int64_t GetSourceContentDuration() const override;
    boost::intrusive_ptr<Clip> Clone(bool full) const override;

private:
    AudioSourceSequenceClip(const AudioFormat& format, boost::intrusive_ptr<AudioSourceSequence> trueSequence);
    AudioSourceSequenceClip(const AudioSourceSequenceClip& other, bool full);
    ~AudioSourceSequenceClip() override;
    friend class AudioSequence;
    // Every sequence the clip may play is followed: an edit of one changes what the track plays.
    void FollowSequences();
    void UnfollowSequences();
    /// From a followed sequence, after its audio or format changed.
    void HearPlayedSequenceChanged() { NotifyPlayedAudioChanged(); }

    boost::intrusive_ptr<AudioSourceSequence> trueSequence_;
    boost::intrusive_ptr<AudioSourceSequence> activeSequence_;
    boost::intrusive_ptr<AudioSourceSequence> proxySequence_;
    bool activeDirty_ = false;
    bool proxyDirty_ = false;
    std::vector<std::pair<const void*, TrueSequenceChangedCallback>> trueSequenceChanged_;
    int64_t stretchedStart_ = 0;
    int64_t stretchedEnd_ = 0;
    int64_t conformingDuration_ = 0;
    // The distinct sequences the clip told it plays them; held until it has left each.
    std::vector<boost::intrusive_ptr<AudioSourceSequence>> followed_;
};

/// A clip of a video track: it shows the frames of a media file, read through its reader.
class VideoClip : public Clip {
public:
    /// A clip of the reader's picture; the reader may be null (an offline clip).
    static boost::intrusive_ptr<VideoClip> Create(boost::intrusive_ptr<MediaReader> reader);
    /// A clip over [start, end) showing the media from `offset`, timed in `timeScale` units per
    /// second (the session's rate).
    static boost::intrusive_ptr<VideoClip> CreateClip(int64_t start, int64_t end, int64_t offset,
                                                      const VideoFormat& format, int64_t timeScale,
                                                      boost::intrusive_ptr<MediaReader> reader);

    boost::intrusive_ptr<MediaReader> GetReader() const;
    /// The clip shows another file's picture (null puts it offline); its times stay. Fires the
    /// changed signal.
    void SetMediaReader(boost::intrusive_ptr<MediaReader> reader);
    const VideoFormat& GetVideoFormat() const { return format_; }
    void SetVideoFormat(const VideoFormat& format) { format_ = format; }
    int64_t GetTimeScale() const { return timeScale_; }

    bool IsOffline() const override;
    int64_t GetSourceContentDuration() const override;
    boost::intrusive_ptr<Clip> Clone(bool full) const override;

private:
    VideoClip(boost::intrusive_ptr<MediaReader> reader, const VideoFormat& format, int64_t timeScale);
    VideoClip(const VideoClip& other, bool full);
    ~VideoClip() override;

    boost::intrusive_ptr<MediaReader> reader_;
    VideoFormat format_;
    int64_t timeScale_;
};

} // namespace hbe
