#pragma once
// Opens multitrack session files as documents. One opener carries one opening: the asset import
// and the builders of tracks, clips and racks are its members and share the state below.

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "Document/DocumentFactory.h"
#include "hbe/AudioFormat.h"
#include "hsdk/InterfacePtr.h"
#include "hses/QueryInterfaces.h"
#include "hvc/KeyframeContainer.h"
#include "zvcore/UTF16String.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace hbe {
class AudioClip;
class AudioClipTrack;
class AudioComponent;
class AudioHvComp;
class AudioHvCompRack;
class AudioTrack;
class Clip;
class MultitrackSequence;
class Track;
} // namespace hbe

namespace app {
class Document;
class MultitrackAsset;
class MultitrackDocument;
} // namespace app

namespace app::session {

struct SessionInfo;

class SessionOpener {
public:
    using FileErrors = std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>;
    using SessionQuery = hsdk::InterfacePtr<hses::IQuerySession>;
    using DocumentPtr = boost::intrusive_ptr<Document>;
    using DocumentMap = std::map<uint32_t, DocumentPtr>;
    using TrackPtr = boost::intrusive_ptr<hbe::Track>;
    using ClipPtr = boost::intrusive_ptr<hbe::Clip>;
    using ClipMap = std::map<uint32_t, ClipPtr>;
    using SpecifierList = std::vector<boost::intrusive_ptr<AssetSpecifier>>;

    /// Every member empty, zero or false; the master track ID -1.
    SessionOpener();
    /// Member by member: an opener holds no other resource.
    SessionOpener(const SessionOpener& other);
    SessionOpener& operator=(const SessionOpener& other);
    ~SessionOpener();

    // --- opening
    /// The document factory function of session files: the session's document alone, or, when the
    /// file opens as no session, the documents of it as media (the session's reason stays in
    /// `error` when that yields none either).
    static void CreateDocument(boost::intrusive_ptr<AssetSpecifier> specifier,
                               std::vector<boost::intrusive_ptr<Document>>& documents, hbe::ExtendedErrorInfo& error,
                               std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>* fileErrors,
                               const AssetCreationParams& params);

    /// Opens the session file into a multitrack document, which is not added to the document
    /// manager: the session host reads it with the handler the specifier names or the one of its
    /// extension (each other handler of the extension tried, from an empty record, when that one
    /// fails), and the document is built from the record. Null with `error` untouched when no
    /// handler reads the extension; null with the reason in `error` when every handler failed or
    /// the session holds no track and no file. What could not be brought back is added to
    /// `error` as warnings; the open result of each of the session's files goes to `fileErrors`.
    boost::intrusive_ptr<MultitrackDocument> DoCreateDocument(boost::intrusive_ptr<AssetSpecifier> specifier,
                                                              hbe::ExtendedErrorInfo& error, FileErrors* fileErrors);
    /// The progress of the handler reading the file, reported to the document manager (the
    /// session name when `text` is null); false asks the handler to stop.
    bool ImportXMLProgressCallback(int current, int total, const char16_t* text);
    /// The folder for the assets the handler brings in; the session file's path is remembered as
    /// the asset folder location first.
    zvcore::UTF16String GetAssetFolderPathCallback();

    /// True for the native session format: the extension "hvsx", letter case counting.
    static bool IsNativeSessionFile(const zvcore::filesupport::File& file);

    // --- asset import
    /// The file IDs used by the clips of the audio tracks (tracks of type 0 hold none) and by the
    /// clips of the first video track. Both sets are emptied first.
    static void GetAssetImportTypes(const SessionQuery& session, std::set<uint32_t>& audioFileIDs,
                                    std::set<uint32_t>& videoFileIDs);
    /// Finds every file of the session (an open document named by the record, the stored path, the
    /// session folder), opens what was found through the document manager with the options its
    /// clips ask for and maps each file ID to its document; `documents` is replaced as a whole.
    /// Only regular files count as found. Every open result is appended to `openResults` when it
    /// is given. Returns the number of files not found.
    uint32_t ImportAssets(const SessionQuery& session, const std::set<uint32_t>& audioFileIDs,
                          const std::set<uint32_t>& videoFileIDs, const zvcore::filesupport::File& sessionFile,
                          DocumentMap& documents, FileErrors* openResults);
    /// Where a session file stored as `stored` lies: the stored path when absolute (a normalised
    /// "./" or "../" path as it says, from the session's folder), then the stored path's trailing
    /// parts under the session's folder, longest first, ending with the last component beside the
    /// session (stored "/old/P/Media/a.wav", session in Q: Q/old/P/Media/a.wav, Q/P/Media/a.wav,
    /// Q/Media/a.wav, Q/a.wav), each only inside that folder. Only a regular file counts; empty
    /// when none is found.
    static zvcore::filesupport::File FindAssetFile(const zvcore::UTF16String& stored,
                                                   const zvcore::filesupport::File& sessionFile);
    /// For an offline clip, registers the specifier of its session file with the document and
    /// returns that file's title; empty for an online clip or a file ID the session lacks.
    static zvcore::UTF16String RegisterOfflineClipFile(const ClipPtr& clip, uint32_t fileID, const SessionQuery& session,
                                                       const boost::intrusive_ptr<MultitrackDocument>& document);

