#pragma once
// The document of a multitrack session: the back-end sequence its asset holds, and what the back
// end does not keep: the track, clip and clip-group selections, the connections to the sequence,
// the asset, the transport and the preferences, the source documents its clips play, the folders
// beside the session file, per-clip and per-track jobs, mixing options, counters for new names
// and hues, session properties and its own signals (MultitrackDocumentSignals.h). Every edit is
// posted as one undo entry through PostEdit. Main thread; held by boost::intrusive_ptr.
//
// The members are grouped by concern below; each group's definitions live in the private/ folder
// of the sub-folder of Multitrack/ that holds that concern, one file per concern:
//   Document/         this shell: creation, connections, busy state, undo, folders, recovery,
//                     the snapshot, track events, referenced documents, spots, the state restorer
//   Editors/          the sequence editor, the clip and component editors and their actions, the
//                     selection manager, clip selection and properties, clip groups, start time
//   Clips/            drags and their commits, fades and crossfades, ripple, split, time edits,
//                     removal, clipboard and paste, stretch, unique clips, clip parameters
//   Insertion/        where inserted media lands and how documents become clips
//   Tracks/           tracks and buses, routing, effects racks and automation, the metronome,
//                     pre-renders, the session length
//   Rendering/        bounces, mixdowns, merges, jobs and conforms, linked sources, relinking
//   Recording/        the recording helper and the transport's recording signals, punch-in
//   SpeechAlignment/  aligning one clip's speech to another's timing
//   Remix/            music remix of clips: the remix state a clip keeps, the remix operation

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/rational.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/slot.hpp>

#include "Asset/MultitrackAsset.h"
#include "Document/Document.h"
#include "Document/DocumentReferrer.h"
#include "Multitrack/Rendering/ExportMixdownStyle.h"
#include "Multitrack/Recording/RecordingHelper.h"
#include "Multitrack/Document/ClipDocumentMap.h"
#include "Multitrack/Document/HolderNoticeMap.h"
#include "Multitrack/Document/SignalConnectionMap.h"
#include "Multitrack/SpeechAlignment/AlignClipsUserData.h"
#include "Racks/EffectsRackContext.h"
#include "hbe/AudioFormat.h"
#include "hbe/ComponentSlot.h"
#include "hbe/FadeParams.h"
#include "hbe/MetronomeBeatType.h"
#include "hbe/MetronomeSoundType.h"
#include "hbe/StretchParameters.h"
#include "hbe/pliox/AudioSampleType.h"
#include "zvaudiodevice/DevicePort.h"
#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"

namespace hbe {
class AsyncOperation;
class AudioClip;
class AudioClip;
class AudioClipTrack;
class BounceToTrackOperation;
class MultitrackMixdownOperation;
class AudioHvCompRack;
class AudioSourceSequence;
class AudioSourceSequenceClip;
class AudioTrack;
class BusTrack;
class Clip;
class ClipContainer;
class ClipMove;
class Marker;
class MarkerContainer;
class MultitrackSequence;
class PreRenderState;
class Track;
class TrackMixdownOperation;
class VideoClip;
class VideoClipTrack;
class MultiAsyncOperation;
namespace afs {
class VirtualAudioFile;
}
namespace pk {
class PeakChannel;
}
} // namespace hbe
namespace zvaudiofilterhost {
class AudioFilter;
}
namespace hsdk {
template <class T>
class InterfacePtr;
}
namespace hses {
class IEditAudioClip;
class IEditAudioTrack;
class IEditEffectsRack;
class IEditSession;
} // namespace hses
namespace zvundo {
class Action;
class MultiAction;
} // namespace zvundo

namespace app {

class AssetSpecifier;
class AudioChannelGroup;
struct AlignClipsAudioData;
class ClipGroup;
class MultitrackSequenceEditor;
class WaveAsset;
class WaveDocument;
class MultitrackClipSignal;
class MultitrackMediaRelinkedSignal;
class MultitrackGroupChangedSignal;
class MultitrackMetronomeEnabledSignal;
class MultitrackMetronomeSoundTypeSignal;
class MultitrackClipMoveOrTrimSignal;
class MultitrackTrackMixdownSignal;
class MultitrackDocumentChangedSignal;
class SessionPropertyChangedSignal;

class VideoAsset;
namespace session {
class SessionUIState;
struct SessionInfo;
struct WaveFileInfo;
}
namespace utility {
template <typename T>
class SelectionManager;
}

class MultitrackDocument : public Document, public DocumentReferrer {
public:
    using TrackPtr = boost::intrusive_ptr<hbe::Track>;
    using ClipPtr = boost::intrusive_ptr<hbe::Clip>;
    using ActionPtr = boost::intrusive_ptr<zvundo::Action>;
    using TrackSelectionManager = utility::SelectionManager<TrackPtr>;
    using ClipSelectionManager = utility::SelectionManager<ClipPtr>;
    using ClipGroupManager = utility::SelectionManager<boost::intrusive_ptr<ClipGroup>>;
    using ClipList = std::vector<ClipPtr>;
    using SessionPropertySlot = boost::signals2::slot<void(const std::string&, const std::string&)>;

    /// The device a session was saved with, remembered while that device is absent.
    struct NullDeviceInfo {
        zvcore::UTF16String inputDeviceID;
        zvcore::UTF16String outputDeviceID;
        zvaudiodevice::PortList inputPorts;
        zvaudiodevice::PortList outputPorts;

        bool IsEmpty() const
        {
            return inputDeviceID.empty() && outputDeviceID.empty() && inputPorts.empty() && outputPorts.empty();
        }
    };

    // --- creation
    /// A document for an existing session file; the session opener fills it.
    static boost::intrusive_ptr<MultitrackDocument> Create(const boost::intrusive_ptr<AssetSpecifier>& specifier);
    /// A new, empty session in the rate and channel layout, with a recording helper; with
    /// `addDefaultTracks`, the default tracks. Its master and metronome racks ask it for time.
    static boost::intrusive_ptr<MultitrackDocument>
    CreateNew(const boost::intrusive_ptr<AssetSpecifier>& specifier, int sampleRate,
              const std::vector<zvmediatypes::AudioChannelDescription>& channels, bool addDefaultTracks);

    // --- document queries
    /// kMultitrackDocumentID.
    const zvcore::utility::Guid& GetType() const override;
    boost::intrusive_ptr<Asset> GetAsset() override;
    /// Null without an asset.
    virtual boost::intrusive_ptr<MultitrackAsset> GetMultitrackAsset() const;
    /// The asset's sequence; null without one.
    boost::intrusive_ptr<hbe::MultitrackSequence> GetMultitrackSequence() const;
    int64_t GetDuration() const override;
    bool HasAudio() const override;
    bool HasVideo() const override;
    /// The mix's channels; 0 without an asset.
    int GetChannelCount() const override;
    /// The end of the last clip; 0 without a sequence.
    int64_t GetContentDuration() const;

    // --- session settings
    /// The sample type new recordings, bounces and merges are written with.
    pliox::AudioSampleType GetBitDepth() const { return mBitDepth; }
    /// Stores the type and hands it to the asset and the recording helper.
    void SetBitDepth(pliox::AudioSampleType type);
    /// Null for a session opened from a file.
    boost::intrusive_ptr<RecordingHelper> GetRecordingHelper() const { return mRecordingHelper; }
    void GetMixingOptions(bool& logarithmic, double& panPower) const;
    /// Stores both; a pan power outside -6 to -2 dB (or not a number) reloads both from the
    /// preferences instead. Then the back end's pan law follows.
    void SetMixingOptions(bool logarithmic, double panPower);
    const zvcore::UTF16String& GetOriginalFilePath() const { return mOriginalFilePath; }
    void SetOriginalFilePath(const zvcore::UTF16String& path) { mOriginalFilePath = path; }
    std::pair<unsigned int, unsigned int> GetSelectTakeCommandRange() const { return mSelectTakeCommandRange; }
    void SetSelectTakeCommandRange(const std::pair<unsigned int, unsigned int>& range) { mSelectTakeCommandRange = range; }
    int32_t GetControlSurfaceChannelOffset() const { return mControlSurfaceChannelOffset; }
    void SetControlSurfaceChannelOffset(int32_t offset) { mControlSurfaceChannelOffset = offset; }
    /// True, copying the value, when the key is present.
    bool GetProperty(const std::string& key, std::string& value) const;
    /// Inserts or overwrites the entry, then notifies, also when the value was already stored.
    void SetProperty(const std::string& key, const std::string& value);
    /// Session properties change through SetProperty; slots hear (key, value) on the main thread.
    boost::signals2::connection RegisterSessionPropertyChangedCallback(const SessionPropertySlot& slot);
    boost::intrusive_ptr<session::SessionUIState> GetSessionUIState() const;

    // --- channel names, markers and navigation spots (MultitrackDocumentSpots.cpp)
    /// One name per channel of the mix: the label's description, else "Channel N". Empty without
    /// an asset.
    void GetChannelNames(std::vector<zvcore::UTF16String>& names) override;
    /// The asset's markers; null without an asset.
    boost::intrusive_ptr<hbe::MarkerContainer> GetMarkerContainer() override;
    /// The base's spot, unless a selectable clip's start or end after the play position is
    /// strictly closer (kSpot_ClipStart, kSpot_ClipEnd).
    SampleSpot GetNextSpot() override;
    /// The mirror image of GetNextSpot, before the play position.
    SampleSpot GetPrevSpot() override;

    // --- device ports
    /// The device's ports of one side, or those remembered of the absent device the session was
    /// saved with while any of that is remembered.
    zvaudiodevice::PortList GetPortList(bool input) const;
    const NullDeviceInfo& GetNullDeviceInfo() const { return mNullDeviceInfo; }
    /// Replaces the remembered device (the session opener's, for an absent device).
    void SetNullDeviceInfo(const NullDeviceInfo& info) { mNullDeviceInfo = info; }

    // --- clips and their documents
    /// The clips playing the document, in map order; none for a null document.
    ClipList GetClipsForDocument(const boost::intrusive_ptr<Document>& document) const;
    /// The first clip of the first video track; null for none.
    boost::intrusive_ptr<hbe::VideoClip> GetReferenceVideoClip() const;

    // --- linked source documents
    /// The documents the session's clips play (cleared first).
    void GetAllReferencedDocuments(std::set<boost::intrusive_ptr<Document>>& documents) const;
    /// Replaces `map` by a copy of the offline clips' files.
    void GetClipToOfflineSpecifierMap(std::map<ClipPtr, boost::intrusive_ptr<AssetSpecifier>>& map) const;
    /// The clips that play a document (cleared first); with `includeOffline` those remembering a
    /// file too.
    void GetAllClipsInDocument(bool includeOffline, std::set<ClipPtr>& clips) const;
    /// The same clips in an order that does not depend on where they sit in memory: the clip
    /// tracks' in group order, each track's by start, then any on no clip track (a video clip, one
    /// taken off its track) in the order GetAllClipsInDocument gives.
    ClipList GetAllClipsInDocumentInTrackOrder(bool includeOffline) const;
    /// The file an offline clip refers to (replacing an earlier one); a `duration` above 0 is the
    /// file's length as it was last known, which the session's file record keeps.
    void AddSpecifierForOfflineClip(const ClipPtr& clip, const boost::intrusive_ptr<AssetSpecifier>& specifier,
                                    int64_t duration = 0);
    /// Forgets the file an offline clip refers to; nothing for a clip without one.
    void RemoveSpecifierForOfflineClip(const ClipPtr& clip);
    /// Exactly one clip selected, offline, and its document (if any) not busy by itself.
    bool CanLinkMedia() const;
    /// The document the clip plays; for null, that of the first selected clip; null for none.
    boost::intrusive_ptr<Document> GetDocumentForClip(const ClipPtr& clip) const;

