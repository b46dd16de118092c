/*
 * Keeps the list of open documents, their order of use and the one active document, and tells
 * listeners when any of these change. Documents enter through AddDocuments, which also listens for
 * their closing; a closing document comes back through OnDocumentWillClose into RemoveDocuments,
 * which detaches it from the others before dropping it. SetActiveDocument hands the transport's
 * player from one document to the next. The lookups by path, ID, type and title scan the same
 * list, and the time settings come from the active document or, without one, from the program-wide
 * defaults. The lists have no lock: adding, removing and activating are confined to the main
 * thread.
 */
#include "Document/DocumentManager.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include <boost/signals2/connection.hpp>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "Constants/PreferenceSections.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/ContextInfo.h"
#include "Document/Document.h"
#include "Document/DocumentManagerSignals.h"
#include "Document/DocumentReferrer.h"
#include "Document/DocumentSignals.h"
#include "Document/private/SameFile.h"
#include "Preferences/ApplicationSettings.h"
#include "Preferences/PrefUtils.h"
#include "Preferences/SettingsSignals.h"
#include "Transport/Transport.h"
#include "hbe/ExtendedErrorInfo.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/Threads.h"
#include "zvcore/utility/Guid.h"
#include "zvmediatypes/utility/BeatInfo.h"
#include "zvmediatypes/utility/TimecodeConversion.h"

namespace app {

namespace {

const zvcore::UTF16String kPref_ReferenceAllOpenAudioFiles = u"ReferenceAllOpenAudioFiles";

void TraceManager(const std::string& message)
{
    static const zvcore::debug::TraceChannel trace("app::DocumentManager", 1);
    trace(message);
}

/// The asset's specifier, or null.
boost::intrusive_ptr<AssetSpecifier> SpecifierOf(Document& document)
{
    boost::intrusive_ptr<Asset> asset = document.GetAsset();
    return asset ? asset->GetAssetSpecifier() : nullptr;
}

// Removes every occurrence and does nothing when the document is not in the list. Only the address
// is compared, so the caller must hold its own reference if it goes on using the document.
void Erase(DocumentManager::DocumentList& list, Document* document)
{
    list.erase(std::remove(list.begin(), list.end(), document), list.end());
}

// Counts from the back: in a list of three the last gives 0 and the first 2. A document that is
// not listed also gives 0, so the result alone does not tell whether it was found.
unsigned int OrdinalFromEnd(const DocumentManager::DocumentList& list, const Document* document)
{
    auto it = std::find(list.begin(), list.end(), document);
    if (it == list.end())
        return 0;
    return static_cast<unsigned int>(list.end() - it - 1);
}

} // namespace

struct DocumentManager::Impl {
    // Null, or a listed document; only while RemoveDocuments runs may it point at one already
    // taken off the list.
    DocumentPtr activeDocument;
    WillDeactivateDocumentSignal willDeactivateDocument;
    ActiveDocumentChangedSignal activeDocumentChanged;
    // In the order of adding. RemoveDocuments activates the front one when the active document
    // goes.
    DocumentList documents;
    // The listed documents again, least recently used first: activation moves a document to the
    // back, while a newly added one starts at the front.
    DocumentList mruDocuments;
    DocumentListChangedSignal documentsAdded;
    DocumentListChangedSignal documentsRemoved;
    OpeningDocumentsProgressSignal openingDocumentsProgress;
    DocumentManagerNotifySignal effectsRackEditModeChanged;
    DocumentManagerNotifySignal documentsAboutToBeAddedMeasure;
    DocumentsAddedMeasureSignal documentsAddedMeasure;
    /// Keyed by address: every listed document has exactly one.
    std::map<const Document*, boost::signals2::scoped_connection> willCloseConnections;
    /// Opens running now; nested opens (a session's media) count more than one.
    int openDepth = 0;
    // A scoped connection, so the preferences can no longer call into the manager once this state
    // is destroyed.
    boost::signals2::scoped_connection timePrefsConnection;
    DocumentManagerNotifySignal nullDocumentTimeInfoChanged;
    boost::function<zvcore::UTF16String()> sessionAssetFolderPath;
    DocumentPtr dummyDocument;
    CrashRecoveryFunctions crashRecoveryFunctions;

