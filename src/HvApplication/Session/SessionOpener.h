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
#include "zvcore/UTF16String.h"

namespace hbe {
class Clip;
class MultitrackSequence;
class Track;
} // namespace hbe

namespace app {
class Document;
class MultitrackDocument;
} // namespace app

namespace app::session {

class SessionOpener {
public:
    using FileErrors = std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>;
    /// What turns a session file into a document in place of the opener's own reading; the tests
    /// of the callers install one.
    using SessionMaker = boost::function<boost::intrusive_ptr<MultitrackDocument>(
        boost::intrusive_ptr<AssetSpecifier> specifier, hbe::ExtendedErrorInfo& error, FileErrors* fileErrors)>;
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
    /// manager. Session files are not read by this module: without an installed maker the result
    /// is empty and `error` says so.
    boost::intrusive_ptr<MultitrackDocument> DoCreateDocument(boost::intrusive_ptr<AssetSpecifier> specifier,
                                                              hbe::ExtendedErrorInfo& error, FileErrors* fileErrors);

    /// Replaces the maker every opener uses; an empty one removes it. Main thread.
    static void SetSessionMaker(SessionMaker maker);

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
    /// Where a session file stored as `stored` lies: the stored path when absolute, the session
    /// folder's file of that relative path (a normalised "./" or "../" path as it says, any other
    /// only inside the folder), then the last component beside the session. Only a regular file
    /// counts; empty when none is found.
    static zvcore::filesupport::File FindAssetFile(const zvcore::UTF16String& stored,
                                                   const zvcore::filesupport::File& sessionFile);
    /// For an offline clip, registers the specifier of its session file with the document and
    /// returns that file's title; empty for an online clip or a file ID the session lacks.
    static zvcore::UTF16String RegisterOfflineClipFile(const ClipPtr& clip, uint32_t fileID, const SessionQuery& session,
                                                       const boost::intrusive_ptr<MultitrackDocument>& document);

    // --- the state of one opening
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