    // --- conformed copies and merging
    /// Why the selected clips can or cannot be merged into one.
    enum MergeClipReturnCode {
        kMergeClip_Mergeable = 0,
        kMergeClip_TooFewClips = 1,
        kMergeClip_NotSameTrack = 2,
        kMergeClip_ClipBetween = 3,   ///< an unselected clip lies between the selected ones
        kMergeClip_Overlapping = 4,   ///< an unselected clip overlaps a selected one
        kMergeClip_DifferentAudio = 5 ///< not all audio clips, or of different channel counts
    };
    /// Why audio at `fileRate` cannot be converted to the session's rate (the resampler does not
    /// serve rates that far apart); empty when it can.
    zvcore::UTF16String WhyRateCannotConform(int64_t fileRate) const;
    /// A new waveform document in `folder` (made when missing) of the source's audio in `format`,
    /// its conversion started when asked; null when the source already has that rate and channel
    /// count (unless forced), or when no copy can be made (nor one of a rate it cannot convert to).
    boost::intrusive_ptr<WaveDocument> CreateConformedDocument(const boost::intrusive_ptr<WaveDocument>& source, const zvcore::UTF16String& folder,
                                            const hbe::AudioFormat& format, const zvcore::UTF16String& name,
                                            bool addToManager, bool startConversion, bool force,
                                            bool disableCrashRecovery);
    /// The copy at the session's rate in "Conformed Files", followed until its conversion ends (the
    /// waiting clips then play it); null when none is needed or none can be made.
    boost::intrusive_ptr<WaveDocument> CreateConformedDocument(const boost::intrusive_ptr<WaveDocument>& source, int64_t time);
    /// Why copies in the session's format could not be made or converted since the last call,
    /// which takes them: their clips stay offline, and the user is to be told.
    std::vector<zvcore::UTF16String> TakeConformFailures();
    /// A copy in the format, without a comparison or a conversion.
    boost::intrusive_ptr<WaveDocument> CreateConformedDocumentForSelection(const boost::intrusive_ptr<WaveDocument>& source, const zvcore::UTF16String& folder,
                                                        const hbe::AudioFormat& format, const zvcore::UTF16String& name,
                                                        bool addToManager, bool disableCrashRecovery);
    /// The clip is registered again, against the conformed copy.
    void AssociateConformingDocumentToClip(const boost::intrusive_ptr<WaveDocument>& conformed, const ClipPtr& clip);
    MergeClipReturnCode CanMergeClips() const;

    // --- linking and relinking media, offline clips
    using SpecifierList = std::vector<boost::intrusive_ptr<AssetSpecifier>>;
    /// Links the clip, and every offline clip remembering the same file, to the document (the
    /// later ones to the conformed copy the first link made, if any); true when all were linked.
    /// Clips linked before a failure stay linked.
    bool LinkMedia(const ClipPtr& clip, const boost::intrusive_ptr<Document>& document,
                   bool suppressAudioDataNotification);
    /// Offline clips whose source has another rate play from conformed copies; sources busy with
    /// anything but building peak files are left.
    void TryToFixOfflineClipsFromSampleRateMismatch();
    /// The files of the files panel no clip used when the session was saved.
    void SetUnreferencedFiles(const SpecifierList& files);
    uint32_t GetUnreferencedFilesCount() const;
    /// Those of them that could not be found when the session was opened.
    void SetMissingUnreferencedFiles(const SpecifierList& files);
    /// Replaces `files` by a copy of the missing ones.
    void GetMissingUnreferencedFiles(SpecifierList& files) const;

    // --- the video reference track
    /// A new, empty video reference track takes the place of the present one, as one undo entry.
    void InsertVideoReferenceTrack();

    // --- referenced documents
    /// Forgets the document; its clips go offline, remembering its file.
    void RemoveReferencedDocument(boost::intrusive_ptr<Document> document) override;
    /// True while a stretch render runs or a document the clips play is busy by itself.
    bool IsAnyReferencedAssetBusy() const;
    /// True when a clip of the track runs a job or plays a document busy by itself.
    bool IsAnyReferencedAssetBusyForTrack(const boost::intrusive_ptr<hbe::AudioClipTrack>& track) const;

    // --- session folders and track pre-renders
    zvcore::filesupport::Dir GetRenderedFilesDir() const { return mRenderedFilesDir; }
    /// Where the session's copies of audio in its own format go, and any audio of it that lies in
    /// no file is written before a save.
    zvcore::filesupport::Dir GetConformedFilesDir() const { return mConformedFilesDir; }
    zvcore::filesupport::Dir GetMergedFilesDir() const { return mMergedFilesDir; }
    /// Renders the tracks that want a pre-render and have been quiet for over a second; drops the
    /// file of one changed since. `missing`: the bytes lacking on disk for the tracks that could
    /// not be rendered (0 when none). Called by the host. A rendered-files folder that cannot be
    /// made throws the folder exception.
    void UpdateTrackPreRenders(int64_t& missing);
    /// Starts the track's pre-render when the disk has room (`missing` 0); otherwise switches its
    /// pre-render off, leaves it dirty and says how many bytes are lacking. While recording it
    /// only marks the track dirty.
    void PreRenderTrack(const boost::intrusive_ptr<hbe::AudioClipTrack>& track, int64_t& missing);
    /// The track's running pre-render; null for none.
    boost::intrusive_ptr<hbe::TrackMixdownOperation>
    GetTrackMixdownOperationForTrack(const boost::intrusive_ptr<hbe::AudioClipTrack>& track) const;

    // --- selections
    boost::intrusive_ptr<TrackSelectionManager> GetTrackSelectionManager() const;
    boost::intrusive_ptr<ClipSelectionManager> GetClipSelectionManager() const;
    boost::intrusive_ptr<ClipGroupManager> GetClipGroupManager() const;

    // --- grouping commands (MultitrackDocumentGroups.cpp)
    using GroupPtr = boost::intrusive_ptr<ClipGroup>;
    /// Built, not posted: the clips leave their groups (a group left with fewer than two members
    /// dissolves) and join one new group. Names and hues advance even when it is never posted.
    ActionPtr GroupClips(const ClipList& clips);
    /// Toggles: a selection that is exactly one group dissolves it, else two or more clips group.
    void GroupSelectedClips();
    /// The selected clips leave their groups; a group keeping two members stays.
    void UngroupSelectedClips();
    void RemoveFocusClipFromGroup();
    /// What takes the clips out of their groups, for a command that takes them out of the session.
    void GatherRemoveClipsFromGroupsActions(const ClipList& clips, std::vector<ActionPtr>& actions,
                                            std::vector<GroupPtr>& dissolvedGroups) const;
    /// The first group holding the clip; the output is left alone for none.
    bool GetGroupFromClip(const ClipPtr& clip, GroupPtr& group) const;
    /// The group whose members are exactly the selected clips (two or more).
    bool GetGroupFromSelectedClips(GroupPtr& group) const;
    bool AreSelectedClipsGrouped() const;
    bool IsAnySelectedClipGrouped() const;
    zvcore::UTF16String GetNewGroupName();
    double GetNewGroupHue();
    /// Numbering and hues continue after the highest numbered group of an opened session.
    void InitClipGroupPostfix();
    void OnGroupChanged(GroupPtr group, ClipPtr clip);
    void NotifyAllGroups();
    /// Posts even when the name is the same.
    void ChangeGroupName(const GroupPtr& group, const zvcore::UTF16String& name);
    void PostGroupColorAction(const GroupPtr& group, double oldHue, double newHue);

    // --- signals (MultitrackDocumentSignals.h), fired on the main thread
    MultitrackClipSignal& GetClipBusyStateChangedSignal();
    MultitrackMediaRelinkedSignal& GetMediaRelinkedSignal();
    MultitrackTrackMixdownSignal& GetTrackMixdownOperationStartedSignal();
    MultitrackTrackMixdownSignal& GetTrackMixdownOperationFinishedSignal();
    MultitrackGroupChangedSignal& GetGroupChangedSignal();
    MultitrackMetronomeEnabledSignal& GetMetronomeEnabledStateChangedSignal();
    MultitrackMetronomeSoundTypeSignal& GetMetronomeSoundTypeChangedSignal();
    MultitrackClipMoveOrTrimSignal& GetInteractiveClipMoveOrTrimSignal();
    MultitrackDocumentChangedSignal& GetMultitrackDocumentChangedSignal();
    /// Fires the document-changed signal.
    void SendOutMultitrackDocumentChangedSignal();

    // --- notifications and activation
    /// The base's notice, then the metronome's pattern follows the time and beat settings.
    void NotifyTimeInfoChanged() override;
    /// The back end's pan law takes the session's mixing options, a playing player restarting
    /// around the change.
    void NotifyMixingOptionChanged();
    void Activate() override;

    // --- effects racks and the effects-rack context
    /// While the session is active, the context shows the rack its mode picks: the one selected
    /// track's (track racks), or the first selected clip's with a factory of restorers of that
    /// clip's edit parameters (clip racks); otherwise this session with no rack.
    void UpdateEffectsRackContext();
    /// The pre-render state of the track whose own rack, or whose clip's rack, it is; null for a
    /// rack of no track of the session.
    boost::intrusive_ptr<hbe::PreRenderState>
    GetPreRenderStateForRack(const boost::intrusive_ptr<hbe::AudioHvCompRack>& rack) const;
    /// The track's rack, named "Track: " and the track's name; null for a null track.
    boost::intrusive_ptr<hbe::AudioHvCompRack> GetEffectsRackForTrack(const boost::intrusive_ptr<hbe::AudioTrack>& track) const;
    /// The clip's rack (made, empty, on first use), named after the clip and its track; null for
    /// a null clip.
    boost::intrusive_ptr<hbe::AudioHvCompRack>
    GetEffectsRackForClip(const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip) const;

    // --- effects on clips and tracks
    /// The racks the rack mode addresses, in selection order: the selected audio clips' in clip
    /// mode, else the selected audio tracks'.
    std::vector<boost::intrusive_ptr<hbe::AudioHvCompRack>> GetAllEffectsRacksForCurrentMode() const;
    /// Every addressed rack has a free slot (and there is one). The identifier is not consulted.
    bool CanAddEffectToNextFreeSlot(const zvcore::UTF16String& id) const;
    /// The effect `id` into the next free slot of each addressed rack that has one, as one entry
    /// named "Add" and the effect's name (at once, outside the history, while a favorite is
    /// edited); `filters` gets the effects put in. An unknown effect changes nothing.
    void AddEffectToNextFreeSlot(const zvcore::UTF16String& id,
                                 std::vector<boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>>& filters);
    /// Adds to `multi` the keyframes of the clip component's first parameter that silence the
    /// range [start, end) of session time, or the whole clip, with ramps one sample wide at the
    /// range's inner edges. Nothing for a clip the range does not reach into.
    void ApplyEffectComponentOnClip(const boost::intrusive_ptr<hbe::AudioClip>& clip, int64_t start, int64_t end,
                                    hbe::ComponentSlot slot, zvundo::MultiAction& multi, bool wholeClip);

    // --- automation writing
    /// When the transport stops: what the write pass changed on the tracks in a writing mode, one
    /// entry "Record Keyframes"; nothing when it changed nothing.
    void AddWriteAutomationActions();

    // --- recording hooks
    /// Flushes the recording document's crash-recovery copy with the clip's recorded file (when
    /// both are there and the clip has one).
    void FlushDocForRecordingClip(const boost::intrusive_ptr<hbe::AudioClip>& clip,
                                  const boost::intrusive_ptr<WaveDocument>& document);
    /// Cuts and forgets the connections of the clips being recorded.
    void ClearClipsRecordingStartedConnections();

