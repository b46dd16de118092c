#pragma once
// A CD layout: a container document whose CD asset's sequence holds CD tracks in disc order, each
// the whole of an open waveform document or the range of one of its CD-track markers, with CD
// text and a genre code for the disc and every track and a pause before each track. The document
// keeps which source document each track was cut from, refers to those documents and follows
// them: a longer file lengthens its whole-file tracks, a moved marker moves its track, a deleted
// marker or a closed document takes its tracks away, and a source's edits make the layout dirty.
// Every user edit of the list, the texts, the codes and the pauses is one undoable action
// (CDSequenceActions.h), which calls back into the track hooks below with snapshots of the list.
//
// Missing undoer, asset, sequence, track or source: every operation is a silent no-op.
// Main thread, like every document.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Document/ContainerDocument.h"
#include "hbe/CDTrack.h"

namespace hbe {
class AsyncOperation;
class AudioSequence;
class AudioSourceSequence;
class WritableCDDevice;
class CDSequence;
class Marker;
} // namespace hbe

namespace zvundo {
class Action;
}

namespace app {

class Asset;
class AssetSpecifier;
class CDAsset;
class WaveDocument;

namespace cdlayout {
struct CDLayoutInfo;
struct CDTrackInfo;
struct WaveFileInfo;
} // namespace cdlayout

class CDDocument : public ContainerDocument {
public:
    using TrackPtr = boost::intrusive_ptr<hbe::CDTrack>;
    using DocumentPtr = boost::intrusive_ptr<Document>;
    using TrackVector = std::vector<TrackPtr>;
    /// Track to the document it was cut from, by track identity.
    using TrackDocumentMap = std::map<TrackPtr, DocumentPtr>;
    using MarkerMap = std::multimap<DocumentPtr, boost::intrusive_ptr<hbe::Marker>>;

    // --- the document model

    /// A document on a CD asset of a layout file.
    static boost::intrusive_ptr<CDDocument> Create(boost::intrusive_ptr<AssetSpecifier> specifier);
    /// A new, empty layout named "Untitled CD Layout N", N counting up from 1 in a run.
    static boost::intrusive_ptr<CDDocument> CreateNew();

    const zvcore::utility::Guid& GetType() const override;
    bool IsPlayable() const override;
    bool SupportsTimeSelections() const override;
    /// The asset as a CD asset; null when it is of another kind.
    virtual boost::intrusive_ptr<CDAsset> GetCDAsset();

    /// More than 99 tracks.
    bool ExceedsTrackCount();
    /// Longer than 78 minutes, tracks and pauses.
    bool IsBeyond78Min();
    /// More than a disc holds.
    bool ExceedsLimit();

    /// The tracks cut from the document, by track identity; empty for null.
    TrackVector GetCDTracksForDocument(DocumentPtr document) const;
    DocumentPtr GetDocumentForCDTrack(TrackPtr track) const;
    /// The record a layout file is written from; with `includeDocumentIDs` the files carry the
    /// unique identifiers of their documents.
    boost::intrusive_ptr<cdlayout::CDLayoutInfo> CreateLayoutInfo(bool includeDocumentIDs);

    /// Undoable edits: each posts one action, nothing when the value is what it is already.
    void SetDiscProperty(hbe::CDTextID id, const zvcore::UTF16String& text);
    void SetDiscGenreCode(uint16_t code);
    /// Items 1 to 8 only.
    void SetTrackProperty(TrackPtr track, hbe::CDTextID id, const zvcore::UTF16String& text);
    void SetTrackGenreCode(TrackPtr track, uint16_t code);
    /// In samples at 44,100 Hz, rounded to whole CD frames; a negative pause posts nothing.
    void SetTrackPause(TrackPtr track, int64_t pause);
    /// `index` counts in the list without the moved tracks; past its end or negative appends.
    void MoveCDTracks(const TrackVector& tracks, int index);
    void RemoveCDTracks(const TrackVector& tracks);
    void RemoveAllCDTracks();

