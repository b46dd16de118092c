#pragma once
// The one registry of open documents: the open-document list in the order documents were added,
// the most-recently-used list, the active document and the transport's player that goes with it.
// It answers the questions that span documents (find by file, by identifier or by type; ordinals;
// unique names) and holds the time display settings while no document is active.
//
// Document kinds are told apart by their type identifiers (Constants/TypeIdentifiers.h) and the
// base's virtuals, never by including their areas, which come after this one.
//
// Main thread only. Listeners run synchronously inside the operation that raises their signal and
// see the lists already changed: documents-added and documents-removed come last, will-deactivate
// before the previous document is deactivated.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>

#include "zvcore/UTF16String.h"

namespace zvmediatypes::utility {
struct BeatInfo;
enum TimecodeFormat : std::int32_t;
} // namespace zvmediatypes::utility
namespace hbe {
class ExtendedErrorInfo;
}
namespace zvcore::filesupport {
class File;
}
namespace zvcore::utility {
class Guid;
}
namespace zvcore::proplist {
class PropList;
}

namespace app {

class ActiveDocumentChangedSignal;
class AssetCreationParams;
class AssetSpecifier;
class Document;
class DocumentListChangedSignal;
class DocumentManagerNotifySignal;
class DocumentReferrer;
class DocumentsAddedMeasureSignal;
class OpeningDocumentsProgressSignal;
class WillDeactivateDocumentSignal;

class DocumentManager : private boost::noncopyable {
public:
    using DocumentPtr = boost::intrusive_ptr<Document>;
    using DocumentList = std::vector<DocumentPtr>;
    using const_iterator = DocumentList::const_iterator;
    using const_reverse_iterator = DocumentList::const_reverse_iterator;
    using FileErrors = std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>;
    using TimecodeFormat = zvmediatypes::utility::TimecodeFormat;
    using BeatInfo = zvmediatypes::utility::BeatInfo;

    /// The group in which a listener of the active-document-changed signal runs before those
    /// connected the default way (at the back, without a group).
    static constexpr int kActiveDocumentSignalOrder_HighPriority = 1;

    /// Made on first use; lives until the module unloads.
    static DocumentManager& Get();
    virtual ~DocumentManager();

    // The lists.
    const_iterator DocumentBegin() const;
    const_iterator DocumentEnd() const;
    /// Least recently activated first; documents never activated sit at the front, the newest first.
    const_iterator MRUDocumentBegin() const;
    const_iterator MRUDocumentEnd() const;
    /// Most recently activated first.
    const_reverse_iterator MRUDocumentRBegin() const;
    const_reverse_iterator MRUDocumentREnd() const;
    bool HasDocuments() const;
    /// That very object is listed.
    bool HasDocument(DocumentPtr document) const;
    /// May be empty.
    DocumentPtr GetActiveDocument() const;

    /// Appends each document that is not listed and whose file no listed document has open (a
    /// later one of the same file is skipped silently), puts it at the front of the
    /// most-recently-used list and follows its will-close signal. Raises documents-added with the
    /// documents really added, nothing when there were none. With "ReferenceAllOpenAudioFiles"
    /// on, adding waveform or video documents first marks every open session explicitly dirty.
    void AddDocuments(const DocumentList& documents);
    /// Takes the listed ones out, lowest GetPriorityForClose first (ties by address): clears every
    /// context that names them, drops them from every referrer, makes them ready for close. When
    /// the active document went, the first document left becomes active (or none). With
    /// "ReferenceAllOpenAudioFiles" on, removing waveform or video documents marks every open
    /// session explicitly dirty. Raises documents-removed with the documents really removed, even
    /// when there were none.
    void RemoveDocuments(const DocumentList& documents);
    void RemoveDocument(DocumentPtr document);
    /// Deactivates the active document (clearing its context, stopping the transport and taking
    /// its player away) and activates `document` with a new player of its asset; a busy session
    /// gets no player. The document moves to the most recent end. Empty deactivates only; a
    /// document that is not listed is refused (traced, nothing changes).
    void SetActiveDocument(DocumentPtr document);