    // --- busy state and closing
    BusyType GetBusyType() const override;
    bool IsBusy() const override;
    bool IsBusyCancellable() const override;
    /// Clears a raised alert; else cancels the asset's job.
    void CancelBusy() override;
    /// The job's progress in percent, 0 to 100.
    unsigned int GetBusyProgress() const override;
    double GetBusyTimeLeft() const override;
    /// The bytes the queued and running track pre-renders will write; they keep the session from
    /// nothing.
    int64_t GetPreRenderQueuedBytes() const;
    zvcore::UTF16String GetBusyDescription() const override;
    bool IsPlayable() const override;
    /// False while the asset works or a conformed copy is being made.
    bool CanClose() const override;
    int GetPriorityForClose() override;
    /// Silences the session's slots, aborts the track pre-renders (deleting what they wrote),
    /// drops the clips' waiting jobs (cancelling them), stops the per-clip jobs, closes the
    /// pre-rendered files and ends crash recovery before the base lets go of the history.
    void SetDocumentReadyForClose() override;

    // --- track management
    /// The first track of the clip-track range; null for none.
    boost::intrusive_ptr<hbe::AudioClipTrack> GetFirstAudioClipTrack() const;
    /// Fills `tracks` (cleared first): the video reference track first when asked and present,
    /// then every clip track in order.
    void GetClipTracks(std::vector<TrackPtr>& tracks, bool includeVideo) const;
    /// With no track selected, selects the first visible track (when there is one).
    void EnsureTrackSelected();
    /// The track itself when it is a clip track, else the next clip track below it; null for none.
    boost::intrusive_ptr<hbe::AudioClipTrack> FindTargetAudioClipTrack(const TrackPtr& track) const;
    /// Posts a copy of the selected clip track or bus, clips and all, below it, named after it
    /// with the first free " N". The master and video tracks are not copied.
    void DuplicateSelectedTrack();
    /// Posts the track's new hue (degrees) as one undo entry.
    void ChangeTrackHue(const TrackPtr& track, double hue);
    /// When the records' new ends pass the sequence's end, the sequence grows to the last of them
    /// and 30 seconds more; true when it grew.
    bool CheckSessionDuration(const boost::intrusive_ptr<hbe::MultitrackSequence>& sequence,
                              const std::vector<boost::intrusive_ptr<hbe::ClipMove>>& moves);

    // --- track routing (MultitrackDocumentRouting.cpp). Applied at once, outside the history;
    // each marks the session changed, since closing would otherwise lose it unasked.
    /// The track records from the input; the remembered absent device is forgotten.
    void AssignAudioTrackInput(const boost::intrusive_ptr<hbe::AudioTrack>& track, int input);
    /// Routes the track to the track with that id (-1 none); the remembered device stays.
    void AssignAudioTrackOutput(const boost::intrusive_ptr<hbe::AudioTrack>& track, int output);
    /// Routes the track to a hardware output port; the remembered absent device is forgotten.
    void AssignAudioTrackOutputPort(const boost::intrusive_ptr<hbe::AudioTrack>& track, int port);
    /// The send slot `sendIndex` feeds the track with id `destinationID`, side-chain slot
    /// `sideChainSlot` (-1 the destination's input); passed to the back end unchanged.
    void AssignAudioSend(const boost::intrusive_ptr<hbe::AudioTrack>& track, int sendIndex, int destinationID,
                         int sideChainSlot);
    /// Forgets the absent device: the session lists the live device's ports again.
    void ClearNullDevice();
    /// Cuts the groups into pieces that fit consecutive clip tracks from `startTrack` on (each
    /// track's channel count, or stereo pairs and monos); `restart` begins every group at the
    /// start track again, `keepWhole` leaves the groups as they are, `dropLeftover` drops what
    /// finds no track instead of cutting it into pairs and monos for new tracks. With no start
    /// track and `dropLeftover` the groups stay as they are.
    void CreateAudioChannelGroupsForTracks(std::vector<boost::intrusive_ptr<AudioChannelGroup>>& groups,
                                           const boost::intrusive_ptr<hbe::AudioClipTrack>& startTrack, bool restart,
                                           bool keepWhole, bool useTrackChannelCount, bool dropLeftover) const;

    // --- tracks and buses. Indexes are real indexes of the audio track group.
    /// Makes a clip track in the session's format with the layout, named "Track N" and coloured,
    /// posts its insertion at `index` and selects it.
    void InsertAudioClipTrack(int index, const std::vector<zvmediatypes::AudioChannelDescription>& layout);
    /// The same for a bus named "Bus A", "Bus B"...; the bus (also when nothing was posted).
    boost::intrusive_ptr<hbe::BusTrack> InsertBusTrack(int index,
                                                       const std::vector<zvmediatypes::AudioChannelDescription>& layout);
    void RemoveAudioClipTrack(const boost::intrusive_ptr<hbe::AudioClipTrack>& track);
    void RemoveBusTrack(const boost::intrusive_ptr<hbe::BusTrack>& bus);
    /// Removes the last selected track (not the master) and selects the one that took its place.
    void RemoveSelectedTracks();
    /// Removes every clip track, one undo entry each; buses and the master stay.
    void RemoveAllTracks();
    /// Where a new track goes: below the last selected visible track, never below the master; -1
    /// without a track group.
    int GetTrackInsertionPosition() const;
    /// The next visible clip track below the track; null for none.
    boost::intrusive_ptr<hbe::AudioClipTrack> GetNextAudioClipTrack(const TrackPtr& track) const;
    boost::intrusive_ptr<hbe::AudioClipTrack> GetLastAudioClipTrack() const;
    /// The one selected track when it is an audio track; null otherwise.
    boost::intrusive_ptr<hbe::AudioTrack> GetSelectedTrack() const;
    /// The largest z-order of the track's clips, at least 0.
    int GetTrackMaxZOrder(const TrackPtr& track) const;

    // --- track events and the mixer (MultitrackDocumentTrackEvents.cpp)
    /// The user interface changed a track's pan, volume or sum-to-mono: the mix changed.
    void OnTrackPanStateChanged();
    void OnTrackVolumeStateChanged();
    void OnTrackSumToMonoStateChanged();
    /// While set, solo changes of tracks other than the master raise no document-changed signal:
    /// whoever solos many tracks at once announces it.
    void SetTrackSoloing(bool soloing);
    void SetTrackMuting(bool muting);
    /// Every track's input and output ports other than port 1 become none; the master goes to
    /// output port 1.
    void ResetInputsAndOutputs();

    // --- metronome (MultitrackDocumentMetronome.cpp). Without a metronome track: off, no
    // pattern, sound 0, and the setters do nothing.
    bool GetMetronomeEnabled() const;
    std::vector<hbe::MetronomeBeatType> GetMetronomePattern() const;
    hbe::MetronomeSoundType GetMetronomeSoundType() const;
    /// Shows or hides the metronome track with its clicks (the selection leaves it for a
    /// neighbour, a solo is taken away when it goes off); signals only a change.
    void SetMetronomeEnabled(bool enabled, bool markDirty);
    /// The beats of one bar; no signal.
    void SetMetronomePattern(const std::vector<hbe::MetronomeBeatType>& pattern, bool markDirty);
    /// A playing player restarts to take the new sound.
    void SetMetronomeSoundType(hbe::MetronomeSoundType type, bool markDirty);

    // --- start time
    /// Posts the change of the SMPTE start as one undo entry.
    void PostStartTimeAction(int64_t start);
    /// The metronome's bar offset follows the start.
    void SetSMPTEStart(int64_t start) override;

    // --- clip selection commands (MultitrackDocumentClipSelection.cpp); never undoable
    /// Adds every selectable clip; the first becomes the focus.
    void SelectAll();
    void DeselectAll();
    bool AreAnyClipsSelected() const;
    /// The clips of the first video track, then of every clip track, each in container order.
    ClipList GetSelectableClips() const;
    /// Selects only the clips of the last selected track (a clip container), all of them or those
    /// ending after the play position, with their groups while grouping is on.
    void SelectClipsInSelectedTrack(bool allClips);
    /// Selects only the clips of every clip track ending after the play position, or starting
    /// before it, with their groups while grouping is on.
    void SelectClipsInSession(bool beforePlayPosition);
    /// Steps through the clips and groups of the last selected track in container order; past
    /// the last one the selection is cleared. The chosen clip is raised to the top of its track.
    void SelectNextClipInSelectedTrack();
    /// Deselects the track's clips (with their groups) when all are selected, else adds them.
    void SelectOrDeselectClipsInTrack(const TrackPtr& track, bool exclusive);
    /// Adds the other members of every group a selected clip belongs to, whatever the switch.
    void FullySelectAnyPartiallySelectedGroups();
    bool DocumentHasAudioClipSelection() const;
    /// Only the focus clip counts: an audio clip longer than 0.
    bool DocumentHasNonZeroDurationAudioClipSelection() const;
    bool AudioClipTrackHasAudioClipSelection(const boost::intrusive_ptr<hbe::AudioClipTrack>& track) const;

    // --- clip properties (MultitrackDocumentClipProperties.cpp); one undo entry each
    /// The selected clips; nothing without a selection.
    void LockClipsInTime(bool lock);
    /// The selected clips; their components' keyframes past each clip's end go in the same entry.
    void LoopClips(bool loop);
    void MuteClips(bool mute);
    /// Nothing when the name is exactly the clip's own.
    void ChangeClipName(const ClipPtr& clip, const zvcore::UTF16String& name);
    /// Posts even when the hue is the clips' own; nothing for no clips.
    void ChangeClipsHue(const ClipList& clips, double hue);
    /// Clears every audio clip's alert; not undoable.
    void DismissAllClipWarnings();

    // --- splitting and razoring clips (MultitrackDocumentSplit.cpp); one undo entry each
    /// Per region between cut times, each piece with the clip it came from.
    using SplitRegions = std::vector<std::map<ClipPtr, ClipPtr>>;
    /// Cuts at both edges of the time selection, or at the play position while playing or
    /// without one: the selected clips, or every selectable clip with `allClips` or no selection.
    void SplitClips(bool allClips);
    /// Whether SplitClips would cut one of its clips; false while playing, and without `allClips`
    /// for an empty selection.
    bool CanSplitClips(bool allClips) const;
    /// Cuts the clips (every selectable clip for none) at `time`; with `selectResult` the pieces
    /// join the selection, else it is cleared.
    void RazorClips(ClipList clips, int64_t time, bool selectResult);

    // --- removing clips (MultitrackDocumentRemove.cpp); one undo entry
    /// Takes the clips out of the session and of their groups, leaving gaps; clips armed for
    /// recording stay, with their groups. With `cut` the entry is a cut's.
    void RemoveClips(const ClipList& clips, bool cut);
    void RemoveSelectedClips();

    // --- session jobs and per-clip jobs
    using Document::StartAsyncOperation;
    /// A session job: a non-empty completion goes on the operation's finished signal in `group`
    /// (guarded by the session), then StartMultitrackAsyncOperation. Nothing for null.
    void StartAsyncOperation(AsyncOperationPtr operation, const AsyncCompletion& completion, int group) override;
    /// SetupDeferredAsyncOperation, then StartDeferredAsyncOperation.
    void StartMultitrackAsyncOperation(AsyncOperationPtr operation);
    /// Registers the operation as the session asset's processing job and as an external job of
    /// every referenced document's asset; starts nothing.
    void SetupDeferredAsyncOperation(AsyncOperationPtr operation);
    /// Queues the asset's current processing job when it has not started; session jobs run one at
    /// a time, in start order. Harmless to call at any time.
    void StartDeferredAsyncOperation();
    /// Runs the operation for the clip now, or after the clip's earlier jobs (first in, first
    /// out). `slot` (may be empty) hears the end before the clip's next job starts.
    void InvokeAsyncOperationForClip(const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip,
                                     AsyncOperationPtr operation, const AsyncCompletion& slot, bool isStretchRender);
    /// For the active session only: resets the renderer of the player's session stream (or gives
    /// the transport a new player), then switches software input monitoring back on when a render
    /// switched it off.
    void ResetMultitrackRenderer();
    /// Whether the document is a waveform document being conformed or decompressed for the session.
    bool ReferencesConformingDocument(boost::intrusive_ptr<Document> document) override;
    /// Whether a clip still waits for its audio: a conformed or decompressed copy being made, or a
    /// referenced document at work. Until then a pass would play silence where the mixdown has the
    /// clip.
    bool IsAnyClipWaitingForAudio() const;