    /// Hooks of the track-list actions: each fills the snapshot with the state before its change.
    void AddTracksFromAction(const TrackDocumentMap& trackDocuments, const TrackVector& tracks, int index,
                             TrackDocumentMap& previousMap, TrackVector& previousTracks);
    void MoveCDTracksFromAction(const TrackVector& tracks, int index, TrackDocumentMap& previousMap,
                                TrackVector& previousTracks);
    void PopTracksFromAction(const TrackVector& tracks, TrackDocumentMap& previousMap, TrackVector& previousTracks);
    void PopAllTracksFromAction(TrackDocumentMap& previousMap, TrackVector& previousTracks);
    /// Rebuilds the list from a snapshot, leaving out tracks whose source is gone.
    void PushTracks(const TrackDocumentMap& trackDocuments, const TrackVector& tracks);

    /// Forgets the track's source (disconnecting a source with no other track); the track stays
    /// in the disc order. False for null.
    bool RemoveCDTrack(TrackPtr track);

    // --- tracks from documents and markers

    /// One whole-file track per waveform document, inserted at `index` (negative appends); with
    /// `post` one undoable step, else no history.
    void AddCDTracksFromDocuments(const std::vector<DocumentPtr>& documents, int index, bool post);
    /// One track per CD-track range marker, in the map's order.
    void AddCDTracksFromMarkers(const MarkerMap& markers, int index, bool post);
    /// A track's source: a waveform document, whole (no marker) or the range of one of its markers.
    using TrackSource = std::pair<DocumentPtr, boost::intrusive_ptr<hbe::Marker>>;
    /// One track per source, in the list's order, all in one step (as the two above make them).
    /// `made` gets each source's track in its place, null where the source gives none (not a
    /// waveform document, a marker that is not a CD-track range). Without `sourceTexts` the tracks
    /// take no CD-Text from their sources (title, artist, genre): the caller gives them theirs.
    void AddCDTracksFromSources(const std::vector<TrackSource>& sources, int index, bool post, TrackVector& made,
                                bool sourceTexts = true);

    /// A source document closed: its tracks leave the layout, without undo.
    void RemoveReferencedDocument(DocumentPtr document) override;

    // --- tracks whose file is missing
    /// A track of the layout file whose source file was not found when the layout was opened. It
    /// plays no part in the layout, and every save (and auto-save) writes it back as the file gave
    /// it, in its place among the other tracks, so that it comes back once its file is found.
    struct OfflineTrack {
        boost::intrusive_ptr<const cdlayout::CDTrackInfo> track;
        boost::intrusive_ptr<const cdlayout::WaveFileInfo> file;
        /// How many of the layout's other tracks came before it.
        size_t position = 0;
        /// Where the relative path of its file leads from the layout it was opened from (empty
        /// for none): a later save's relative path names that place again.
        zvcore::UTF16String expectedPath;
    };
    void SetOfflineTracks(std::vector<OfflineTrack> tracks);
    const std::vector<OfflineTrack>& GetOfflineTracks() const;

    // --- burning

    /// Tracks, none shorter than 4 seconds, within a disc's limits, and the document not busy.
    bool CanBurnAudioToCD() const override;
    /// Converts the sources that are not 44,100 Hz stereo 16-bit (each once, in one combined
    /// operation), then burns the layout on the device, asking for the next blank disc between
    /// copies. Nothing unless the layout can be burned and the device is ready to write.
    void BurnAudioToCD(boost::intrusive_ptr<hbe::WritableCDDevice> device);

    // --- the layout file

    /// The file a layout saved as `path` is written to: `path` itself when its name ends in
    /// ".hvcd" (in any case), `path` with ".hvcd" added when its name has no extension; empty for
    /// a name with another extension, or a path without a name.
    static zvcore::UTF16String LayoutFilePath(const zvcore::UTF16String& path);
    /// Starts writing the layout to `path` (a save unless `autoSave`); the document takes the
    /// path once it is written. A save goes to LayoutFilePath(path). Null when the document cannot
    /// run the operation, or for a save whose path names no layout file.
    boost::intrusive_ptr<hbe::AsyncOperation> StartSaveTo(const zvcore::UTF16String& path, bool autoSave);

