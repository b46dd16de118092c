#pragma once
// Prepares a multitrack session for the OMF interchange export and then starts that export: the
// edits of the session record that make it fit (clips of one track stop overlapping, each clip's
// needed range with handles, one mono track per channel with a stereo master after them, every
// position at the target rate), and the files the edited record needs (a clip's range with
// handles, its channel, its rendered stretch, its filled loop, every file at the target rate,
// sample type and container), made by back-end operations in six stages. The conformed record
// goes to the session plug-in's export operation; the files made on the way are deleted.
//
// The caller sets the export operation and the session, the conversion, the OMF settings and
// the referenced documents still being saved, then calls OMFExportCheckAndConform. Each stage runs
// its file work as one job of the session; its end, heard on the main thread, runs the next stage.
// A cancelled or failed stage, or a session closed meanwhile, deletes every file the helper made
// and cancels the export.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "hbe/ConvertSampleTypeParameters.h"
#include "hbe/PlioxHost.h"
#include "hbe/pliox/AudioSampleType.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {
class AsyncOperation;
struct StretchParameters;
} // namespace hbe

namespace zvcore::filesupport {
class GroupCommit;
} // namespace zvcore::filesupport

namespace app {

class Document;
class MultitrackDocument;
class WaveDocument;

namespace session {
struct AudioTrackInfo;
struct ClipInfo;
struct SessionInfo;
} // namespace session

class ExportToOMFHelperTestPeer;
class ExportPipelineTestPeer;

/// One export; not reused for a second. Main thread only.
class ExportToOMFHelper : public zvcore::utility::RefCountedObject {
public:
    /// A clip's channel map: clip channel to file channel.
    using ClipChannelMap = std::map<uint32_t, uint32_t>;
    using TrackList = std::vector<boost::intrusive_ptr<session::AudioTrackInfo>>;

    using OperationPtr = boost::intrusive_ptr<hbe::AsyncOperation>;
    using DocumentPtr = boost::intrusive_ptr<WaveDocument>;
    using HelperPtr = boost::intrusive_ptr<ExportToOMFHelper>;
    /// Each referenced document still being saved, with its save operation.
    using ReferencedSaves = std::map<boost::intrusive_ptr<Document>, OperationPtr>;

    /// Where the export stands.
    enum class Outcome {
        kNotStarted,
        kRunning,
        /// The export operation ended; the final files are in place.
        kExported,
        /// Cancelled (a stage, a referenced save or the export operation): no file made is left.
        kCancelled,
        /// A stage or the export failed, or the session was closed: no file made is left.
        kFailed,
    };

    ExportToOMFHelper();
    ExportToOMFHelper(const ExportToOMFHelper& other);
    ExportToOMFHelper(ExportToOMFHelper&& other) noexcept;
    /// A helper dropped while its export is pending puts "SavePeakFiles" back.
    ~ExportToOMFHelper() override;

    /// The operation that writes the session (an app::ExportMultitrackOperation, not started) and
    /// the session it is made of; every operation of the export is a job of that session.
    void SetMultitrackExportOperation(OperationPtr exportOperation, boost::intrusive_ptr<MultitrackDocument> document);
    /// The target rate, bit depth and conversion settings of the files. A session of another rate
    /// rescales the handle length to the session's rate (again on every call).
    void SetConvertSampleTypeParameters(const hbe::ConvertSampleTypeParameters& parameters);
    /// `separateFiles`: the files go to the export folder beside the session, else into the
    /// temporary folder and the session embeds them; `aiff`: AIFF files, else WAV; `wholeFiles`:
    /// clips keep their whole file (no handles); `handleLength`: samples at the target rate kept
    /// before and after each clip.
    void SetOMFSettings(bool separateFiles, bool aiff, bool wholeFiles, uint32_t handleLength);
    /// The export waits until every save has ended; a cancelled save cancels it.
    void SetReferencedFilesBeingSaved(ReferencedSaves saves);
    /// Starts the export of `record` (the session's record) with the final files in
    /// `exportFolder`. Nothing happens for a null record.
    void OMFExportCheckAndConform(boost::intrusive_ptr<session::SessionInfo> record, const zvcore::UTF16String& exportFolder);

