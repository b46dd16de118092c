#pragma once
// Multitrack/Recording/: recording into a session: the recording helper, the document's handlers of
// the transport's recording signals, punch-in.
//
// Punch-in recording into a multitrack session: every session made new owns one, built on the
// session's sequence. At a punch-in it makes, per armed track with an input, a take-numbered WAV
// file, a waveform document on it and a recording clip playing that document; on loop-back it
// moves the clips of a punch region on to the newest pass; at a punch-out or stop it settles which
// clips received audio and hands their documents to the document manager. It keeps no undo state:
// the session commits or discards what it made. Main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "hbe/pliox/AudioSampleType.h"
#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {
class AsyncOperation;
class AudioClipTrack;
class AudioSourceSequenceClip;
class MultitrackSequence;
} // namespace hbe

namespace zvplayer {
class PlaybackStream;
class Player;
} // namespace zvplayer

namespace app {

class Document;
class WaveDocument;

class RecordingHelper : public zvcore::utility::RefCountedObject {
public:
    using ClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;
    using TrackPtr = boost::intrusive_ptr<hbe::AudioClipTrack>;
    using DocumentPtr = boost::intrusive_ptr<Document>;
    using WaveDocumentPtr = boost::intrusive_ptr<WaveDocument>;
    using ClipToTrackMap = std::map<ClipPtr, TrackPtr>;
    using ClipToDocumentMap = std::map<ClipPtr, WaveDocumentPtr>;
    using DocumentToClipMap = std::map<WaveDocumentPtr, ClipPtr>;
    using DocumentList = std::vector<DocumentPtr>;

    /// Records 32-bit float until told otherwise; follows the transport's player from now on.
    explicit RecordingHelper(boost::intrusive_ptr<hbe::MultitrackSequence> sequence);

    boost::intrusive_ptr<hbe::MultitrackSequence> GetSequence() const;

    const zvcore::filesupport::Dir& GetRecordedFilesDir() const { return recordedFilesDir_; }
    void SetRecordedFilesDir(const zvcore::filesupport::Dir& folder) { recordedFilesDir_ = folder; }

    pliox::AudioSampleType GetBitDepth() const { return bitDepth_; }
    /// Keeps 16-bit, 24-bit and 32-bit float; any other type is ignored.
    void SetBitDepth(pliox::AudioSampleType type);

    /// The number the next punch-in's files carry.
    int32_t GetTakeNumber() const { return takeNumber_; }

    // --- what this transport run made
    void GetRecordingDocs(DocumentList& documents) const;
    void GetRecordedClipsToTrackMap(ClipToTrackMap& clips) const;
    void GetTempClipToDocumentMap(ClipToDocumentMap& map) const;
    void GetTempDocumentToClipMap(DocumentToClipMap& map) const;
    /// Forgets the first occurrence of the document among the recording documents.
    void RemoveRecordingDoc(const DocumentPtr& document);
    /// Empties the recording documents and both maps; the recorded clips stay.
    void Clear();

    // --- the transport's moments
    /// Empties the recording documents, the recorded clips and both maps (the take number stays).
    void OnTransportStarted();
    /// Files, documents and recording clips for the armed tracks with an input; a clip of
    /// `length` samples with a punch region, of ten seconds without one (length 0).
    void OnRecordPunchIn(int64_t position, int64_t length, int64_t timecodeStart);
    /// The clips of a punch region show the newest pass. Main thread: the stream's signal reaches
    /// it through the main-thread queue.
    void OnStreamLoopedBack(boost::intrusive_ptr<zvplayer::PlaybackStream> stream);
    /// A punch is kept whole or not at all: one clip without samples discards every clip of it.
    void OnRecordPunchOut(int64_t position);
    void OnTransportStopped();
    // --- after recording
    /// Writes each recording document's XMP and broadcast-wave fields into its file in the
    /// background, then (with "SavePeakFiles") its peak file.
    void SaveMetadata();
    /// The end of one document's write; only documents the helper is saving count.
    /// A write that did not complete makes the take a failure (see `TakeFailures`).
    static void OnMetadataSaveFinished(DocumentPtr document, boost::intrusive_ptr<RecordingHelper> helper,
                                       boost::intrusive_ptr<hbe::AsyncOperation> operation = nullptr);
    /// Documents whose metadata write is under way.
    size_t GetSavingMetadataCount() const { return documentsSavingMetadata_.size(); }

    /// The takes whose files could not be written since the last call (which takes them), one
    /// message each: "the take "PATH" could not be written: CAUSE". A take fails once, at its
    /// first failed write.
    std::vector<zvcore::UTF16String> TakeFailures();

    /// Follows the player's master stream's loop-backs; a null player follows none.
    void OnPlayerChanged(boost::intrusive_ptr<zvplayer::Player> player);

private:
    ~RecordingHelper() override;
    void AddTakeFailure(const zvcore::UTF16String& path, const std::string& why);

    boost::intrusive_ptr<hbe::MultitrackSequence> sequence_;
    zvcore::filesupport::Dir recordedFilesDir_;
    int32_t takeNumber_ = 1;
    ClipToTrackMap recordedClips_;
    ClipToDocumentMap clipToDocument_;
    DocumentToClipMap documentToClip_;
    DocumentList recordingDocuments_;
    DocumentList currentPunchDocuments_;
    DocumentList documentsSavingMetadata_;
    std::vector<zvcore::UTF16String> takeFailures_;
    std::set<zvcore::UTF16String> failedTakePaths_;
    pliox::AudioSampleType bitDepth_ = pliox::kAudioSampleType_32BitFloat;
    boost::signals2::scoped_connection playerConnection_;
    boost::signals2::scoped_connection loopBackConnection_;
    // What loop-backs posted to the main thread find the helper through; empty once it is gone.
    std::shared_ptr<RecordingHelper*> aliveToken_ = std::make_shared<RecordingHelper*>(this);
};

} // namespace app