    bool IsListed(const Document* document) const
    {
        return std::find(documents.begin(), documents.end(), document) != documents.end();
    }

    // A default-constructed ID finds nothing, even if a listed document carries one.
    // ExpandDocuments relies on this to end a chain at a document without an origin.
    DocumentPtr FindByUniqueID(const zvcore::utility::Guid& id) const
    {
        if (id == zvcore::utility::Guid())
            return nullptr;
        for (const DocumentPtr& document : documents)
            if (document->GetUniqueDocID() == id)
                return document;
        return nullptr;
    }

    static bool ReferenceAllOpenAudioFiles()
    {
        // Stays false when the settings hold no such value.
        bool value = false;
        ApplicationSettings::Get().GetValue(kSection_RootPrefsMultitrack, kPref_ReferenceAllOpenAudioFiles, value,
                                            ApplicationSettings::ApplicationSettingsFile);
        return value;
    }
};

DocumentManager& DocumentManager::Get()
{
    static DocumentManager manager;
    return manager;
}

DocumentManager::DocumentManager() : impl_(std::make_unique<Impl>())
{
    // There may be no signal for the section; the manager then works without hearing of changed
    // time preferences.
    if (SectionChangedSignal* timePrefs = ApplicationSettings::Get().GetSectionChangedSignal(
            kSection_RootPrefsTime, ApplicationSettings::ApplicationSettingsFile))
        impl_->timePrefsConnection = timePrefs->connect([this](void*) { OnTimePrefsChanged(); });
}

DocumentManager::~DocumentManager()
{
    // Listed documents hear nothing more from the manager once it goes.
    impl_->willCloseConnections.clear();
}

// These iterators point straight into the manager's lists. AddDocuments and RemoveDocuments may
// invalidate them, and SetActiveDocument reorders the most-recently-used list, so a loop that may
// lead to any of these should run over a copy.
DocumentManager::const_iterator DocumentManager::DocumentBegin() const { return impl_->documents.begin(); }
DocumentManager::const_iterator DocumentManager::DocumentEnd() const { return impl_->documents.end(); }
DocumentManager::const_iterator DocumentManager::MRUDocumentBegin() const { return impl_->mruDocuments.begin(); }
DocumentManager::const_iterator DocumentManager::MRUDocumentEnd() const { return impl_->mruDocuments.end(); }
// The reverse range starts with the document activated last, as the list keeps that one at its
// back.
DocumentManager::const_reverse_iterator DocumentManager::MRUDocumentRBegin() const { return impl_->mruDocuments.rbegin(); }
DocumentManager::const_reverse_iterator DocumentManager::MRUDocumentREnd() const { return impl_->mruDocuments.rend(); }
bool DocumentManager::HasDocuments() const { return !impl_->documents.empty(); }
bool DocumentManager::HasDocument(DocumentPtr document) const { return document && impl_->IsListed(document.get()); }
DocumentManager::DocumentPtr DocumentManager::GetActiveDocument() const { return impl_->activeDocument; }

// Takes in the documents that are neither null nor listed and whose file is not open already, and
// announces just those. Since each is listed before the next is checked, two entries for one file
// within the same call also end with only the first being added. Documents are not activated here.
void DocumentManager::AddDocuments(const DocumentList& documents)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    const bool referenceAllOpenAudioFiles = Impl::ReferenceAllOpenAudioFiles();
    DocumentList added;
    for (const DocumentPtr& document : documents) {
        if (!document || impl_->IsListed(document.get()))
            continue;
        // A file open in another document already: that one stays the file's document.
        if (boost::intrusive_ptr<AssetSpecifier> specifier = SpecifierOf(*document); specifier && FindDocument(specifier))
            continue;
        added.push_back(document);
        impl_->documents.push_back(document);
        // Added but not yet activated counts as least recently used. Adding A and then B to a list
        // holding X gives B, A, X, so FindMRUDocument still meets X first.
        impl_->mruDocuments.insert(impl_->mruDocuments.begin(), document);
        // The slot captures the bare address: a counted pointer stored in the document's own
        // signal would keep the document alive for as long as the connection lasts.
        Document* raw = document.get();
        impl_->willCloseConnections[raw] = document->GetWillCloseSignal().connect([this, raw] { OnDocumentWillClose(raw); });
    }
    if (added.empty())
        return;
    // Sessions that reference every open audio file now reference more.
    if (referenceAllOpenAudioFiles && HasAudioVideoDocuments(added))
        SetAllSessionsDirty();
    // Sent after the whole batch is listed, so a slot can already find every new document through
    // the manager.
    impl_->documentsAdded(added);
}