    Outcome GetOutcome() const { return mOutcome; }
    /// Why the export failed; empty otherwise.
    const zvcore::UTF16String& GetErrorText() const { return mErrorText; }

    /// The record rules that need no file, on `record` in place: overlap trimming, the mono split
    /// and the move to `targetRate` (0 keeps the record's rate). The helper's settings and files are
    /// left alone; a null record does nothing. For showing what the export makes of a session.
    void PreviewRecordConform(const boost::intrusive_ptr<session::SessionInfo>& record, uint32_t targetRate);

private:
    friend class ExportToOMFHelperTestPeer;
    friend class ExportPipelineTestPeer;

    /// What a clip needs of its file: the selection [start, start + length) and whether the
    /// selection must become a file of its own.
    struct ClipRange {
        int64_t start = 0;
        int64_t length = 0;
        bool needsOwnFile = false;
        /// The clip's channel map as it was; in the second pass the clip's own map is emptied.
        ClipChannelMap channelMap;
    };

    // Overlap trimming.
    /// Every audio track's clips: where two clips that are not crossfade partners overlap, the
    /// one lower in z-order is shortened, cut at its head, split around the higher one or
    /// removed; clips of no length and offline clips are removed.
    void CheckAndTrimOverlappedClips();

    // Clip ranges.
    /// The rule both clip passes use for one clip of a file of `fileDuration` samples and
    /// `fileChannels` channels: shortens a clip that runs past the file, moves its source offset
    /// and keyframes onto the selection in the second pass and empties its channel map there.
    ClipRange GetClipRange(session::ClipInfo& clip, int64_t fileDuration, uint32_t fileChannels, bool secondPass) const;
    /// Whether the clip plays its file's channels unchanged: an empty map, or one entry per
    /// channel mapping each to itself.
    static bool IsDefaultClipChannelMap(const ClipChannelMap& channelMap, uint32_t channelCount);

    // Mono tracks.
    /// Replaces the record's audio tracks with one mono track per channel of every clip track that
    /// has clips, renumbered after the master, and a stereo master last; empties the video tracks.
    void ConformToMonoTracks();
    /// Appends the mono tracks of `track` to `tracks` (nothing for a track that is not a clip
    /// track with clips; a mono track itself).
    void SplitTrackToMonoTracks(TrackList& tracks, const boost::intrusive_ptr<session::AudioTrackInfo>& track,
                                uint32_t masterTrackId);
    /// Fills `monoTrack` with channel `channel` of `sourceTrack`, panned to the channel's side and
    /// output to `masterTrackId`.
    void CopyToMonoTrack(session::AudioTrackInfo& monoTrack, const session::AudioTrackInfo& sourceTrack,
                         uint32_t channel, uint32_t masterTrackId);

    // Sample-rate change.
    /// The record at the target rate: its rate set, every position rescaled when it differs.
    void ConvertRecordToTargetRate();
    /// `position` at `newRate` (rounded half up), the position unchanged when `oldRate` is 0.
    static int64_t GetNewSampleIndex(int64_t position, uint32_t newRate, uint32_t oldRate);

    /// Where a new file's audio is read from: the session file, the first frame and channel. A
    /// stage runs the files that read the same audio side by side, so that it is read once.
    struct ReadOrder {
        uint32_t file = 0xFFFFFFFF;
        int64_t start = 0;
        uint32_t channel = 0;
        bool operator<(const ReadOrder& other) const
        {
            return std::tie(file, start, channel) < std::tie(other.file, other.start, other.channel);
        }
    };

    // The pipeline (ExportPipeline.cpp).
    using StageHandler = boost::function<void(const OperationPtr&, const HelperPtr&)>;
    using VersionMap = std::map<uint32_t, DocumentPtr>;