    // --- fades of moved clips: on the move records (and a compound) only, never on the model
    using ClipMoveList = std::vector<boost::intrusive_ptr<hbe::ClipMove>>;
    /// A run of records going to one track: first, one past the last.
    using ClipMoveRun = std::pair<ClipMoveList::iterator, ClipMoveList::iterator>;
    using TrackClipMoves = std::multimap<TrackPtr, boost::intrusive_ptr<hbe::ClipMove>>;
    /// Cuts the records (grouped by new track) into runs of one new track; the first run of a track
    /// counts. `tracks` gets each run's track and the old track of each of its records.
    void GetTrackMoveInfo(std::map<TrackPtr, ClipMoveRun>& ranges, std::set<TrackPtr>& tracks,
                          ClipMoveList& moves) const;
    /// Rewrites the new fades and crossfade partners of the audio clips' records of one audio
    /// track from their new extents, with the crossfade setting and default curve the gesture
    /// cached; records of other clips and other tracks are left alone.
    void ProcessTrackFades(const TrackPtr& track, ClipMoveList& moves) const;
    /// Adds a fade-in action for each record that gets a new head partner it did not have, when
    /// that partner has a record of its own in `moves` (it moves too).
    void AddFadeInActionsForMovedPartners(const TrackClipMoves& moves,
                                          const boost::intrusive_ptr<zvundo::MultiAction>& compound);

    // --- session records
    /// The clip's file among the records: by path, else by document; 0xFFFFFFFF for none.
    uint32_t FindFileID(const ClipPtr& clip, const std::vector<boost::intrusive_ptr<session::WaveFileInfo>>& files) const;

    // --- session snapshot (MultitrackDocumentSnapshot.cpp)
    /// Describes the whole session through `edit`, which writes into `info`: files, devices, video
    /// tracks, clip tracks, buses and the master, clip groups, the metronome, the mixing options
    /// and the properties, with markers and the XMP packet when asked. `fileIds` gets each listed
    /// document's identifier with its file number. Without document identifiers kept the file
    /// records carry the nil one. Changes nothing of the session but duplicate track identifiers;
    /// without a sequence it writes nothing.
    void GetSessionInfo(boost::intrusive_ptr<session::SessionInfo> info, hsdk::InterfacePtr<hses::IEditSession> edit,
                        std::map<zvcore::utility::Guid, unsigned>& fileIds, bool keepDocumentIds,
                        bool includeMarkersAndXmp, bool includePreRenderedFiles);
    void GetSessionInfo(boost::intrusive_ptr<session::SessionInfo> info, hsdk::InterfacePtr<hses::IEditSession> edit,
                        bool keepDocumentIds, bool includeMarkersAndXmp, bool includePreRenderedFiles);
    /// The identifier of the device's input or output side: the absent device's the session was
    /// saved with while one is remembered, else the current device's.
    zvcore::UTF16String GetDeviceUID(bool input) const;

    // --- interactive clip move, trim and fade (MultitrackDocumentDrag.cpp). The records live in
    // the caller's containers between the calls; a commit command of the next block ends a drag.
    /// How a fade drag takes the curve of the given parameters.
    enum ForceFadeShape : int32_t {
        /// Each clip keeps its own curve.
        kForceFadeShape_None = 0,
        /// The curve type (logarithmic or cosine) comes from the given parameters.
        kForceFadeShape_CurveType = 1,
        /// The curve type and the shape come from them.
        kForceFadeShape_CurveTypeAndShape = 2,
    };
    using GroupMap = std::map<GroupPtr, GroupPtr>;
    using ClipMap = std::map<ClipPtr, ClipPtr>;
    /// Sorts every clip (but those armed for recording) into `moving` (the selected ones, or their
    /// clones for a copying drag) and `staying`; the moving clips draw above every other clip at
    /// once. `newGroups` gets the groups made for clones (new group -> source group).
    void BeginClipMove(ClipMoveList& moving, TrackClipMoves& staying, int32_t copyType, bool timeSelectionOnly,
                       GroupMap& newGroups);
    /// The clip context of a move: with `moveSelected` as the five-argument form moving the
    /// selection without copying; without it nothing moves (no z-order changes) and `staying` gets a
    /// record for every clip of the clip tracks (but those armed for recording), keyed by track.
    void BeginClipMove(ClipMoveList& moving, TrackClipMoves& staying, bool moveSelected);
    /// One pointer step: every unlocked clip shifts by `timeDelta` from where it stands (never
    /// before 0), every non-video clip by `trackDelta` visible rows from its original track (kept
    /// inside the rows). Returns the shifts made since the previous step; false when a target row
    /// has no track.
    bool ContinueClipMove(int64_t& timeDelta, int& trackDelta, ClipMoveList& moving);
    /// Tells the observers of the interactive-move signal; the numbers are the caller's.
    void ReportInteractiveClipMoveOrTrim(ClipPtr clip, int64_t first, int64_t second);
    /// The selected clips that can be edited by region move; the flag has no effect.
    void BeginClipTrim(ClipMoveList& moving, TrackClipMoves& staying, bool flag);
    /// The selected audio clips; a side without a fade takes the default curve at once.
    void BeginClipFade(ClipMoveList& moving, TrackClipMoves& staying, bool fadeIn);
    /// Steps of a trim drag: the pointer went down at `anchor` and is `delta` away now. A clip
    /// is trimmed once the pointer reached its edge, never below `minLength`, never past its
    /// source unless looped, never before 0.
    void ContinueTrimHead(int64_t anchor, int64_t delta, int64_t minLength, ClipMoveList& moving);
    void ContinueTrimTail(int64_t anchor, int64_t delta, int64_t minLength, ClipMoveList& moving);
    /// Fits every moving clip to the time selection as far as its source allows.
    void ContinueAdjustBoundaries(ClipMoveList& moving);
    /// Steps of a fade handle drag; the shape moves by `shapeDelta` (kept to -100..100).
    void ContinueFadeIn(int64_t anchor, int64_t delta, int shapeDelta, ClipMoveList& moving, ForceFadeShape force,
                        hbe::FadeParams forced);
    void ContinueFadeOut(int64_t anchor, int64_t delta, int shapeDelta, ClipMoveList& moving, ForceFadeShape force,
                         hbe::FadeParams forced);
    /// Clamp a trim's delta in place; `clamped` (may be null) says whether a bound applied.
    static void CheckTrimHead(int64_t& delta, int64_t start, int64_t contentInPoint, int64_t limit, bool looped,
                              bool* clamped);
    static void CheckTrimTail(int64_t& delta, int64_t end, int64_t minEnd, int64_t maxEnd, bool looped, bool* clamped);
    /// Whether a..b stays clear of c..d.
    bool ValidateHead(int64_t a, int64_t b, int64_t c, int64_t d) const;
    bool ValidateTail(int64_t a, int64_t b, int64_t c, int64_t d) const;

    // --- committing drags, fades and crossfades (MultitrackDocumentCommit.cpp,
    // MultitrackDocumentFades.cpp). Each posts at most one undo entry.
    /// A move or copying drag; clips dropped on a bus go to a new clip track in its place.
    void MoveClips(const ClipMoveList& moves, const TrackClipMoves& staying, std::vector<GroupPtr>& groups,
                   int32_t copyType);
    void TrimClips(const ClipMoveList& moves, const TrackClipMoves& staying, bool flag);
    /// A crossfade partner's head or tail follows the handle in the same entry. An empty list
    /// still posts its (empty) entry.
    void FadeClips(const ClipMoveList& moves, const TrackClipMoves& staying, bool fadeIn);
    /// Slides the clip's content by `offset` under its fixed edges.
    void SlipClip(ClipPtr clip, int64_t offset);
    /// The clip on the same track that overlaps the side so that a crossfade can form (no third
    /// clip touching the overlap); its present partner with overlap 0 when it has one.
    boost::intrusive_ptr<hbe::AudioClip> GetPotentialCrossfadeClip(const boost::intrusive_ptr<hbe::AudioClip>& clip,
                                                                   bool atHead, int64_t& overlap) const;
    void CreateCrossfade(const boost::intrusive_ptr<hbe::AudioClip>& clip, bool atHead);
    /// A plain fade on the side (in place of a crossfade there), `length` samples long; 0 (or less)
    /// makes it a tenth of the clip's source. It stops at the other side's fade.
    void CreateNormalFade(const boost::intrusive_ptr<hbe::AudioClip>& clip, bool atHead, int64_t length = 0);
    void RemoveFade(const boost::intrusive_ptr<hbe::AudioClip>& clip, bool atHead);
    void ChangeCrossFadeLinkType(const boost::intrusive_ptr<hbe::AudioClip>& clip, bool atHead, bool symmetric);
    void ChangeFadeStyle(const boost::intrusive_ptr<hbe::AudioClip>& clip, bool atHead, bool logarithmic);
    void SetClipAutoCrossfade(const boost::intrusive_ptr<hbe::AudioClip>& clip, bool allowed);

    // --- session folders
    /// The folders beside the session file: "Conformed Files", "Rendered Files", "Bounced Files"
    /// and "Merged Files" of `folder` (made when missing), recordings in "<name>_Recorded"; one
    /// that cannot be written is replaced by the per-user fallback. Nothing is set when `folder`
    /// cannot be made.
    void SetDirectories(const zvcore::filesupport::Dir& folder, const zvcore::UTF16String& name);
    zvcore::filesupport::Dir GetBouncedFilesDir() const { return mBouncedFilesDir; }