    // --- audio tracks, buses and clips
    /// Builds the session track: a clip track or bus inserted at `index`, or the sequence's master
    /// or metronome, with its routing, device ports (compared with the current device's),
    /// components, rack, edit parameters and, for a clip track, its clips. A duplicate ID skips
    /// the track (a clip track with a warning), so does a kind other than 1, 2, 3, 4 and 10000; a
    /// track the sequence refuses gets a warning and no clips. Needs the sequence.
    void AddAudioTrackToSequence(const boost::intrusive_ptr<MultitrackDocument>& document, const SessionQuery& session,
                                 const hsdk::InterfacePtr<hses::IQueryAudioTrack>& track, uint32_t index,
                                 hbe::ExtendedErrorInfo& warnings);
    /// The track's edit parameters become exactly the session's pairs.
    void SetTrackEditParameters(const hsdk::InterfacePtr<hses::IQueryAudioTrack>& query,
                                const boost::intrusive_ptr<hbe::AudioTrack>& track) const;
    /// Builds the session clip on the track: on the media of its file's document, or offline over
    /// its range when that is missing. Counts every clip handed in and lists the names of clips
    /// whose file the session lacks. A clip the sequence refuses is in no clip map and gets a
    /// warning; the media document is handed to the session document either way.
    void AddAudioClipToSequence(const SessionQuery& session, const hsdk::InterfacePtr<hses::IQueryAudioClip>& clip,
                                const boost::intrusive_ptr<hbe::AudioClipTrack>& track,
                                const boost::intrusive_ptr<MultitrackDocument>& document,
                                hbe::ExtendedErrorInfo& warnings);
    /// The clip's edit parameters become exactly the session's pairs.
    void SetClipEditParameters(const hsdk::InterfacePtr<hses::IQueryAudioClip>& query,
                               const boost::intrusive_ptr<hbe::AudioClip>& clip) const;

    // --- components, keyframes, effects racks and sends
    /// Restores one component from its session record: the parameters (bracketed by the
    /// component's loading calls, with its identity, safe-during-write marks and keyframes), then,
    /// unless it is an effect of a rack (whose slot power stands for it), its bypass. An empty
    /// component or query changes nothing.
    void SetAudioComponent(const boost::intrusive_ptr<hbe::AudioComponent>& component,
                           const hsdk::InterfacePtr<hses::IQueryAudioComponent>& query, bool rackEffect) const;
    /// Gives a component the identity its record names, for stages without parameters (an output
    /// stage), whose identity SetAudioComponent does not restore. Nothing without one.
    void SetComponentIdentity(const boost::intrusive_ptr<hbe::AudioComponent>& component,
                              const hsdk::InterfacePtr<hses::IQueryAudioComponent>& query) const;
    /// Hands the keyframes to the component's parameter `index`; nothing when it has no such
    /// parameter.
    void AddKeyframesToComponent(const boost::intrusive_ptr<hbe::AudioComponent>& component, uint32_t index,
                                 const hvc::KeyframeSet& keyframes, bool splines) const;
    /// Fills the rack from its session record: each effect in its slot (an effect missing here as a
    /// proxy keeping its settings), its chunk, editor window, side chain and channel maps, the
    /// slot's power, then the pre-fader switch and the rack's own components. Counts every effect
    /// and lists each identifier and each missing effect once. Nothing for an empty query.
    void SetupEffectsRack(const boost::intrusive_ptr<MultitrackDocument>& document,
                          const boost::intrusive_ptr<hbe::AudioHvCompRack>& rack,
                          const hsdk::InterfacePtr<hses::IQueryEffectsRack>& query);
    /// The channel maps of a rack effect: a direction with pairs gets an empty map and then each
    /// pair in order (pairs outside the direction's channels are skipped); one without keeps its
    /// map.
    void SetupEffectChannelMaps(const boost::intrusive_ptr<hbe::AudioHvComp>& component,
                                const hsdk::InterfacePtr<hses::IQueryEffect>& query) const;
    /// Routes and restores the track's sends; call it once every track of the session exists.
    void SetupSendsForTrack(const hsdk::InterfacePtr<hses::IQueryAudioTrack>& query,
                            const boost::intrusive_ptr<hbe::AudioTrack>& track);