    /// The record's bit depth, master layout and embed flag from the settings.
    void ApplyExportSettingsToRecord(session::SessionInfo& record) const;
    /// Stages 1 and 5: clips that need a file of their own get one.
    void ChannelMapAllAssetsToClipFormat(bool secondPass);
    /// Stage 2: every clip's file in its track's channel count.
    void ChannelMapAllAssetsToTrackFormat();
    /// Stage 3: every clip whose stretch changes the audio gets the rendered stretch.
    void RenderStretchedAssets();
    /// Stage 6: the record and its files at the target rate, type and container.
    void ConvertSampleTypeForAssets();
    /// Puts the session's open files into the maps; sets the first new file identifier.
    void RegisterSessionFiles();
    /// The clip plays `document` from now on under a new file identifier.
    void PointClipAtNewFile(session::ClipInfo& clip, const DocumentPtr& document);
    /// The pending conversions as one job of the session, `handler` hearing its end in `group`;
    /// false (nothing started) when there are none and `always` is false.
    bool StartStageOperations(const StageHandler& handler, int group, bool always);
    /// Connects `handler` to the operation's end: reached only while the session is open, else
    /// the export ends as failed.
    void ConnectFinished(const OperationPtr& operation, const StageHandler& handler, int group);

    static void ReferencedFileSaveCallback(const OperationPtr& operation, const HelperPtr& helper);
    static void OnConformToClipChannelsProcessComplete(const OperationPtr& operation, const HelperPtr& helper,
                                                       bool secondPass);
    static void OnConformToTrackChannelsProcessComplete(const OperationPtr& operation, const HelperPtr& helper);
    static void OnStretchDocumentsProcessComplete(const OperationPtr& operation, const HelperPtr& helper);
    /// The rendered stretch becomes the new document's audio; `group` then writes its file.
    static void OnCreateStretchedDocumentRenderOperationComplete(const OperationPtr& operation,
                                                                 const DocumentPtr& document,
                                                                 hbe::AsyncOperation* group);
    static void OnOMFConformSampleRateAndSampleTypeProcessComplete(const OperationPtr& operation,
                                                                   const HelperPtr& helper);
    static void OnOMFExportProcessComplete(const OperationPtr& operation, const HelperPtr& helper);
    /// True when a stage's end lets the export go on; otherwise the export has ended as
    /// cancelled or failed.
    bool StageCompleted(const OperationPtr& operation);

    // New files (NewFiles.cpp).
    /// `lastPass`: the second clip pass, after which only the last stage converts the files.
    DocumentPtr CreateNewSelectionDoc(const DocumentPtr& source, ClipChannelMap channelMap, int64_t start,
                                      int64_t length, bool looped, bool lastPass);
    DocumentPtr CreateNewChannelsDoc(const DocumentPtr& source, uint32_t channelCount);
    DocumentPtr CreateNewStretchedDoc(const DocumentPtr& source, const hbe::StretchParameters& parameters);
    DocumentPtr CreateNewSampleRateDoc(const DocumentPtr& source, uint32_t sampleRate);
    /// Books a document a creator made: its name is taken, its operation waits for the stage.
    /// An `interim` file (one a later stage converts again) is written without flushes.
    void AddCreatedDocument(const DocumentPtr& document, const OperationPtr& fill, bool interim = false);
    /// Books a document of a clip's range of a session file that only the last stage converts:
    /// its audio is the file's, so the last stage converts it from there straight into its final
    /// file, and its own file is written (durably) only if it turns out final. `order`: where in
    /// the session file its audio lies.
    void AddDeferredDocument(const DocumentPtr& document, const ReadOrder& order);
    /// The write of a deferred document's own file, made durable with the others; null when none
    /// can be made.
    OperationPtr CreateDeferredWrite(const DocumentPtr& document);
    /// Queues the operation that fills `document` for the next stage.
    void AddPendingConversion(const DocumentPtr& document, const OperationPtr& fill);
    /// Whether a copy of `source`'s audio is what a file written from it would hold: a session
    /// file's document (not one the export made) whose audio is its file's.
    bool HoldsItsFileAudio(const DocumentPtr& source) const;
    /// Makes the new files' writes durable together, a group at a time.
    void UseGroupCommit(hbe::AsyncOperation& fill);
    /// Makes the final documents' files that were written as interim files durable now; false,
    /// the export failed, when one cannot be.
    bool FlushInterimFinalDocuments();
    /// A free path for a new file made from `source`: "<name><n>.aif" (or ".wav") in the export
    /// folder, or in the temporary folder when asked and set. Empty when all 9999 are taken.
    zvcore::UTF16String GetNewFilePath(const DocumentPtr& source, bool temporary) const;
    /// Only the ASCII letters and digits of `name`, at most 24.
    static zvcore::UTF16String GetOMFCompatibleFileName(const zvcore::UTF16String& name);
    /// The identifier of `fileId`'s version among `versions`; 0xFFFFFFFF for none.
    uint32_t FindNewFileID(uint32_t fileId, const VersionMap& versions) const;
    void IncNewFileRefCount(uint32_t fileId);
    void DecNewFileRefCount(uint32_t fileId);
    /// Deletes the files of created documents no clip uses any more.
    void RemoveUnusedFiles();
    /// Deletes the file of every created document and cancels the export.
    void CancelAndRemoveFiles();
    /// Ends the export as failed with `why` (traced): CancelAndRemoveFiles.
    void Fail(const zvcore::UTF16String& why);
    /// The source's file is in the output container.
    bool ContainerMatches(const DocumentPtr& document) const;
    /// The folder "PrimaryTempPathWin" names; empty when it is not set.
    zvcore::UTF16String GetTemporaryFolder() const;
    /// "SavePeakFiles" as it was before the export, once.
    void RestorePeakFilePreference();
    /// The end of the export, whatever it was: the preference back, the documents made closed,
    /// the export operation let go.
    void Finish();