    // --- bounces to new tracks and mixdown operations
    using BouncePtr = boost::intrusive_ptr<hbe::BounceToTrackOperation>;
    using MixdownPtr = boost::intrusive_ptr<hbe::MultitrackMixdownOperation>;
    /// Receives the new waveform document of a mixdown, null when none could be made.
    using MixdownCallback = boost::function<void(boost::intrusive_ptr<WaveDocument>)>;
    /// The four bounces render into a new file of the bounced-files folder; each gives the
    /// operation it started, null when it started none (then the player is left alone).
    /// The one selected track: the master or a bus over the time selection (without one, what
    /// reaches it), a clip track over its clips.
    BouncePtr BounceSelectedTrackToNewTrack();
    /// The master over the time selection.
    BouncePtr BounceToNewTrackTimeSelectionRange();
    /// The selected clips cut to the time selection.
    BouncePtr BounceToNewTrackSelectedClipsInRange();
    /// The selected clips over their own extent.
    BouncePtr BounceToNewTrackSelectedClipsOnly();
    /// Writes [start, end) of the sequence to a new "Bounce" file and starts the render as a
    /// session job. Null for a null sequence, a folder that cannot be made or no free name.
    BouncePtr BounceToNewTrack(int64_t start, int64_t end, const boost::intrusive_ptr<hbe::MultitrackSequence>& sequence,
                               bool masterMix, const hbe::AudioFormat& format);
    /// The mix of the master, not started, its end handled by OnMixdownToNewFileProcessComplete.
    /// Null without an asset, for an unknown style or an empty range.
    MixdownPtr CreateMixdownMasterOperation(const MixdownCallback& callback, bool includeMetadata,
                                            bool embedEditOriginal, ExportMixdownStyle style);
    /// The same for one bus or clip track (before its fader); the player is not stopped.
    MixdownPtr CreateMixdownTrackOperation(const boost::intrusive_ptr<hbe::AudioTrack>& track,
                                           const MixdownCallback& callback, bool includeMetadata,
                                           bool embedEditOriginal, ExportMixdownStyle style);
    /// Some clip with audio sits on a clip track that reaches the master.
    bool CanMixdownAllToNewFile() const;
    /// Whether [start, end] of the session would sound (MultitrackDocumentAudioRange.cpp): false
    /// for an empty range, a muted master, a range where every audible clip is held at zero by its
    /// gain's keyframes, a session of no length or a range beside the clips; else the range is
    /// narrowed to the span of the clips and the answer is whether anything of it is left.
    bool HasAudioData(int64_t& start, int64_t& end) const;
    /// The span of the sequence's clips: start the first clip start, end the last clip end; (0, 0)
    /// without clips; a null sequence leaves both alone.
    static void GetSequenceClipExtent(const boost::intrusive_ptr<hbe::MultitrackSequence>& sequence, int64_t& start,
                                      int64_t& end);
    /// The end of a bounce: a completed file becomes a new track holding one clip (one entry),
    /// stamped with its broadcast-wave time when "IncludeMetadataInMixdown" asks; a failed or
    /// cancelled one leaves no file. The renderer is reset either way.
    void OnBounceToTrackOperationComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation);
    /// The end of a mixdown: a new waveform document "<session> Mixdown <n>" in `format` holding
    /// the mix, with the session's metadata (cropped to the range for styles 1 and 2) and a link
    /// back to it as asked; the renderer is reset. `onCreated` (may be empty) takes the document
    /// (null when none could be made), else it is added to the open documents and made active.
    /// Nothing but the reset when the mix did not complete.
    void OnMixdownToNewFileProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                           ExportMixdownStyle style, int64_t start, int64_t length,
                                           bool includeMetadata, bool embedEditOriginal,
                                           const MixdownCallback& callback, const hbe::AudioFormat& format);

    // --- mixdown to a new file
    /// The master's mix of the whole session, the time selection or the selected clips into a
    /// new waveform document, as a session job; the operation started, null when none was (then
    /// the player is left alone). With a `destination` (a path, UTF-8) the mix is also a WAV file
    /// of 32-bit float there, written in the render's own pass through the safe save, and the
    /// new document reads its audio from that file as it would from an opened one.
    MixdownPtr MixdownAllToNewFile(const std::string& destination = {});
    MixdownPtr MixdownSelectionToNewFile(const std::string& destination = {});
    MixdownPtr MixdownSelectedClipsToNewFile(const std::string& destination = {});
    /// False, leaving `format` alone, without a master.
    bool GetMasterTrackAudioFormat(hbe::AudioFormat& format) const;

    // --- merging clips (MultitrackDocumentMerge.cpp)
    /// Mixes the selected clips (muted ones heard) into a new "<first clip>_merged" file of the
    /// merged-files folder as a session job; its end replaces them by one clip of that file. The
    /// operation started, null when none was (an empty selection changes nothing).
    BouncePtr MergeClips();
    /// Replaces the clips captured when the merge started that are still in the session (on the
    /// track of the first of them) as one entry, or deletes the file of a merge that did not
    /// complete; then mutes, pan mode, widened formats and the renderer go back.
    void OnMergeClipsOperationComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation);

    // --- clones and unique clips (MultitrackDocumentUniqueClips.cpp)
    /// (source, clone): a clone takes the crossfade and fade of its source towards a partner that
    /// was cloned too; other links stay as the clone was made.
    void CopyCrossfadesToClones(const std::map<ClipPtr, ClipPtr>& clones);
    /// Swaps the clip for its unique copy as one entry (its group kept), selects the copy and
    /// watches the export of the copy's document. Nothing for a null clip.
    void ConvertToUniqueClip(const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip,
                             const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& uniqueClip);

    // --- stretching clips and stretch renders
    using AudioClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;
    using ClipStretchMap = std::map<AudioClipPtr, hbe::StretchParameters>;
    /// Commits a stretch drag: each audio clip's ratio scales by how much its length changed (a
    /// clip not stretched yet takes the default mode), with the trim, the fades of moved partners
    /// and the keyframes, as one entry. Records without a positive old and new length are skipped.
    void StretchClips(const ClipMoveList& moves, const TrackClipMoves& trackMoves);
    /// The settings on every selected audio clip; nothing with none selected.
    void ChangeClipStretchProperties(const hbe::StretchParameters& parameters, const zvcore::UTF16String& name);
    /// The settings on the clips, as one entry; nothing for an empty map.
    void ChangeClipStretchProperties(const ClipStretchMap& parameters, const zvcore::UTF16String& name);
    /// The clip's playback follows its settings: its renders are cancelled, and it plays its
    /// source, or a new render is started. While the history changes, it waits for the change's end.
    void NotifyClipStretchChanged(const ClipPtr& clip);
    /// A render of the used source with handles of `handleSeconds` at both ends (cut at the source's
    /// edges), or of all of it for a clip that needs that; not started. Null when none can be made.
    AsyncOperationPtr CreateStretchRenderOperationForClip(const AudioClipPtr& clip, int handleSeconds);
    /// The clip plays in real time until a new render (3-second handles) is in: started now, or
    /// waiting behind the running one, which is cancelled.
    void CreateAndInvokeStretchRenderOperationForClip(const AudioClipPtr& clip);
    /// Drops the waiting render and cancels the running one.
    void CancelRunningStretchOperations(const AudioClipPtr& clip);
    /// False while the clip is busy with a job that is not its stretch render.
    bool CanApplyTimeStretchOperationToClip(const AudioClipPtr& clip) const;
    /// Cancels the clip's waiting jobs with the hash, and its running one when it has it. A waiting
    /// job so replaced never starts: it ends as cancelled and its slot hears so on the main thread.
    void CancelQueuedOperationsWithHash(const AudioClipPtr& clip, const zvcore::utility::Guid& hash, bool flag);
    /// Cancels the track's running pre-renders and drops its pre-rendered file (the player
    /// restarting around it); nothing while recording.
    void ClearPreRenderedTrack(const boost::intrusive_ptr<hbe::AudioClipTrack>& track);
    /// Starts the render as the clip's job; its end installs the audio (or falls back to real time).
    void InvokeStretchRenderOperationForClip(const AudioClipPtr& clip, AsyncOperationPtr operation);
    /// A render of the clip ended: its audio is installed, padded with silence to the stretched
    /// source; a failed one with unchanged settings switches the clip to real time (outside the
    /// history); a waiting render starts.
    static void OnClipStretchRenderOperationComplete(boost::intrusive_ptr<MultitrackDocument> document, AudioClipPtr clip,
                                                     AsyncOperationPtr operation, hbe::StretchParameters parameters);
    /// Renders every rendered clip whose stretched audio is out of date, unless the player runs.
    void UpdateStretchClipRenders();
    void InvokeClipStretchOperationsForNewlyOpenedSession();

    // --- speech alignment of clips (SpeechAlignment/private/MultitrackDocumentAlign.cpp)
    /// Makes the target clip follow the timing of the source clip: the audio of both is gathered
    /// (a clip whose real-time stretch changes its audio is rendered first, with no handles) and
    /// the analysis writes the aligned target into a new file. One session job: the analysis
    /// alone, or a multi-operation of the renders, source first, with an empty place after them
    /// that the last render's handler fills with the analysis. Nothing for a null clip or a clip
    /// whose stretch must cover its whole source. A clip aligned with itself is not refused.
    void AlignClipsWithVoxmatch(const AudioClipPtr& sourceClip, int32_t option1, const AudioClipPtr& targetClip,
                                int32_t option2, int32_t option3, bool flag1, bool flag2);
    /// The analysis of the two halves, writing a new temporary file with its peaks, its
    /// completion connected (group 50, through the session's guard); not started. Null unless
    /// both halves are there, or when no temporary file can be made (the reason is shown).
    AsyncOperationPtr CreateVoxmatchOperation(const AlignClipsAudioData& audio, AlignClipsUserData user);

    // --- crash recovery and saving (MultitrackDocumentRecovery.cpp)
    /// Applies a recovery record to a session opened from its auto-save copy: with "UniqueID",
    /// "AutoSaveFile", "DirtyState", a specifier and "OriginalFilePath" all there, the identifier
    /// (unless empty), the auto-save file (only one inside the recovery folder that no other open
    /// document uses), the dirty mark, the specifier and the original path, then a new record.
    /// Any specifier moves the session's folders beside its file when that file's folder exists.
    void SerializeInAfterRecoveryFromCrash(const zvcore::proplist::PropList& list);
    zvcore::filesupport::File GetAutoSaveFile() const override;
    /// True.
    bool SetAutoSaveFile(const zvcore::filesupport::File& file);
    /// Ends the base's recovery, then deletes the auto-save file, but only one inside the recovery
    /// folder: the path may come from a record, which could name any file.
    void DisableCrashRecovery() override;
    /// The format description goes back to the new session's, the base completes, and the
    /// session's folders move beside the file. The base's result.
    bool SaveAsCompletion(const zvcore::filesupport::File& file) override;
    /// The session refers to the document (nothing for null).
    void InsertWaveFromSession(boost::intrusive_ptr<WaveDocument> document);

    // --- fades and crossfades of the clip context (MultitrackDocumentFades.cpp)
    /// The fade a new fade starts from: empty, with the curve and link type the preferences give.
    hbe::FadeParams GetDefaultFadeParams() const;
    /// Recomputes the new fades and crossfade partners of the records, per touched track, among the
    /// staying records around them (the gesture's cached crossfade setting and curve); the result
    /// is the whole track's.
    void UpdateFades(ClipMoveList& moving, TrackClipMoves& staying) const;

    // --- inserting media (MultitrackDocumentInsert.cpp)
    using DocumentList = std::vector<boost::intrusive_ptr<Document>>;
    /// One prepared step of an insertion, in the order the steps go into its action: the action and
    /// the document it brings in (for a new track, the document it is made for).
    struct ActionItem {
        ActionPtr action;
        boost::intrusive_ptr<Document> document;
    };
    using ActionItemList = std::vector<ActionItem>;
    /// The offered documents that can become clips (cleared first): at most one video (the first,
    /// while the session has no reference video), its linked audio when offered too, then the
    /// others in order; never sessions or CD layouts, nor audio at a rate that cannot be
    /// converted to the session's (see WhyRateCannotConform).
    void GetInsertableDocuments(const DocumentList& offered, DocumentList& insertable) const;
    /// Where a waveform document lands: the length clamped to the file, the source start restarted
    /// at 0 past its end, both scaled to the session's rate through the conformed copy (made here
    /// when none is passed and the file needs one); then the broadcast-wave time or the time
    /// selection may move the time.
    void GetInfoForInsertedDoc(const boost::intrusive_ptr<WaveDocument>& document,
                               boost::intrusive_ptr<WaveDocument>& conformed, int64_t& time, int64_t& start,
                               int64_t& length, bool useSelection, bool useTimeReference);
    /// The time the asset's broadcast-wave reference puts a range at: the reference scaled by
    /// `ratio`, less the session's timecode start (at least 0), plus `start`. False without a
    /// reference of at least 0, or when the time or its end would not fit in 64 bits.
    bool GetWaveAssetBwfInsertTime(const boost::intrusive_ptr<WaveAsset>& asset, int64_t& time, int64_t start,
                                   int64_t length, const boost::rational<int64_t>& ratio) const;
    /// Built, not posted: a new video reference track holding the document's clip at `time`; null
    /// for no document, no editor or an asset that is no video.
    ActionPtr CreateInsertVideoAction(const boost::intrusive_ptr<Document>& document, int64_t time);
    /// A record of every clip of every clip track (armed clips left out) keyed by its track, for
    /// the crossfades of new clips; refreshes the gesture's crossfade setting and curve. One more
    /// than the highest z-order.
    int BeginClipAdd(TrackClipMoves& existing);
    /// The same for the clips `adding` is about to put on their new tracks, with a record only of
    /// the clips their fade pass looks at (ClipsAroundSpans over the new extents): one add costs
    /// the clips around it, not the session.
    void BeginClipAdd(const ClipMoveList& adding, TrackClipMoves& existing);
    /// Posts the prepared action between restorers; the document's clips it added become the clip
    /// selection. Its name and type are the caller's.
    void ExecuteActionForInsertDocument(const boost::intrusive_ptr<Document>& document,
                                        const boost::intrusive_ptr<zvundo::MultiAction>& action);

    // --- ripple edits (MultitrackDocumentRipple.cpp); each command posts one entry
    /// Region start -> length, ascending; the regions never overlap.
    using RippleRegions = std::map<int64_t, int64_t>;
    /// Moves the clip by `amount` (earlier or later), never before 0; null for a locked clip.
    ActionPtr DoRipple(const ClipPtr& clip, int64_t amount, bool earlier);
    /// Takes [start, start + length) out of the selected tracks, every clip track, or only out
    /// of the selected clips, and closes the hole. False only for a zero length.
    bool RippleDeleteTime(int64_t start, int64_t length, bool allTracks, bool inSelectedClips);
    bool RippleDeleteTimeSelection(bool allTracks, bool inSelectedClips);
    /// The empty stretch around the play position on the one selected track.
    bool RippleDeleteGap();
    bool CanRippleDeleteGap() const;
    /// Removes the selected clips and closes, track by track, the time they took.
    bool RippleDeleteSelectedClips();
    /// The keyframes of the track's automation with the regions cut out (`deleteTime`) or
    /// opened; null when no parameter has keyframes.
    ActionPtr DoTrackAutomationRipple(const TrackPtr& track, const RippleRegions& regions, bool deleteTime);
    /// The same for one region, appended; nothing while keyframes are not to follow edits.
    void DoTrackAutomationRipple(std::vector<ActionPtr>& actions, const TrackPtr& track, int64_t start,
                                 int64_t length, bool deleteTime);

    // --- inserting, lifting and silencing time (MultitrackDocumentTimeEdits.cpp)
    /// Opens `length` of empty time at the position on every clip track. False only for a zero
    /// length or no editor.
    bool InsertTime(int64_t position, int64_t length);
    /// Built, not posted: takes [start, start + length) out of the clip, leaving a hole or, with
    /// `ripple`, joining the rest up. `pieces` gets what stays of it, `removed` the clip when the
    /// range covered it. Null for a zero length, a clip armed for recording or no overlap.
    ActionPtr LiftRegion(const ClipPtr& clip, ClipList& pieces, ClipList& removed, int64_t start, int64_t length,
                         bool ripple);
    /// LiftRegion over the time selection, leaving a hole.
    ActionPtr LiftSelection(const ClipPtr& clip, ClipList& pieces, ClipList& removed);
    /// Silences the clips under the time selection (only the selected ones with `selectedOnly`)
    /// through their gain's keyframes, one entry "Silence Clips".
    void SilenceTimeSelection(bool selectedOnly);

    // --- inserting documents, marked ranges and channel groups (MultitrackDocumentInsertClips.cpp)
    /// One thing to insert: the source (a waveform or video document), the session time its clip
    /// starts at (set by the insertion), the source range (to the end of the file by default), a
    /// range name for the clip's and the channel group the clip plays, if any.
    struct DocumentAndRange {
        boost::intrusive_ptr<Document> document;
        int64_t insertTime = 0;
        int64_t rangeStart = 0;
        int64_t rangeLength = INT64_MAX;
        zvcore::UTF16String name;
        boost::intrusive_ptr<AudioChannelGroup> channelGroup;
    };
    using ChannelGroupList = std::vector<boost::intrusive_ptr<AudioChannelGroup>>;
    using MarkedRanges = std::multimap<boost::intrusive_ptr<Document>, boost::intrusive_ptr<hbe::Marker>>;
    /// The insertable documents become clips from `time`: one after another on one track when
    /// `sequential`, else each on the next track down (tracks appended as needed); at the time
    /// selection (and the last selected track) with `fromSelection`, at the file's broadcast-wave
    /// time with `atTimeReference`. One entry "Add Clip" or "Add Clips"; the new clips are selected.
    void InsertDocuments(const DocumentList& documents, int64_t time, const TrackPtr& track, bool sequential,
                         int64_t start, int64_t length, bool fromSelection, bool atTimeReference);
    /// The same, appending every clip made to `clips`.
    void InsertDocuments(const DocumentList& documents, ClipList& clips, int64_t time, const TrackPtr& track,
                         bool sequential, int64_t start, int64_t length, bool fromSelection, bool atTimeReference);
    /// One clip per marker, in the map's order, over the marker's range, named after the file and
    /// the marker.
    void InsertMarkeredRanges(const MarkedRanges& ranges, int64_t time, const TrackPtr& track, bool sequential,
                              bool fromSelection);
    /// The groups laid over the tracks from `track` (cut to the tracks' channel counts unless kept
    /// whole), then inserted: the groups of one file go to successive tracks, others follow.
    void InsertAudioChannelGroups(const ChannelGroupList& groups, ClipList& clips, int64_t time, const TrackPtr& track,
                                  bool sequential, bool keepWhole, int64_t start, int64_t length, bool fromSelection,
                                  bool atTimeReference, bool followTrackChannelCounts);
    void InsertAudioChannelGroups(const ChannelGroupList& groups, int64_t time, const TrackPtr& track, bool sequential,
                                  bool keepWhole, int64_t start, int64_t length, bool fromSelection,
                                  bool atTimeReference, bool followTrackChannelCounts);

    // --- the multitrack clipboard (MultitrackDocumentClipboard.cpp, MultitrackDocumentPaste.cpp)
    /// The selected clips to the clipboard, as clones cut down to the time selection.
    void Copy();
    /// Copies, then takes the clips out (no time selection) or lifts the time selection out of
    /// them, in one entry. Nothing without a clipboard.
    void Cut();
    bool CanCopy() const;
    /// The clipboard holds clips and a track is selected.
    bool CanPaste() const;
    /// No clipboard clip has another sample rate than the session's.
    bool ClipboardClipsMatchSampleRate() const;
    /// New clones of the clipboard's clips at the time selection or the play position, onto the
    /// selected track and those below it or new clip tracks, as one entry "Paste Clips".
    void Paste();