// Works on a sorted copy without nulls or duplicates, and skips what is not listed. Each document
// is first released by the contexts and referrers that know it, then made ready for close, and
// only then taken off the list. The local lists keep the removed documents alive until the
// documentsRemoved slots have run.
void DocumentManager::RemoveDocuments(const DocumentList& documents)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    const bool referenceAllOpenAudioFiles = Impl::ReferenceAllOpenAudioFiles();
    DocumentList sorted;
    for (const DocumentPtr& document : documents)
        if (document)
            sorted.push_back(document);
    // Lower priorities close first: 5, 0, 5 is handled as 0, 5, 5. Equal ones go by address, which
    // puts repeated entries for one document side by side, as std::unique needs. std::less gives a
    // total order even for unrelated pointers, which the plain operator does not promise.
    std::sort(sorted.begin(), sorted.end(), [](const DocumentPtr& a, const DocumentPtr& b) {
        const int pa = a->GetPriorityForClose();
        const int pb = b->GetPriorityForClose();
        return pa != pb ? pa < pb : std::less<Document*>()(a.get(), b.get());
    });
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // Noted before anything is removed; the replacement is chosen only after the loop, so it
    // cannot be a document that is about to go as well.
    const bool activeRemoved =
        impl_->activeDocument && std::find(sorted.begin(), sorted.end(), impl_->activeDocument) != sorted.end();

    DocumentList removed;
    for (const DocumentPtr& document : sorted) {
        // Checked again for each document, since closing an earlier one may have removed this one
        // in the meantime.
        if (!impl_->IsListed(document.get()))
            continue;
        ClearContextInfoFromDocuments(document);
        // The referrers are collected into a list of their own first, so the search over the
        // documents is finished before any of them changes its references.
        for (DocumentReferrer* referrer : FindDocumentReferrers(document, false))
            referrer->RemoveReferencedDocument(document);
        document->SetDocumentReadyForClose();
        // The connection has to go along with the listing: the map is keyed by address, and a
        // later document could be given the same one.
        DisconnectWillCloseSignal(document);
        removed.push_back(document);
        Erase(impl_->documents, document.get());
    }
    // Done before a new document is activated, so the order of use no longer holds the removed
    // ones when activation slots look at it.
    for (const DocumentPtr& document : removed)
        Erase(impl_->mruDocuments, document.get());

    if (activeRemoved) {
        // The first document left, not the most recently used one.
        if (!impl_->documents.empty()) {
            DocumentPtr first = impl_->documents.front();
            // A context left over from earlier use is dropped before the document becomes the
            // active one.
            first->ClearContextInfo();
            SetActiveDocument(first);
        } else {
            SetActiveDocument(nullptr);
        }
    }
    if (referenceAllOpenAudioFiles && HasAudioVideoDocuments(documents))
        SetAllSessionsDirty();
    // Comes after the new active document is set, so slots see the final state. It is sent even
    // when nothing was removed, with an empty list.
    impl_->documentsRemoved(removed);
}

void DocumentManager::RemoveDocument(DocumentPtr document) { RemoveDocuments(DocumentList{std::move(document)}); }

