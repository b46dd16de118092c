// The documents a session refers to: a busy source makes its clips busy, a dirty one makes the
// session dirty, and a closed one leaves its clips offline, remembering its file.

#include "Multitrack/MultitrackDocument.h"

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "hbe/AsyncOperation.h"
#include "Multitrack/MultitrackDocumentSignals.h"
#include "hbe/Clip.h"

namespace app {

void MultitrackDocument::RemoveReferencedDocument(boost::intrusive_ptr<Document> document)
{
    if (!document)
        return;
    const ClipList clips = GetClipsForDocument(document);
    for (const ClipPtr& clip : clips)
        mClipDocuments.erase(clip);
    const boost::intrusive_ptr<Asset> asset = document->GetAsset();
    const boost::intrusive_ptr<AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
    for (const ClipPtr& clip : clips) {
        if (specifier)
            mOfflineClipSpecifiers[clip] = specifier;
        clip->SetOffline(true, true);
    }
    DocumentReferrer::RemoveReferencedDocument(document);
}

void MultitrackDocument::OnClipBusyStateChanged(DocumentPtr document, bool busy)
{
    if (!document)
        return;
    // The document working for somebody else leaves its clips free.
    if (document->GetBusyType() == kBusyType_External)
        busy = false;
    for (const ClipPtr& clip : GetClipsForDocument(document)) {
        const bool clipBusy = busy || clip->GetActiveProcessingJob();
        if (clipBusy != clip->IsBusy())
            clip->SetBusy(clipBusy);
        (*mClipBusyStateChangedSignal)(clip);
    }
}

void MultitrackDocument::OnClipDirtyStateChanged(bool, bool, DocumentPtr document)
{
    if (document && !GetClipsForDocument(document).empty())
        SetDocumentExplicitlyDirty();
}

} // namespace app