protected:
    /// The document of an existing session file.
    explicit MultitrackDocument(const boost::intrusive_ptr<AssetSpecifier>& specifier);
    /// A new session in the rate and layout.
    MultitrackDocument(const boost::intrusive_ptr<AssetSpecifier>& specifier, int sampleRate,
                       const std::vector<zvmediatypes::AudioChannelDescription>& channels);
    ~MultitrackDocument() override;

    // --- saving
    /// Forgets the conformed copies made since the last save, then the base save.
    void DoSave() override;

    // --- undo hooks
    void OnUndoStackBeforeEachAction(boost::intrusive_ptr<zvundo::Action> action) override;
    void OnUndoStackEndChange() override;

    // --- posting edits
    /// How a command's actions become one undo entry.
    struct EditPost {
        /// The editor's action; nothing is posted without it.
        ActionPtr main;
        /// Added after the main action, in order.
        std::vector<ActionPtr> followUps;
        /// Restorers of the selections before and after go on the main action.
        bool changesSelection = false;
        /// A playback-safe container, else a plain multi-action.
        bool playbackSafe = true;
        /// The container's name and type; empty takes the main action's.
        zvcore::UTF16String name;
        zvcore::UTF16String actionType;
        /// Run after posting, before the after-restorer is made (selecting the result).
        boost::function<void()> selectResult;
    };
    /// Posts the edit on the history as one entry (performing it). False, posting nothing, without
    /// a history or a main action.
    bool PostEdit(const EditPost& edit);

    // --- unique clips
    /// The clips whose new documents are being exported; the session follows those exports.
    void SetUniqueClipsInProcess(const ClipList& clips);

    // --- offline renders
    /// What an offline render does first: the player stops, and its software input monitoring
    /// goes off until ResetMultitrackRenderer switches it back on.
    void StopPlayerForOfflineRender();

    // --- the parameters of clips' components
    /// Puts parameter 0 of the clip's component in the slot back to its keyframe container's
    /// default (a plain value, through the parameter's normaliser) when the container holds no
    /// keyframes; with keyframes, or without such a component or parameter, nothing changes.
    void SyncParametersOnClip(const boost::intrusive_ptr<hbe::AudioClip>& clip, hbe::ComponentSlot slot);