// Passing null leaves no document active. The previous document is shut down completely before the
// new one gets the player, and activeDocumentChanged comes last, with both. Activating the
// document that is already active does nothing, not even to the order of use.
void DocumentManager::SetActiveDocument(DocumentPtr document)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    if (document == impl_->activeDocument)
        return;
    // Only listed documents take part in the most-recently-used order and get the player.
    if (document && !impl_->IsListed(document.get())) {
        TraceManager("SetActiveDocument: the document is not listed; the active document stays");
        return;
    }
    Transport& transport = Transport::Get();
    // A counted copy: the assignment below may release the manager's last reference, and the
    // previous document is still needed for the signal.
    DocumentPtr previous = impl_->activeDocument;
    if (previous) {
        previous->ClearContextInfo();
        transport.Stop();
        // Raised while the previous document is still the manager's active one and has not been
        // deactivated, so slots can still work with it as such.
        impl_->willDeactivateDocument(previous);
        previous->Deactivate();
        // Takes the player away even if no document follows, so the transport does not go on with
        // that of a deactivated document.
        transport.SetPlayer(nullptr, nullptr);
    }
    impl_->activeDocument = document;
    if (document) {
        boost::intrusive_ptr<Asset> asset = document->GetAsset();
        // A busy session's sequence is being worked on: no player may read it.
        if ((document->GetType() == kMultitrackDocumentID && document->IsBusy()) || !asset)
            transport.SetPlayer(nullptr, nullptr);
        else
            transport.SetPlayer(asset->CreatePlayer(), nullptr);
        // The manager already names this document as active and the player is set by the time
        // Activate runs.
        document->Activate();
        // Erasing first keeps a single entry per document: activating A in A, B, C gives B, C, A.
        Erase(impl_->mruDocuments, document.get());
        impl_->mruDocuments.push_back(document);
    }
    impl_->activeDocumentChanged(document, previous);
}

// The wanted path is worked out once and then held against each listed document. A specifier whose
// compared path is empty matches nothing, so documents without a file are not taken for one
// another. The first match in list order wins.
DocumentManager::DocumentPtr DocumentManager::FindDocument(const boost::intrusive_ptr<AssetSpecifier>& specifier)
{
    if (!specifier)
        return nullptr;
    const zvcore::UTF16String wanted = detail::ComparedPath(*specifier);
    if (wanted.empty())
        return nullptr;
    for (const DocumentPtr& document : impl_->documents) {
        boost::intrusive_ptr<AssetSpecifier> other = SpecifierOf(*document);
        if (other && detail::NamesSameFile(*specifier, wanted, *other))
            return document;
    }
    return nullptr;
}

// The result runs parallel to the paths, with null where no document is open or the path is empty:
// asking for a, an empty path and b with only b open gives null, null, b. Looking up many paths
// this way normalises each document's path once, not once per question.
DocumentManager::DocumentList DocumentManager::FindDocuments(const std::vector<zvcore::UTF16String>& paths)
{
    // Each listed document's path normalised once; the first of two with one path is found.
    std::unordered_map<zvcore::UTF16String, DocumentPtr> byPath;
    for (const DocumentPtr& document : impl_->documents)
        if (boost::intrusive_ptr<AssetSpecifier> specifier = SpecifierOf(*document))
            if (zvcore::UTF16String path = detail::ComparedPath(*specifier); !path.empty())
                byPath.emplace(std::move(path), document);
    DocumentList found;
    found.reserve(paths.size());
    for (const zvcore::UTF16String& path : paths) {
        // The asked path has to be normalised like the keys, or a different spelling of it would
        // miss.
        const auto at = path.empty() ? byPath.end() : byPath.find(zvcore::utility::NormalizedString(path, 0));
        found.push_back(at != byPath.end() ? at->second : nullptr);
    }
    return found;
}

DocumentManager::DocumentPtr DocumentManager::FindDocument(const zvcore::UTF16String& path)
{
    return FindDocument(boost::intrusive_ptr<AssetSpecifier>(new AssetSpecifier(path)));
}

DocumentManager::DocumentPtr DocumentManager::FindDocumentFromUniqueID(const zvcore::utility::Guid& id)
{
    return impl_->FindByUniqueID(id);
}

// Searches from the most recently activated document backwards. Documents that were added but not
// activated come last, the newest of them at the very end.
DocumentManager::DocumentPtr DocumentManager::FindMRUDocument(const zvcore::utility::Guid& type)
{
    for (auto it = impl_->mruDocuments.rbegin(); it != impl_->mruDocuments.rend(); ++it)
        if ((*it)->GetType() == type)
            return *it;
    return nullptr;
}

