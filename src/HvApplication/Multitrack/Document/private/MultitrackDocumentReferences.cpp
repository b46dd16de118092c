// The documents a session refers to: a busy source makes its clips busy, a dirty one makes the
// session dirty, and a closed one leaves its clips offline, remembering its file.

#include "Multitrack/Document/MultitrackDocument.h"

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AudioSourceSequence.h"
#include "Multitrack/Document/MultitrackDocumentSignals.h"
#include "Wave/WaveDocument.h"
#include "Wave/WaveDocumentSignals.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/Clip.h"
#include "hbe/FileUtils.h"
#include "zvcore/filesupport/DirIterator.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/debug/Trace.h"

namespace app {

// Takes a document out of the session while its clips stay in place, marked offline. The pointer
// is passed by value, so the document stays alive to the end of the call even if the session held
// the last other reference. A null document is ignored.
void MultitrackDocument::RemoveReferencedDocument(boost::intrusive_ptr<Document> document)
{
    if (!document)
        return;
    DisconnectFromDocument(document);
    // A hint names only a referenced document, by the one sequence it plays: it goes with it.
    if (const auto* wave = dynamic_cast<const WaveDocument*>(document.get()))
        if (const boost::intrusive_ptr<WaveAsset> asset = wave->GetWaveAsset())
            if (const auto hint = mSequenceDocumentHints.find(asset->GetAudioSourceSequence(false).get());
                hint != mSequenceDocumentHints.end() && hint->second == document.get())
                mSequenceDocumentHints.erase(hint);
    // The clips are listed before their entries in mClipDocuments are erased, because the second
    // loop still has to know which clips the document served.
    const ClipList clips = GetClipsForDocument(document);
    for (const ClipPtr& clip : clips)
        mClipDocuments.erase(clip);
    const boost::intrusive_ptr<Asset> asset = document->GetAsset();
    // Without an asset or a specifier there is no file to remember, but the clips still go
    // offline.
    const boost::intrusive_ptr<AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
    for (const ClipPtr& clip : clips) {
        if (specifier)
            AddSpecifierForOfflineClip(clip, specifier, asset->GetDuration());
        clip->SetOffline(true, true);
    }
    DocumentReferrer::RemoveReferencedDocument(document);
}

void MultitrackDocument::OnClipBusyStateChanged(DocumentPtr document, bool busy)
{
    if (!document)
        return;
    for (const ClipPtr& clip : GetClipsForDocument(document))
        UpdateClipBusyState(clip, document, busy);
}

// A clip is busy while its document is, or while it has a processing job of its own. With an
// externally busy document and an active job, `busy` drops to false and the clip still counts as
// busy. The signal goes out even when the clip's state did not change.
void MultitrackDocument::UpdateClipBusyState(const ClipPtr& clip, const DocumentPtr& document, bool busy)
{
    // The document working for somebody else leaves its clips free.
    if (document && document->GetBusyType() == kBusyType_External)
        busy = false;
    const bool clipBusy = busy || clip->GetActiveProcessingJob();
    if (clipBusy != clip->IsBusy())
        clip->SetBusy(clipBusy);
    (*mClipBusyStateChangedSignal)(clip);
}

void MultitrackDocument::OnClipDirtyStateChanged(bool, bool, DocumentPtr document)
{
    // A document that no clip plays leaves the session's dirty state alone.
    if (document && mClipDocuments.ClipCount(document) != 0)
        SetDocumentExplicitlyDirty();
}

bool MultitrackDocument::IsAnyReferencedAssetBusy() const
{
    // Pending clip operations make the session busy on their own, before a document is asked.
    if (!mClipOperations.empty())
        return true;
    for (const auto& [document, clips] : mClipDocuments.Documents())
        if (document->IsBusyDirectly())
            return true;
    return false;
}

bool MultitrackDocument::IsAnyReferencedAssetBusyForTrack(const boost::intrusive_ptr<hbe::AudioClipTrack>& track) const
{
    if (!track)
        return false;
    for (auto clip = track->ClipBegin(); clip != track->ClipEnd(); ++clip) {
        if ((*clip)->GetActiveProcessingJob())
            return true;
        // A clip without an entry, or with a null document, counts as free unless it has a
        // processing job.
        const auto found = mClipDocuments.find(*clip);
        if (found != mClipDocuments.end() && found->second && found->second->IsBusyDirectly())
            return true;
    }
    return false;
}

void MultitrackDocument::SetUniqueClipsInProcess(const ClipList& clips)
{
    mUniqueClipsInProcess = clips;
    for (const ClipPtr& clip : clips) {
        // Clips whose document is not a wave document stay in the list but get no connection.
        // OnWaveDocumentExportFinished takes the connection away again.
        const WaveDocumentPtr wave(dynamic_cast<WaveDocument*>(GetDocumentForClip(clip).get()));
        if (wave)
            mWaveDocumentExportConnections.Connect(wave, wave->GetExportFinishedSignal());
    }
}

namespace {

/// Whether the file lies inside the folder (compared by path components, exactly).
bool IsInside(const zvcore::UTF16String& path, const zvcore::filesupport::Dir& folder)
{
    if (folder.IsEmpty())
        return false;
    // The closing slash keeps sibling folders apart: for "/s/Merged" the prefix is "/s/Merged/",
    // which "/s/Merged2/a.wav" does not start with. The search for "/../" begins at that same
    // slash, so "/s/Merged/../a.wav" is refused as well.
    const zvcore::UTF16String prefix = folder.FullPath() + u"/";
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
           path.find(u"/../", prefix.size() - 1) == zvcore::UTF16String::npos;
}

/// Removes the folder when it holds nothing; a folder error is of no consequence here.
void DeleteIfEmpty(const zvcore::filesupport::Dir& folder)
{
    try {
        if (folder.IsEmpty() || !folder.Exists())
            return;
        if (folder.BeginSubdirs(true, nullptr, nullptr) != zvcore::filesupport::Dir::EndSubdirs())
            return;
        if (folder.BeginFiles(true, nullptr, true, nullptr) != zvcore::filesupport::Dir::EndFiles())
            return;
        folder.Delete();
    } catch (const zvcore::filesupport::dir_exception&) {
    }
}

} // namespace

void MultitrackDocument::OnWaveDocumentExportFinished(WaveDocumentPtr document, bool success)
{
    if (!document)
        return;
    // Held: the connection map holds the document, and the entry goes first.
    const WaveDocumentPtr held = document;
    // Done before the result is looked at, so a successful export ends the connection too.
    mWaveDocumentExportConnections.Disconnect(held);
    if (success)
        return;
    const ClipList clips = GetClipsForDocument(held);
    // The clean-up below needs exactly one clip on the document, and one that plays an audio
    // source sequence. With two clips, or none, the document stays open and its file stays on
    // disk.
    if (clips.size() != 1 || !dynamic_cast<hbe::AudioSourceSequenceClip*>(clips.front().get()))
        return;
    clips.front()->SetOffline(true, true);
    const boost::intrusive_ptr<Asset> asset = held->GetAsset();
    const boost::intrusive_ptr<AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
    // The path is copied out now because it is needed after the document has been closed and
    // dropped from the session.
    const zvcore::UTF16String path = specifier ? specifier->GetPath() : zvcore::UTF16String();
    OnClipBusyStateChanged(held, false);
    held->Close();
    RemoveReferencedDocument(held);
    // Only what the session or this run made is deleted: the path is the document's, not ours.
    if (!path.empty()) {
        const bool ours = IsInside(path, mConformedFilesDir) || IsInside(path, mRenderedFilesDir) ||
                          IsInside(path, mBouncedFilesDir) || IsInside(path, mMergedFilesDir) ||
                          IsInside(path, zvcore::filesupport::Dir::TempDir());
        const zvcore::filesupport::File file(path);
        if (!ours) {
            static const zvcore::debug::TraceChannel trace("HvLog.Multitrack", 1);
            trace("A failed export left " + zvcore::UTF16to8(path) + " alone: it is not a file of the session");
        }
        else if (file.Exists())
            hbe::fileutils::DeleteAFile(file);
    }
    DeleteIfEmpty(mBouncedFilesDir);
    DeleteIfEmpty(mMergedFilesDir);
}

} // namespace app