private:
    // Lets the tests put in place the work that other commands start (pre-renders, conforms).
    friend struct MultitrackDocumentTestAccess;

    /// The move's clip context; `moveSelected` false leaves every clip staying.
    void BeginClipMove(ClipMoveList& moving, TrackClipMoves& staying, int32_t copyType, bool timeSelectionOnly,
                       GroupMap& newGroups, bool moveSelected);

    // --- speech alignment of clips (SpeechAlignment/private/MultitrackDocumentAlign.cpp)
    using AlignClipsAudioDataPtr = boost::shared_ptr<AlignClipsAudioData>;
    using MultiOperationPtr = boost::intrusive_ptr<hbe::MultiAsyncOperation>;
    /// A completed, non-empty render of the source clip becomes the source half; the analysis
    /// goes into the job's empty place when the target half is there already.
    void OnSourceClipRenderDoneForVoxmatch(AsyncOperationPtr operation, AlignClipsAudioDataPtr audio,
                                           AlignClipsUserData user, MultiOperationPtr job);
    /// The same for the target clip; then the analysis goes into the empty place whenever both
    /// halves are there.
    void OnTargetClipRenderDoneForVoxmatch(AsyncOperationPtr operation, AlignClipsAudioDataPtr audio,
                                           AlignClipsUserData user, MultiOperationPtr job);
    /// The end of the analysis (reached through the session's guard: a closed session never
    /// gets here). A completed analysis that wrote at least one sample becomes a new waveform
    /// document named after the clip to align with "_Aligned" (made unique among the open
    /// documents), dirty, flushed for crash recovery and added to the document manager. With
    /// `flag2` (add to session) the document's audio also goes into the session on a new track,
    /// one clip from the source clip's start for the output's length, the track inserted where a
    /// bounced track goes, as one undo entry. Anything else only lets go of what it was given: the
    /// output file goes with its last reference, and nothing reaches the session.
    static void OnVoxmatchOperationComplete(boost::intrusive_ptr<MultitrackDocument> session, AsyncOperationPtr operation,
                                            boost::intrusive_ptr<hbe::afs::VirtualAudioFile> file,
                                            std::vector<boost::intrusive_ptr<hbe::pk::PeakChannel>> peaks,
                                            AudioClipPtr sourceClip, AudioClipPtr targetClip, bool flag2);
    /// The aligned audio on a new track: one clip [start, start + count) of the sequence, clip and
    /// track named `name`, the track inserted after GetIndexToInsertNewTrackAfter, posted as one
    /// entry between two state restorers.
    void AddAlignedTrack(const boost::intrusive_ptr<hbe::AudioSourceSequence>& aligned, const hbe::AudioFormat& format,
                         const zvcore::UTF16String& name, int64_t start, int64_t count);

    using DocumentPtr = boost::intrusive_ptr<Document>;
    using WaveDocumentPtr = boost::intrusive_ptr<WaveDocument>;
    using Connection = boost::signals2::scoped_connection;

    using AssetMaker = boost::function<boost::intrusive_ptr<MultitrackAsset>()>;
    /// Both constructors: the members, then the asset, then its connections and the mixing options.
    explicit MultitrackDocument(const AssetMaker& makeAsset);

    // --- connections and the shell's handlers
    void InitConnections();
    void OnClipChanged(ClipPtr clip);
    void OnClipAudioDataChanged(ClipPtr clip);
    void OnClipRemoved(ClipPtr clip);
    void OnClipsMoved(const std::vector<boost::intrusive_ptr<hbe::ClipMove>>& moves);
    void OnClipSelectionChanged();
    void OnDurationChanged(int64_t oldDuration, int64_t newDuration);
    /// Whether the clip plays a rendered stretch that neither its running render in `operations`
    /// nor its present stretched copy covers any more.
    static bool IsClipStretchRenderStale(const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip,
                                         const std::map<ClipPtr, boost::intrusive_ptr<hbe::AsyncOperation>>& operations);
    void LoadMixingOptionsFromPreferences();

    // --- track signals and preferences
    void OnAudioTrackAdded(boost::intrusive_ptr<hbe::AudioTrack> track);
    void OnAudioTrackRemoved(boost::intrusive_ptr<hbe::AudioTrack> track);
    void OnTrackOutputChanged();
    void OnTrackSelectionChanged(const std::vector<TrackPtr>& changed);
    void OnTrackNameChanged(hbe::Track* track, const zvcore::UTF16String& name);
    void OnTrackMuteStateChanged();
    void OnTrackSoloStateChanged(bool solo, hbe::AudioTrack* track);
    void OnMultitrackSettingsChanged();

    // --- the clips' source documents and video streams
    void OnAudioSourceSequenceClipAdded(boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip,
                                        boost::intrusive_ptr<hbe::AudioClipTrack> track);
    void OnVideoClipAdded(boost::intrusive_ptr<hbe::VideoClip> clip, boost::intrusive_ptr<hbe::VideoClipTrack> track);
    void OnCreateVideoPlaybackStream(boost::intrusive_ptr<hbe::VideoClip> clip,
                                     boost::intrusive_ptr<hbe::VideoClipTrack> track);
    void OnRemoveVideoPlaybackStream(boost::intrusive_ptr<hbe::VideoClip> clip,
                                     boost::intrusive_ptr<hbe::VideoClipTrack> track);
    void OnWaveDocumentExportFinished(WaveDocumentPtr document, bool success);

    // --- session folders and track pre-renders
    void OnTrackPreRenderComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation);
    /// A free file for the name in the rendered-files folder, also among the renders under way.
    bool MakeRenderFile(const zvcore::UTF16String& name, zvcore::filesupport::File& file) const;

    // --- linked source documents
    /// Follows the document's busy and dirty state (replacing earlier connections); nothing for null.
    void ConnectToDocument(const DocumentPtr& document);
    void DisconnectFromDocument(const DocumentPtr& document);
    /// Waits for the document's decompression when it is being decompressed.
    void ConnectToDecompressingDoc(const WaveDocumentPtr& document, int64_t time);
    /// The asset's document has its audio: clips waiting with the estimated length take the real
    /// one, and play it (through a conformed copy at another rate).
    void OnAssetDecompressFinished(boost::intrusive_ptr<WaveAsset> asset, bool succeeded, int64_t estimatedDuration,
                                   int64_t duration);
    /// The document the clip plays after the link (a conformed copy, or the document), or null,
    /// the clip left as it was.
    DocumentPtr LinkMediaPrivate(const ClipPtr& clip, const DocumentPtr& document, bool alreadyConformed,
                                 bool suppressAudioDataNotification);
    /// Undoably, through the track removal.
    void RemoveVideoReferenceTrack(const boost::intrusive_ptr<hbe::VideoClipTrack>& track);
    /// A new offline clip takes the file of an earlier one with the same offline content.
    void InheritOfflineSpecifier(const ClipPtr& clip);
    /// Adds the clip again as a new video reference of the asset; null when none can be made.
    ActionPtr CreateRelinkVideoAction(const boost::intrusive_ptr<hbe::VideoClip>& clip,
                                      const boost::intrusive_ptr<VideoAsset>& asset);
    /// Points the clips waiting for the document (decompressed or conformed) at its audio.
    void AssignClipsToWaveDocument(const WaveDocumentPtr& document);

    // --- referenced documents
    /// The document's clips are busy while it is (an external job aside) or while they run a job
    /// of their own; the clip busy signal fires for each.
    void OnClipBusyStateChanged(DocumentPtr document, bool busy);
    /// The same for one clip of the document (a clip just added to it): the document's other
    /// clips follow its state already.
    void UpdateClipBusyState(const ClipPtr& clip, const DocumentPtr& document, bool busy);
    /// A source that plays in the session makes the session dirty.
    void OnClipDirtyStateChanged(bool wasDirty, bool isDirty, DocumentPtr document);

    // --- the asset's jobs and per-clip jobs
    void OnJobProcessingStarted(boost::intrusive_ptr<hbe::AsyncOperation> operation, bool own);
    /// The status line, the busy state, the alert of a processing job that left an error or
    /// warnings; then the next session job starts (posted, after every finished slot).
    void OnJobProcessingFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation, bool own);
    void InvokeAsyncOperationForClipNoQueue(const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip,
                                            AsyncOperationPtr operation, const AsyncCompletion& slot,
                                            bool isStretchRender);
    void JobOnClipFinished(const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip,
                           const AsyncCompletion& slot, AsyncOperationPtr operation);
    /// The conformed copy is ready (its clips are pointed at it), or it failed (closed, dropped).
    void OnConformFinished(WaveDocumentPtr document, bool success);
    /// Drops the deferred jobs of every clip, cancelling their operations (closing).
    void DropQueuedClipJobs();

    // --- recording
    void OnRecordArmedStateChanged(bool armed, hbe::AudioClipTrack* track);
    void OnRecordPunchIn(int64_t position, int64_t length);
    void OnRecordPunchOut(int64_t position);
    void OnTransportStarted();
    void OnTransportStopped();
    /// The stop's settling of the helper's clips: failed ones and empty documents go, the rest
    /// become one "Record" step (with the razor switches' edits around them).
    void CommitRecordedClips();

    // --- effects-rack context
    /// The session takes the context's mode.
    void InitEffectsRackMode();
    /// An active session follows the context's new mode; an inactive one keeps its own.
    void OnEffectsRackModeChanged();

    // --- clip groups
    void OnGroupsChanged(const std::vector<boost::intrusive_ptr<ClipGroup>>& groups);

    // --- track management
    /// Six clip tracks of a new session, not undoable.
    void AddDefaultTracks();
    /// The selected audio track's height, else the back end's default.
    int GetDefaultTrackHeight() const;
    bool GetDefaultTrackAutomationVisibility() const;
    /// Posts the removal (with the track's clips taken out of their groups) between restorers
    /// and keeps a track selected.
    void ExecuteRemoveTrackAction(const TrackPtr& track, ActionPtr action);
    /// A clip track for the document's audio at the session's rate (never more channels than the
    /// session), its append step added to `items`; null for a null document.
    boost::intrusive_ptr<hbe::AudioClipTrack> AppendClipTrackForWaveDoc(const WaveDocumentPtr& document,
                                                                        std::vector<ActionItem>& items);
    /// The track in the format (see above), coloured unless it is the session's first, sized as
    /// the selected track, its append step (with `document`) added to `items`.
    boost::intrusive_ptr<hbe::AudioClipTrack> AppendClipTrack(const hbe::AudioFormat& format, const DocumentPtr& document,
                                                              std::vector<ActionItem>& items);
    /// The same for the channels of a group.
    boost::intrusive_ptr<hbe::AudioClipTrack>
    AppendClipTrackForAudioChannelGroup(const boost::intrusive_ptr<const AudioChannelGroup>& group,
                                        std::vector<ActionItem>& items);

    // --- tracks and buses
    /// "Track N" for the next N no track of the audio track group is named.
    zvcore::UTF16String GetNewClipTrackName();
    /// "Bus A".."Bus Z", then "Bus AA", "Bus BB"..., the next one not taken.
    zvcore::UTF16String GetNewBusTrackName();

    // --- clones
    /// (clone, source): a new group, not yet managed, for the clones of each source group with two
    /// or more of its members cloned; `groups` gets (new group, source group).
    void RegroupClonedClips(const std::map<ClipPtr, ClipPtr>& clones, std::map<GroupPtr, GroupPtr>& groups,
                            bool selectClones, bool nameGroups);

    // --- merging clips
    void ReplaceMergedClips(hbe::BounceToTrackOperation& operation);
    /// What a merge changed outside the history for its render goes back; the renderer is reset.
    void RestoreAfterMerge();

    // --- bounces to new tracks
    /// The bounced file's document on a new track after the first selected one, as one entry.
    void AddBouncedTrack(hbe::BounceToTrackOperation& operation);
    /// Where a track the session makes of a render goes: the index of the first selected track,
    /// never the master's or past it (then the one before the master); 0 without a selected track
    /// (the metronome's place). The new track is inserted at this index + 1.
    int GetIndexToInsertNewTrackAfter() const;

    // --- inserting documents and channel groups
    /// What one insertion gathers before it posts.
    struct InsertionPass;
    /// The history, the editor, the overlap setting and the target track; false without an editor.
    bool BeginInsertionPass(InsertionPass& pass, TrackPtr track, bool fromSelection);
    /// Places a waveform entry at `requested` through its (shared) conformed copy; false when it
    /// makes no clip.
    bool PlaceInsertedEntry(InsertionPass& pass, DocumentAndRange& entry, int64_t requested, bool fromSelection,
                            bool atTimeReference);
    /// The entry's clip on the pass's target track, its step and move record kept; null without audio.
    ClipPtr MakeInsertedClip(InsertionPass& pass, const DocumentAndRange& entry, const zvcore::UTF16String& name);
    /// Fades of the new clips, then everything as one entry.
    void PostInsertionPass(InsertionPass& pass);
    void InsertClips(std::vector<DocumentAndRange>& entries, ClipList& clips, int64_t time, const TrackPtr& track,
                     bool sequential, bool fromSelection, bool atTimeReference);
    void InsertClips(const ChannelGroupList& groups, ClipList& clips, int64_t start, int64_t length, int64_t time,
                     const TrackPtr& track, bool sequential, bool keepWhole, bool fromSelection, bool atTimeReference);

    // --- mixdown to a new file
    MixdownPtr StartMixdownToNewFile(ExportMixdownStyle style, const std::string& destination);
    /// The recording helper's sample type, else the session's when a file takes it, else float.
    pliox::AudioSampleType GetMixdownSampleType() const;

    // --- clip selection
    /// Each grouped clip stands for its whole group while grouping is on: the ungrouped clips in
    /// order, then each group's members, a group once.
    ClipList ExpandGroups(const ClipList& clips) const;
    /// The container's clips, in its order, that are selected.
    ClipList GetSelectedClips(const hbe::ClipContainer& container) const;

    // --- splitting clips
    /// The pieces join their source clips' groups.
    void GroupSplitClipsWithOriginalGroups(const boost::intrusive_ptr<zvundo::MultiAction>& multi,
                                           SplitRegions regions, bool withTimeSelection, ClipList& newClips);
    /// Each region's pieces group anew; the source groups dissolve.
    void RegroupSplitRegions(const boost::intrusive_ptr<zvundo::MultiAction>& multi, SplitRegions regions,
                             bool withTimeSelection, ClipList& newClips);

    // --- interactive clip move, trim and fade
    /// The "AutoCrossfade" preference and the default fade, read at the start of every drag.
    void RefreshGestureFadeValues();
    struct DragFadeState;

    // --- crash recovery
    /// "UniqueID", "AutoSaveFile", "DirtyState" (1 or 0), the asset's specifier,
    /// "OriginalFilePath", in this order.
    void SerializeOutForCrashRecovery(zvcore::proplist::PropList& list) const override;
    /// SetDirectories beside a recovered file, only when the path is absolute and its folder exists.
    void SetDirectoriesForRecoveredFile(const zvcore::UTF16String& path);

    // --- session snapshot: the steps of GetSessionInfo, sharing the lookups one call builds
    struct SnapshotContext;
    void GetFileInfos(hses::IEditSession& edit, bool writeDocumentIds, std::map<zvcore::utility::Guid, unsigned>& fileIds,
                      SnapshotContext& context) const;
    void GetDeviceInfo(hses::IEditSession& edit) const;
    void GetTrackInfos(hses::IEditSession& edit, const std::vector<boost::intrusive_ptr<session::WaveFileInfo>>& files,
                       bool includePreRenderedFiles, SnapshotContext& context) const;
    void GetXMPMetaData(hses::IEditSession& edit) const;
    void GetMarkerInfo(hses::IEditSession& edit);
    void GetClipGroupInfos(hses::IEditSession& edit, const SnapshotContext& context) const;
    void GetMetronomeInfo(hses::IEditSession& edit, SnapshotContext& context) const;
    /// The common, audio-track and routing fields, rack, sends (not the master's) and edit
    /// parameters of an audio track of the type.
    void WriteAudioTrackFields(const boost::intrusive_ptr<hbe::AudioTrack>& track, uint32_t trackType,
                               bool includePreRenderedFiles, hses::IEditAudioTrack& edit) const;
    void GetAudioTrackEffectsRackInfo(const boost::intrusive_ptr<hbe::AudioTrack>& track,
                                      hses::IEditAudioTrack& editTrack) const;
    void GetTrackSendInfos(const boost::intrusive_ptr<hbe::AudioTrack>& track, hses::IEditAudioTrack& editTrack) const;
    void GetAudioClipEffectsRackInfo(const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip,
                                     hses::IEditAudioClip& editClip, int64_t timeOffset) const;
    void GetAudioClipChannelMapInfo(const hbe::AudioClip& clip, hses::IEditAudioClip& editClip) const;
    void GetEffectsRackInfo(const boost::intrusive_ptr<hbe::AudioHvCompRack>& rack, hses::IEditEffectsRack& editRack,
                            int64_t timeOffset) const;
    /// FindFileID through the lookups of the call.
    uint32_t SnapshotFileID(const ClipPtr& clip, const SnapshotContext& context) const;

    // --- ripple edits
    /// Always true.
    bool RippleDeleteSelectedClipsInTrack(const TrackPtr& track, std::vector<ActionPtr>& actions);
    /// Appends the action raising, where a moved clip now overlaps one that stayed, one of the
    /// two above the track's clips (nothing when no pair overlaps).
    void AdjustZOrderForRippleDelete(const ClipList& stay, const ClipList& moved,
                                     const std::map<ClipPtr, int64_t>& shifts, const hbe::ClipContainer& container,
                                     const TrackPtr& track, std::vector<ActionPtr>& actions);
    /// Posts the actions as one entry between restorers, the clip selection emptied; nothing for
    /// none.
    void PostRippleAction(const std::vector<ActionPtr>& actions, const zvcore::UTF16String& name,
                          const zvcore::UTF16String& type);

    // --- the multitrack clipboard
    void CopyClipsToClipboard(ClipList clips);
    /// A clip track for a paste, in the clip's format (`useClipFormat`) or the session's, whose
    /// insertion at the real index is added to `multi`; null when none could be made.
    boost::intrusive_ptr<hbe::AudioClipTrack>
    AddNewClipTrackForPaste(const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip, int index,
                            const boost::intrusive_ptr<zvundo::MultiAction>& multi,
                            const boost::intrusive_ptr<MultitrackSequenceEditor>& editor, bool useClipFormat);

    // --- fields, in the order they are made (and destroyed in reverse)
    // saved: the session and its selections
    boost::intrusive_ptr<MultitrackAsset> mAsset;
    zvcore::UTF16String mOriginalFilePath;
    boost::intrusive_ptr<TrackSelectionManager> mTrackSelectionManager;
    boost::intrusive_ptr<ClipSelectionManager> mClipSelectionManager;
    boost::intrusive_ptr<ClipGroupManager> mClipGroupManager;
    boost::intrusive_ptr<session::SessionUIState> mSessionUIState;
    // transient: clips' sources and offline clips' files
    utility::ClipDocumentMap<ClipPtr, DocumentPtr> mClipDocuments;
    // The document last found playing each sequence: a hint, taken only while that document is
    // referenced and still plays it, so that adding many clips does not ask every document. A
    // document's hints go when the session stops referring to it, and a hint found stale.
    std::unordered_map<const hbe::AudioSourceSequence*, const Document*> mSequenceDocumentHints;
    std::map<ClipPtr, boost::intrusive_ptr<AssetSpecifier>> mOfflineClipSpecifiers;
    /// The last known length of each offline clip's file, by its path.
    std::map<zvcore::UTF16String, int64_t> mOfflineFileDurations;
    std::vector<boost::intrusive_ptr<AssetSpecifier>> mMissingUnreferencedFiles;
    std::vector<boost::intrusive_ptr<AssetSpecifier>> mUnreferencedFiles;
    // connections made by InitConnections: sequence, asset, selections, effects-rack context
    Connection mClipAddedConnection;
    Connection mVideoClipAddedConnection;
    Connection mClipRemovedConnection;
    Connection mClipsMovedConnection;
    Connection mOutputAssignedConnection;
    Connection mOutputPortAssignedConnection;
    Connection mCreateVideoStreamConnection;
    Connection mRemoveVideoStreamConnection;
    Connection mJobStartedConnection;
    Connection mJobFinishedConnection;
    Connection mTrackSelectionConnection;
    Connection mClipSelectionConnection;
    Connection mClipTrackAddedConnection;
    Connection mBusTrackAddedConnection;
    Connection mTrackRemovedConnection;
    // ... every track's name, mute, solo and record arm, through the track group's signals
    Connection mTrackNameConnection;
    Connection mTrackMuteConnection;
    Connection mTrackSoloConnection;
    Connection mTrackRecordArmConnection;
    Connection mEffectsRackModeConnection;
    // ... the transport
    Connection mPunchInConnection;
    Connection mPunchOutConnection;
    Connection mTransportStartedConnection;
    Connection mTransportStoppedConnection;
    // ... the duration and the preferences
    Connection mDurationConnection;
    Connection mSettingsConnection;
    // per-object connections
    std::map<WaveDocumentPtr, Connection> mDecompressConnections;
    std::map<WaveDocumentPtr, Connection> mConformConnections;
    /// A source document's busy-state and dirty-state connections.
    struct DocumentConnections {
        Connection busy;
        Connection changed;
    };
    std::map<DocumentPtr, DocumentConnections> mDocumentConnections;
    std::vector<Connection> mClipRecordingStartedConnections;
    std::unique_ptr<MultitrackClipSignal> mClipBusyStateChangedSignal;
    // conforming and decompressing sources: the insertion time each waits with
    std::map<WaveDocumentPtr, int64_t> mPendingConformClips;
    std::vector<zvcore::UTF16String> mConformFailures;
    std::map<WaveDocumentPtr, int64_t> mPendingDecompressClips;
    /// Conformed copies finished since the session was last saved.
    std::set<WaveDocumentPtr> mConformedDocuments;
    // folders beside the session file
    zvcore::filesupport::Dir mConformedFilesDir;
    zvcore::filesupport::Dir mRenderedFilesDir;
    zvcore::filesupport::Dir mBouncedFilesDir;
    zvcore::filesupport::Dir mMergedFilesDir;
    // counters for new names
    int32_t mNextMixdownNumber = 1;
    /// The number last tried for a clip track's name.
    uint32_t mNextClipTrackNumber = 0;
    /// The letter (0 to 25) the next bus name tries.
    int32_t mNextBusTrackNumber = 0;
    EffectsRackContext::MultitrackMode mEffectsRackMode = EffectsRackContext::kMultitrackMode_Track;
    boost::intrusive_ptr<RecordingHelper> mRecordingHelper;
    pliox::AudioSampleType mBitDepth = pliox::kAudioSampleType_32BitFloat;
    NullDeviceInfo mNullDeviceInfo;
    std::pair<unsigned int, unsigned int> mSelectTakeCommandRange{0, 0};
    utility::HolderNoticeMap<ClipPtr, std::function<void(ClipPtr)>> mClipChangedConnections;
    utility::SignalConnectionMap<WaveDocumentPtr, void(WaveDocumentPtr, bool)> mWaveDocumentExportConnections;
    ClipList mUniqueClipsInProcess;
    zvcore::filesupport::File mAutoSaveFile;
    std::unique_ptr<MultitrackMediaRelinkedSignal> mMediaRelinkedSignal;
    std::unique_ptr<MultitrackTrackMixdownSignal> mTrackMixdownOperationStartedSignal;
    std::unique_ptr<MultitrackTrackMixdownSignal> mTrackMixdownOperationFinishedSignal;
    /// Track pre-renders, queued and running.
    std::vector<boost::intrusive_ptr<hbe::TrackMixdownOperation>> mTrackPreRenderOperations;
    // per-clip jobs
    std::map<ClipPtr, boost::intrusive_ptr<hbe::AsyncOperation>> mClipOperations;
    /// The stretch render that starts when the clip's running one has ended.
    std::map<ClipPtr, boost::intrusive_ptr<hbe::AsyncOperation>> mPendingStretchRenders;
    std::unique_ptr<MultitrackGroupChangedSignal> mGroupChangedSignal;
    std::unique_ptr<MultitrackMetronomeEnabledSignal> mMetronomeEnabledStateChangedSignal;
    std::unique_ptr<MultitrackMetronomeSoundTypeSignal> mMetronomeSoundTypeChangedSignal;
    // interactive edits
    bool mAutoCrossfade = true;
    hbe::FadeParams mDefaultFadeParams{0, 0, false, false, 0, 0.0f, false};
    /// What the fade updates of a gesture keep from step to step: the staying records by track and
    /// place, so that a step finds the records around a moving clip without a walk over the
    /// track, and the buffers of the fade passes.
    mutable std::shared_ptr<DragFadeState> mDragFadeState;
    // clip groups
    int32_t mNextGroupNumber = 1;
    double mNextGroupHue = 74.0;
    Connection mGroupManagerConnection;
    std::unique_ptr<MultitrackClipMoveOrTrimSignal> mInteractiveClipMoveOrTrimSignal;
    /// Clips whose stretch changed during the present undo change.
    std::set<ClipPtr> mStretchChangedClips;
    // mixing options
    bool mStereoPanModeLogarithmic = false;
    double mPanPower = -3.0;
    bool mRendererNeedsReset = false;
    // merging
    bool mMergeMasterWidened = false;
    bool mMergeTrackWidened = false;
    bool mMergePanModeToRestore = false;
    /// The first track the latest selection change deselected.
    TrackPtr mPreviouslySelectedTrack;
    hbe::AudioFormat mMergeFormat;
    hbe::AudioFormat mMergeSourceFormat;
    std::unique_ptr<MultitrackDocumentChangedSignal> mMultitrackDocumentChangedSignal;
    bool mTrackSoloingInProgress = false;
    // undo
    bool mNotifyChangedAfterUndo = false;
    bool mInUndoChange = false;
    bool mTrackMutingInProgress = false;
    bool mNotifyChangedOnClipChange = false;
    /// The clips of the last merge, in merge order, each with whether it was muted, and the
    /// first one's track as it was when the merge started.
    struct MergeInfo {
        std::vector<std::pair<ClipPtr, bool>> clips;
        boost::intrusive_ptr<hbe::AudioTrack> track;
    };
    MergeInfo mMergeInfo;
    // saved: session properties
    std::map<std::string, std::string> mProperties;
    std::unique_ptr<SessionPropertyChangedSignal> mSessionPropertyChangedSignal;
    int32_t mControlSurfaceChannelOffset = 0;
};

/// The per-user folder that stands in for a session folder that cannot be written: the user's
/// documents folder, then the company, application and preferences-version levels, each made
/// when missing. A level that cannot be made ends the descent and is the result, whether or not
/// it exists.
zvcore::filesupport::Dir GetUserDocumentsVersionDir();

} // namespace app