DocumentManager::DocumentList DocumentManager::GetDocumentsForType(const zvcore::utility::Guid& type)
{
    DocumentList result;
    for (const DocumentPtr& document : impl_->documents)
        if (document->GetType() == type)
            result.push_back(document);
    return result;
}

// A listed document counts only if it also implements DocumentReferrer, which the cast finds out.
// The returned pointers carry no reference: they are good only as long as the documents stay
// alive.
std::vector<DocumentReferrer*> DocumentManager::FindDocumentReferrers(DocumentPtr document, bool multitrackOnly)
{
    std::vector<DocumentReferrer*> referrers;
    for (const DocumentPtr& listed : impl_->documents) {
        if (multitrackOnly && listed->GetType() != kMultitrackDocumentID)
            continue;
        auto* referrer = dynamic_cast<DocumentReferrer*>(listed.get());
        if (referrer && referrer->ReferencesDocument(document))
            referrers.push_back(referrer);
    }
    return referrers;
}

// Adds to the given documents those they originate from, as far as these are listed. The result is
// ordered by address, not as passed in, and has no nulls or duplicates.
void DocumentManager::ExpandDocuments(DocumentList& documents) const
{
    // Serves as result and as visited mark. If A comes from B, B from C and C from A, starting at
    // A collects all three, and the second insertion of A fails and ends the loop. Stopping early
    // loses nothing, as the chain of a collected document is followed in its own turn.
    std::set<DocumentPtr, std::less<>> collected;
    auto byID = [this](const zvcore::utility::Guid& id) { return impl_->FindByUniqueID(id); };
    for (const DocumentPtr& document : documents) {
        if (!document)
            continue;
        collected.insert(document);
        // Origination chains are expected to end; one that comes back to a document already
        // collected ends there.
        for (DocumentPtr origin = byID(document->GetOriginationDocID()); origin && collected.insert(origin).second;
             origin = byID(origin->GetOriginationDocID())) {
        }
    }
    documents.assign(collected.begin(), collected.end());
}

unsigned int DocumentManager::GetOrdinal(DocumentPtr document) { return OrdinalFromEnd(impl_->documents, document.get()); }

unsigned int DocumentManager::GetMRUOrdinal(DocumentPtr document)
{
    return OrdinalFromEnd(impl_->mruDocuments, document.get());
}

// Tries the base itself, then the base with _1, _2 and so on: with Mix and Mix_1 open, Mix gives
// Mix_2. The name is not reserved, so two calls with no document added in between return the same
// one.
zvcore::UTF16String DocumentManager::GetUniqueDocName(const zvcore::UTF16String& base)
{
    std::set<zvcore::UTF16String> titles;
    for (const DocumentPtr& document : impl_->documents)
        if (boost::intrusive_ptr<Asset> asset = document->GetAsset())
            titles.insert(asset->GetDisplayName(false));
    zvcore::UTF16String candidate = base;
    // Each candidate past the first is a new name, so at most one per listed title is tried.
    for (unsigned long long n = 1; titles.count(candidate); ++n)
        candidate = base + u"_" + zvcore::AsciiToUTF16(std::to_string(n));
    return candidate;
}

// Compares with every listed document but itself, so it also works for one not listed yet. Without
// an asset there is no title to clash, and the answer is true.
bool DocumentManager::IsDocumentDisplayNameUnique(DocumentPtr document) const
{
    boost::intrusive_ptr<Asset> asset = document ? document->GetAsset() : nullptr;
    if (!asset)
        return true;
    const zvcore::UTF16String title = asset->GetDisplayName(false);
    for (const DocumentPtr& other : impl_->documents) {
        if (other == document)
            continue;
        boost::intrusive_ptr<Asset> otherAsset = other->GetAsset();
        if (otherAsset && otherAsset->GetDisplayName(false) == title)
            return false;
    }
    return true;
}

// Gives the full path unless a short name is preferred and no other document shares it. Two open
// files called take.wav in different folders thus both show their paths. A document without a path
// falls back to its display name, shared or not.
zvcore::UTF16String DocumentManager::GetUniqueDisplayName(DocumentPtr document, bool preferShortName)
{
    boost::intrusive_ptr<Asset> asset = document ? document->GetAsset() : nullptr;
    if (!asset)
        return {};
    boost::intrusive_ptr<AssetSpecifier> specifier = asset->GetAssetSpecifier();
    if (specifier && specifier->HasPath() && (!preferShortName || !IsDocumentDisplayNameUnique(document)))
        return specifier->GetPath();
    return asset->GetDisplayName(true);
}