    // --- crash recovery

    /// The state of the layout's recovery record (its identity, auto-save copy, dirty state and
    /// its own file's path) taken back by a layout reopened from its auto-save copy.
    using ContainerDocument::SerializeInAfterRecoveryFromCrash;

protected:
    /// Any asset: one of another kind makes every operation on the sequence a no-op.
    explicit CDDocument(boost::intrusive_ptr<Asset> asset);
    ~CDDocument() override;

    // --- the document model
    static void InsertTrack(TrackPtr track, TrackVector& tracks, int index);
    void ConnectTracks(TrackVector& tracks, const TrackDocumentMap& trackDocuments, const TrackVector& tracksToAdd,
                       int index);

    // --- tracks from documents and markers
    TrackPtr CreateCDTrackFromAudio(boost::intrusive_ptr<WaveDocument> document, int64_t start, int64_t length,
                                    const zvcore::UTF16String& name);
    /// The track of one source (see AddCDTracksFromSources), not added yet; null when it gives none.
    TrackPtr CreateCDTrackFromSource(const TrackSource& source);
    /// Re-derives the track's range from its source as it is now; false when the source is gone.
    bool ValidateTrack(TrackPtr track, DocumentPtr document);
    void ConnectToDocument(DocumentPtr document) override;
    void DisconnectFromDocument(DocumentPtr document) override;
    void ClipBusyStateChanged(DocumentPtr document, bool busy) override;
    /// A source's busy state means nothing to a layout.
    bool FollowsClipBusyState() const override { return false; }
    void ClipDirtyStateChanged(DocumentPtr document) override;
    /// Writes the layout to the file of its asset.
    void DoSave() override;
    /// A layout never saved, recovered, is named as before ("Untitled CD Layout 1").
    void TakeUntitledName(const zvcore::UTF16String& name) override;

private:
    // --- tracks from documents and markers
    /// What re-deriving a track's range needs of its source, looked up once per source for a batch.
    struct SourceState;
    using SourceStates = std::map<const Document*, SourceState>;
    /// ValidateTrack for one track of a batch that shares `states`: the source's state, null when
    /// the track cannot be kept.
    SourceState* ValidateTrack(hbe::CDSequence& sequence, const TrackPtr& track, const DocumentPtr& document,
                               SourceStates& states);
    /// Tracks of a batch, each with the document it is cut from.
    using TrackDocumentPairs = std::vector<std::pair<TrackPtr, DocumentPtr>>;
    /// Puts each track of `added` that its source still gives into `tracks` from `index` (negative
    /// appends), records its source and connects each source once. `states` may hold what is
    /// known of the sources already.
    void PlaceTracks(hbe::CDSequence& sequence, TrackVector& tracks, const TrackDocumentPairs& added, int index,
                     SourceStates& states);
    /// Connects a source for what its tracks follow: its state and audio always, its markers once
    /// a track follows one of them (a whole-file track never does).
    void ConnectSource(const DocumentPtr& document, bool markers);

    // --- burning
    void OnAssetConformFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                boost::intrusive_ptr<hbe::AudioSourceSequence> source);
    void OnOverallConformFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation);
    void OnBurnFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation);
    bool OnBurnNextMedia(bool cancel);
    void StartBurn();
    /// The burn is over: conformed audio cleared, the drive unlocked and let go.
    void EndBurn();

    boost::intrusive_ptr<hbe::CDSequence> Sequence() const;
    void TakeSnapshot(TrackDocumentMap& previousMap, TrackVector& previousTracks);
    void DropAllSources();
    void Post(boost::intrusive_ptr<zvundo::Action> action, bool post);

    void OnAudioChanged(boost::intrusive_ptr<hbe::AudioSequence> sequence);
    void OnMarkerChanged(boost::intrusive_ptr<hbe::Marker> marker);
    void OnMarkersRemoved(const std::vector<boost::intrusive_ptr<hbe::Marker>>& markers);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