    // Finds.
    /// The first listed document whose asset's specifier names the same file: the paths equal
    /// after normalisation (letter case counts), and either `specifier` has no private settings
    /// or both have the same. A specifier without a path finds nothing.
    DocumentPtr FindDocument(const boost::intrusive_ptr<AssetSpecifier>& specifier);
    DocumentPtr FindDocument(const zvcore::UTF16String& path);
    /// FindDocument of each path, in order (null where none has it), over one pass of the list.
    DocumentList FindDocuments(const std::vector<zvcore::UTF16String>& paths);
    /// Nothing for the all-zero identifier.
    DocumentPtr FindDocumentFromUniqueID(const zvcore::utility::Guid& id);
    /// The most recently activated listed document of that type.
    DocumentPtr FindMRUDocument(const zvcore::utility::Guid& type);
    /// In list order.
    DocumentList GetDocumentsForType(const zvcore::utility::Guid& type);
    /// In list order, the listed documents that refer to `document` (only sessions with
    /// `multitrackOnly`). Not owned: each lives as long as its document is listed.
    std::vector<DocumentReferrer*> FindDocumentReferrers(DocumentPtr document, bool multitrackOnly);
    /// Replaces the list by the set of its documents and, for each, the chain of listed documents
    /// it was copied from (GetOriginationDocID), each once, in ascending order of address. A chain
    /// ends at an identifier that names no listed document, or at a document already collected.
    void ExpandDocuments(DocumentList& documents) const;
    /// Counted from the end of the open-document list: the last added is 0. Not listed: 0.
    unsigned int GetOrdinal(DocumentPtr document);
    /// The same over the most-recently-used list: the most recently activated is 0. Not listed: 0.
    unsigned int GetMRUOrdinal(DocumentPtr document);

    // Names.
    /// `base`, else `base`_1, `base`_2, ...: the first that no listed document has as its title
    /// (case-sensitive; documents without an asset are ignored).
    zvcore::UTF16String GetUniqueDocName(const zvcore::UTF16String& base);
    /// No other listed document has the same title (case-sensitive).
    bool IsDocumentDisplayNameUnique(DocumentPtr document) const;
    /// The full path when the document has a file and its title is shared or `preferShortName` is
    /// false; otherwise the file name with extension.
    zvcore::UTF16String GetUniqueDisplayName(DocumentPtr document, bool preferShortName);

    // Time settings: the active document's, or the program-wide defaults while none is active.
    void GetTimeInfo(TimecodeFormat& format, int& framesPerSecond, int& customFramesPerSecond) const;
    /// Without an active document the defaults change, with the manager as the sender.
    void SetTimeInfo(TimecodeFormat format, int framesPerSecond, int customFramesPerSecond);
    void GetTimeAndBeatInfo(TimecodeFormat& format, int& framesPerSecond, int& customFramesPerSecond,
                            BeatInfo& beatInfo) const;
    void SetTimeAndBeatInfo(TimecodeFormat format, int framesPerSecond, int customFramesPerSecond,
                            const BeatInfo& beatInfo);
    int GetCustomFramerate();
    /// The samples as text in those settings. `isDuration`: a length.
    void GetTimeString(zvcore::UTF16String& text, long long samplePosition, int sampleRate, bool isDuration);
    /// At the active document's sample rate, 48000 without one.
    void GetTimeString(zvcore::UTF16String& text, long long samplePosition, bool isDuration);
    /// The time preferences changed: raises the null-document signal while no document is active.
    void OnTimePrefsChanged();