// The time settings belong to the active document; without one, this and the functions below read
// and write the program-wide defaults instead.
void DocumentManager::GetTimeInfo(TimecodeFormat& format, int& framesPerSecond, int& customFramesPerSecond) const
{
    if (impl_->activeDocument)
        impl_->activeDocument->GetTimeInfo(format, framesPerSecond, customFramesPerSecond);
    else
        GetDefaultTimeInfo(format, framesPerSecond, customFramesPerSecond);
}

void DocumentManager::SetTimeInfo(TimecodeFormat format, int framesPerSecond, int customFramesPerSecond)
{
    if (impl_->activeDocument)
        impl_->activeDocument->SetTimeInfo(format, framesPerSecond, customFramesPerSecond);
    else
        SetDefaultTimeInfo(format, framesPerSecond, customFramesPerSecond, this);
}

void DocumentManager::GetTimeAndBeatInfo(TimecodeFormat& format, int& framesPerSecond, int& customFramesPerSecond,
                                         BeatInfo& beatInfo) const
{
    if (impl_->activeDocument)
        impl_->activeDocument->GetTimeAndBeatInfo(format, framesPerSecond, customFramesPerSecond, beatInfo);
    else
        GetDefaultTimeAndBeatInfo(format, framesPerSecond, customFramesPerSecond, beatInfo);
}

void DocumentManager::SetTimeAndBeatInfo(TimecodeFormat format, int framesPerSecond, int customFramesPerSecond,
                                         const BeatInfo& beatInfo)
{
    if (impl_->activeDocument)
        impl_->activeDocument->SetTimeAndBeatInfo(format, framesPerSecond, customFramesPerSecond, beatInfo);
    else
        SetDefaultTimeAndBeatInfo(format, framesPerSecond, customFramesPerSecond, beatInfo, this);
}

int DocumentManager::GetCustomFramerate()
{
    return impl_->activeDocument ? impl_->activeDocument->GetCustomFramerate() : GetDefaultCustomFramerate();
}

void DocumentManager::GetTimeString(zvcore::UTF16String& text, long long samplePosition, int sampleRate, bool isDuration)
{
    TimecodeFormat format{};
    int framesPerSecond = 0;
    int customFramesPerSecond = 0;
    BeatInfo beatInfo;
    // Fills in all four settings from one source, so the format and the beat information cannot
    // come from different documents.
    GetTimeAndBeatInfo(format, framesPerSecond, customFramesPerSecond, beatInfo);
    zvmediatypes::utility::ConvertSamplesToTimecode(text, samplePosition, sampleRate, format, framesPerSecond, &beatInfo,
                                                    isDuration);
}

void DocumentManager::GetTimeString(zvcore::UTF16String& text, long long samplePosition, bool isDuration)
{
    // The rate turns the position into time: 96000 samples are two seconds at the 48000 assumed
    // without an active document.
    const int sampleRate = impl_->activeDocument ? impl_->activeDocument->GetAudioSampleRate() : 48000;
    GetTimeString(text, samplePosition, sampleRate, isDuration);
}

void DocumentManager::OnTimePrefsChanged()
{
    // An active document follows the preferences itself.
    if (!impl_->activeDocument)
        impl_->nullDocumentTimeInfoChanged();
}

// The open, in a file of its own, reaches the depth through this.
int& DocumentManager::OpenDepth() { return impl_->openDepth; }

void DocumentManager::SetCrashRecoveryFunctions(CrashRecoveryFunctions functions)
{
    impl_->crashRecoveryFunctions = std::move(functions);
}

const DocumentManager::CrashRecoveryFunctions& DocumentManager::GetCrashRecoveryFunctions() const
{
    return impl_->crashRecoveryFunctions;
}

void DocumentManager::SetDummyDocument(DocumentPtr document) { impl_->dummyDocument = std::move(document); }
DocumentManager::DocumentPtr DocumentManager::GetDummyDocument() const { return impl_->dummyDocument; }