    // --- the video reference track
    /// Builds the sequence's video reference track from the session's video track: every clip on
    /// one track made in the first clip's format, in session order, which then takes the session
    /// track's identity and view. Needs the sequence; nothing is added to `warnings`.
    void AddVideoTrackToSequence(const boost::intrusive_ptr<MultitrackDocument>& document, const SessionQuery& session,
                                 const hsdk::InterfacePtr<hses::IQueryVideoTrack>& videoTrack,
                                 hbe::ExtendedErrorInfo& warnings);

    // --- the state of one opening
    /// The sequence the builders fill (its master's ID becomes the master track ID) and the
    /// documents standing for the session's files, as the opening sets them before building.
    void SetSequence(const boost::intrusive_ptr<hbe::MultitrackSequence>& sequence);
    void SetDocumentsByFileID(const DocumentMap& documents);
    /// Whether the session came from a native session file (see IsNativeSessionFile).
    void SetNativeSession(bool native) { mNativeSessionFile = native; }
    const boost::intrusive_ptr<hbe::MultitrackSequence>& GetSequence() const { return mSequence; }
    const boost::intrusive_ptr<MultitrackDocument>& GetProvisionalDocument() const { return mProvisionalDocument; }
    const zvcore::UTF16String& GetSessionName() const { return mSessionName; }
    const DocumentMap& GetDocumentsByFileID() const { return mDocumentsByFileID; }
    const std::map<uint32_t, uint32_t>& GetTrackOrder() const { return mTrackOrder; }
    int32_t GetMasterTrackID() const { return mMasterTrackID; }
    bool IsNativeSession() const { return mNativeSessionFile; }
    const hbe::AudioFormat& GetAudioFormat() const { return mAudioFormat; }
    const std::map<uint32_t, TrackPtr>& GetTrackKeyMap() const { return mTrackKeyMap; }
    const std::map<TrackPtr, ClipMap>& GetClipMaps() const { return mClipMaps; }
    const std::vector<zvcore::UTF16String>& GetMissingEffects() const { return mMissingEffects; }
    const std::vector<zvcore::UTF16String>& GetReferencedEffects() const { return mReferencedEffects; }
    const SpecifierList& GetUnreferencedFiles() const { return mUnreferencedFiles; }
    const SpecifierList& GetMissingUnreferencedFiles() const { return mMissingUnreferencedFiles; }
    uint32_t GetEffectCount() const { return mEffectCount; }
    const std::vector<zvcore::UTF16String>& GetClipsWithoutAsset() const { return mClipsWithoutAsset; }
    const std::map<uint32_t, zvcore::UTF16String>& GetFilePathsByID() const { return mFilePathsByID; }
    uint32_t GetClipCount() const { return mClipCount; }

private:
    /// Steps of DoCreateDocument that need the document's multitrack asset: its settings, the
    /// tracks, clips, sends, crossfades, groups, markers and XMP. `session` presents `info`, whose
    /// audio track records are let go of as their tracks are built (their sends kept till set).
    void BuildSession(const boost::intrusive_ptr<MultitrackDocument>& document, MultitrackAsset& asset,
                      SessionInfo& info, const SessionQuery& session, uint32_t sampleRate,
                      const zvmediatypes::AudioChannelLayout& layout, hbe::ExtendedErrorInfo& error);

    /// Sequence of the document being built; null until the document exists.
    boost::intrusive_ptr<hbe::MultitrackSequence> mSequence;
    /// Made before the file is read; only the asset-folder callback uses it.
    boost::intrusive_ptr<MultitrackDocument> mProvisionalDocument;
    /// File name of the session file, with extension; the default progress text.
    zvcore::UTF16String mSessionName;
    /// The open document that stands for each session file ID.
    DocumentMap mDocumentsByFileID;
    /// Order key to audio-track record index.
    std::map<uint32_t, uint32_t> mTrackOrder;
    int32_t mMasterTrackID = -1;
    bool mNativeSessionFile = false;
    hbe::AudioFormat mAudioFormat;
    /// Session track ID to the track built for it, also the key of that track's clip map.
    std::map<uint32_t, TrackPtr> mTrackKeyMap;
    /// Track to its session clip IDs and the clips built for them.
    std::map<TrackPtr, ClipMap> mClipMaps;
    /// Display names of effects that could not be made, each once.
    std::vector<zvcore::UTF16String> mMissingEffects;
    /// Identifiers of every effect met, each once.
    std::vector<zvcore::UTF16String> mReferencedEffects;
    /// Session files used by no clip, and those of them not found.
    SpecifierList mUnreferencedFiles;
    SpecifierList mMissingUnreferencedFiles;
    uint32_t mEffectCount = 0;
    /// Names of clips whose file ID the session's file list lacks.
    std::vector<zvcore::UTF16String> mClipsWithoutAsset;
    /// The path of each session file as the session stored it.
    std::map<uint32_t, zvcore::UTF16String> mFilePathsByID;
    /// Audio clips handed to the clip builder.
    uint32_t mClipCount = 0;
};

} // namespace app::session