    // Opening (specified with the open and the crash-recovery open).
    /// Opens the files in order, reusing documents that have them open, and adds and activates
    /// what it created. Per-file failures and warnings are appended to `errors`.
    void OpenFiles(const std::vector<boost::intrusive_ptr<AssetSpecifier>>& specifiers, bool dontActivate,
                   FileErrors& errors, const AssetCreationParams& params, DocumentList* openedDocuments);
    /// Progress of an import inside an open; false asks it to stop. True with no listener.
    bool ProgressUpdate(int current, int total, zvcore::UTF16String text, DocumentPtr document);
    /// What the document kinds above the manager do in a crash-recovery open; start-up installs
    /// them. A kind whose functions are missing recovers nothing.
    struct CrashRecoveryFunctions {
        using PropList = zvcore::proplist::PropList;
        using SpecifierPtr = boost::intrusive_ptr<AssetSpecifier>;
        /// A waveform record marks its asset as still being conformed from a file: that file's
        /// specifier is handed out.
        boost::function<bool(const PropList& list, SpecifierPtr& specifier)> waveConformFlag;
        /// The waveform document rebuilt from its record, not added; null when it cannot be.
        boost::function<DocumentPtr(const PropList& list)> waveFromSerialized;
        /// The session file opened into a document, not added; null on failure, with the reason.
        boost::function<DocumentPtr(SpecifierPtr specifier, hbe::ExtendedErrorInfo& error, FileErrors* fileErrors)>
            openSession;
        /// The record's state applied to a session opened from its auto-save copy.
        boost::function<void(const DocumentPtr& session, const PropList& list)> applySessionRecovery;
        /// The same two for CD layout files.
        boost::function<DocumentPtr(SpecifierPtr specifier, hbe::ExtendedErrorInfo& error, FileErrors* fileErrors)>
            openLayout;
        boost::function<void(const DocumentPtr& layout, const PropList& list)> applyLayoutRecovery;
    };
    void SetCrashRecoveryFunctions(CrashRecoveryFunctions functions);
    /// Reopens the documents of the recovery files: waveform documents by reopening the file they
    /// were being conformed from or from their recorded state, video documents by reopening their
    /// file, sessions and layouts (after all others) from their auto-save copy or their file. One
    /// opened from its copy holds what its file does not: it comes back dirty, whatever its record
    /// says. Several records of one session or layout (runs that each crashed) each come back: the
    /// newest copy as the session itself, each older one as a document of its own named after the
    /// time of its copy ("Song (run of 2027-01-02 11.43.05).hvsx" beside the session), told by a
    /// warning in `errors`; an older record without a copy gives nothing the newest does not, and
    /// is told and dropped. Returns how many files yielded a document. The recovery file of each
    /// is deleted, but only when it lies in the recovery folder. A file that yields nothing gets an
    /// entry in `errors` saying why, and is moved into the recovery folder's "unrecoverable"
    /// folder (kept, never deleted; a file outside the recovery folder stays where it is), so that
    /// a later recovery does not try it again.
    unsigned int OpenFilesForCrashRecovery(const std::vector<zvcore::filesupport::File>& recoveryFiles,
                                           FileErrors& errors);

    // The host's hooks.
    /// Stored and handed back only: never listed, activated or announced.
    void SetDummyDocument(DocumentPtr document);
    DocumentPtr GetDummyDocument() const;
    void SetSessionGetAssetFolderPathCallback(boost::function<zvcore::UTF16String()> callback);
    /// What the host's callback answers; empty until the host sets one.
    zvcore::UTF16String GetSessionAssetFolderPath() const;

    // Signals (DocumentManagerSignals.h), fired on the main thread.
    WillDeactivateDocumentSignal& GetWillDeactivateDocumentSignal();
    ActiveDocumentChangedSignal& GetActiveDocumentChangedSignal();
    DocumentListChangedSignal& GetDocumentsAddedSignal();
    DocumentListChangedSignal& GetDocumentsRemovedSignal();
    OpeningDocumentsProgressSignal& GetOpeningDocumentsProgressSignal();
    /// A shared notification point; the manager never raises it itself.
    DocumentManagerNotifySignal& GetEffectsRackEditModeChangedSignal();
    /// Raised at the start of every open.
    DocumentManagerNotifySignal& GetDocumentsAboutToBeAddedPerformanceMeasureOnlySignal();
    /// Raised at the end of every open: true when it created a document.
    DocumentsAddedMeasureSignal& GetDocumentsAddedPerformanceMeasureOnlySignal();
    /// The time settings changed while no document is active.
    DocumentManagerNotifySignal& GetNullDocumentTimeInfoChangedSignal();

private:
    DocumentManager();

    /// Opens running now; nested opens (a session's media) count more than one.
    int& OpenDepth();
    const CrashRecoveryFunctions& GetCrashRecoveryFunctions() const;
    void OpenFiles_ExtractEmbeddedProject(zvcore::filesupport::File& file, DocumentPtr& document,
                                          const AssetCreationParams& params);
    void ClearContextInfoFromDocuments(DocumentPtr document);
    void DisconnectWillCloseSignal(DocumentPtr document);
    void OnDocumentWillClose(Document* document);
    static bool HasAudioVideoDocuments(const DocumentList& documents);
    void SetAllSessionsDirty();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