    // Settings.
    /// Saves of referenced documents that have not ended.
    uint32_t mPendingSaves = 0;
    OperationPtr mExportOperation;
    boost::intrusive_ptr<MultitrackDocument> mMultitrackDocument;
    /// The target of the conversion; its rate is the session's rate after the export.
    hbe::ConvertSampleTypeParameters mSampleTypeParameters;
    /// The target's sample type, from its bit depth.
    pliox::AudioSampleType mTargetSampleType = pliox::kAudioSampleType_Unknown;
    /// The session's rate differs from the target rate.
    bool mRateConversion = false;
    bool mSeparateFiles = false;
    /// New files are AIFF, else WAV.
    bool mAiff = true;
    /// Clips keep their whole source file, no handles.
    bool mWholeFiles = false;
    uint32_t mNextFileId = 0;
    /// The handler that writes new files.
    hbe::PlioxHandlerID mOutputHandler;
    /// Samples kept before and after each clip, at the session's rate.
    uint32_t mHandleLength = 0;

    // The export.
    boost::intrusive_ptr<session::SessionInfo> mSessionInfo;
    zvcore::UTF16String mExportFolder;
    /// The files used by clips on tracks of 1, 2 and 6 channels.
    std::set<uint32_t> mMonoTrackFiles, mStereoTrackFiles, mSurroundTrackFiles;
    /// The document that holds each file identifier now.
    std::map<uint32_t, DocumentPtr> mFileDocuments;
    /// Each session file's version with 1, 2 and 6 channels.
    VersionMap mMonoVersions, mStereoVersions, mSurroundVersions;
    std::map<DocumentPtr, uint32_t> mDocumentIds;
    /// The operation that fills each new document, in the order they were made; emptied when a
    /// stage starts its job.
    std::vector<std::pair<DocumentPtr, OperationPtr>> mPendingConversions;
    /// Where the audio of the documents made from a session file's range is read from.
    std::map<DocumentPtr, ReadOrder> mReadOrders;
    /// Documents the helper made, whose files it may delete.
    std::set<DocumentPtr> mCreatedDocuments;
    /// How many clips use each new file.
    std::map<uint32_t, uint32_t> mNewFileReferences;
    /// File names (with extension) taken by the session's files and the new ones.
    std::set<zvcore::UTF16String> mUsedFileNames;
    /// The documents whose files the exported session references.
    std::set<DocumentPtr> mFinalDocuments;
    bool mSavedPeakFilePreference = true;

    // Transient.
    /// Every document made or reopened, closed when the export ends.
    std::vector<DocumentPtr> mMadeDocuments;
    /// Makes the new files durable together, a group at a time.
    std::shared_ptr<zvcore::filesupport::GroupCommit> mGroupCommit;
    /// The files written as interim files, without flushes.
    std::set<zvcore::UTF16String> mInterimFiles;
    /// The documents the last stage converts from their sources' audio: their files are written
    /// only for one that turns out final.
    std::set<DocumentPtr> mDeferredDocuments;
    /// "SavePeakFiles" is off for the export and not yet put back.
    bool mPeakFilePreferenceChanged = false;
    Outcome mOutcome = Outcome::kNotStarted;
    zvcore::UTF16String mErrorText;
};

} // namespace app