void DocumentManager::SetSessionGetAssetFolderPathCallback(boost::function<zvcore::UTF16String()> callback)
{
    impl_->sessionAssetFolderPath = std::move(callback);
}

// Returns an empty path until a callback has been set. Calling an empty boost::function would
// throw instead.
zvcore::UTF16String DocumentManager::GetSessionAssetFolderPath() const
{
    // The session and CD factories ask inside an open; before the host has said where session
    // assets go there is no such folder, which is no reason to fail the open.
    if (impl_->sessionAssetFolderPath.empty())
        return {};
    return impl_->sessionAssetFolderPath();
}

WillDeactivateDocumentSignal& DocumentManager::GetWillDeactivateDocumentSignal() { return impl_->willDeactivateDocument; }
ActiveDocumentChangedSignal& DocumentManager::GetActiveDocumentChangedSignal() { return impl_->activeDocumentChanged; }
DocumentListChangedSignal& DocumentManager::GetDocumentsAddedSignal() { return impl_->documentsAdded; }
DocumentListChangedSignal& DocumentManager::GetDocumentsRemovedSignal() { return impl_->documentsRemoved; }
OpeningDocumentsProgressSignal& DocumentManager::GetOpeningDocumentsProgressSignal()
{
    return impl_->openingDocumentsProgress;
}
DocumentManagerNotifySignal& DocumentManager::GetEffectsRackEditModeChangedSignal()
{
    return impl_->effectsRackEditModeChanged;
}
DocumentManagerNotifySignal& DocumentManager::GetDocumentsAboutToBeAddedPerformanceMeasureOnlySignal()
{
    return impl_->documentsAboutToBeAddedMeasure;
}
DocumentsAddedMeasureSignal& DocumentManager::GetDocumentsAddedPerformanceMeasureOnlySignal()
{
    return impl_->documentsAddedMeasure;
}
DocumentManagerNotifySignal& DocumentManager::GetNullDocumentTimeInfoChangedSignal()
{
    return impl_->nullDocumentTimeInfoChanged;
}

// Does nothing for a document without a connection, so it may be called more than once.
void DocumentManager::DisconnectWillCloseSignal(DocumentPtr document)
{
    auto it = impl_->willCloseConnections.find(document.get());
    if (it == impl_->willCloseConnections.end())
        return;
    it->second.disconnect();
    impl_->willCloseConnections.erase(it);
}

void DocumentManager::OnDocumentWillClose(Document* document)
{
    // The slot holds the address only; the list holds the reference.
    auto it = std::find(impl_->documents.begin(), impl_->documents.end(), document);
    // The address is only compared, not followed, until the list has confirmed that the document
    // is still there.
    if (it == impl_->documents.end())
        return;
    // RemoveDocument takes its argument by value, and that copy keeps the document alive while the
    // list entry found here is erased.
    RemoveDocument(*it);
}

void DocumentManager::ClearContextInfoFromDocuments(DocumentPtr document)
{
    // Every one of them: a context keeps only the address of its document, and one left behind
    // would lead a later time query into a document that is gone.
    for (const DocumentPtr& listed : impl_->documents) {
        if (listed == document)
            continue;
        boost::intrusive_ptr<ContextInfo> context = listed->GetContextInfo();
        // Compares addresses without touching the context's document. RemoveDocuments calls this
        // while the document is still alive, before its address can become stale.
        if (context && context->contextDocument == document.get())
            listed->ClearContextInfo();
    }
}

// Tolerates nulls because RemoveDocuments passes on its caller's list unfiltered.
bool DocumentManager::HasAudioVideoDocuments(const DocumentList& documents)
{
    return std::any_of(documents.begin(), documents.end(), [](const DocumentPtr& document) {
        return document && (document->GetType() == kWaveDocumentID || document->GetType() == kVideoDocumentID);
    });
}

// Each session keeps its explicit mark until it is saved, and sends its own dirty signal as it is
// marked.
void DocumentManager::SetAllSessionsDirty()
{
    for (const DocumentPtr& document : impl_->documents)
        if (document->GetType() == kMultitrackDocumentID)
            document->SetDocumentExplicitlyDirty();
}

} // namespace app
