/*
 * Remembers which open documents are the user's own, as opposed to media that a session or layout
 * refers to, and finds the newest of a given kind. A caller takes OpenDocumentIDs before an action
 * and hands it to NoteNewDocuments afterwards, which notes the newcomers that nothing refers to.
 * The lookups search that shared list from its end.
 */
#include "UserDocuments.h"

#include <algorithm>

#include "CD/CDDocument.h"
#include "Document/DocumentManager.h"
#include "Document/DocumentReferrer.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Wave/WaveDocument.h"
#include "zvcore/utility/Guid.h"

namespace hvhost {

namespace {

using DocumentPtr = boost::intrusive_ptr<app::Document>;

/// The user's documents by their identifiers, the newest last: a closed document is let go, and
/// found no more.
std::vector<zvcore::utility::Guid>& Noted()
{
    static std::vector<zvcore::utility::Guid> documents;
    return documents;
}

/// Whether an open session or layout refers to `document`.
bool IsMedia(const DocumentPtr& document)
{
    app::DocumentManager& manager = app::DocumentManager::Get();
    for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it) {
        const auto* referrer = dynamic_cast<const app::DocumentReferrer*>(it->get());
        // A document's reference to itself does not count. Documents that are not referrers are
        // passed over by the failed cast.
        if (referrer && *it != document && referrer->ReferencesDocument(document))
            return true;
    }
    return false;
}

template <typename Kind>
boost::intrusive_ptr<Kind> Newest()
{
    app::DocumentManager& manager = app::DocumentManager::Get();
    const std::vector<zvcore::utility::Guid>& noted = Noted();
    // Entries of another kind, and those whose document has closed, are skipped. With waves A and
    // B noted in that order, a wave lookup gives B, and A once B is closed.
    for (auto it = noted.rbegin(); it != noted.rend(); ++it)
        if (auto* document = dynamic_cast<Kind*>(manager.FindDocumentFromUniqueID(*it).get()))
            return document;
    return nullptr;
}

} // namespace

void NoteUserDocument(const DocumentPtr& document)
{
    if (!document)
        return;
    std::vector<zvcore::utility::Guid>& noted = Noted();
    app::DocumentManager& manager = app::DocumentManager::Get();
    const zvcore::utility::Guid& id = document->GetUniqueDocID();
    // Removing the identifier first keeps each one in the list once and moves a document noted
    // again to the newest place. Closed ones are dropped too: with A, B and C noted and C closed,
    // noting A leaves B, A.
    noted.erase(std::remove_if(noted.begin(), noted.end(),
                               [&](const zvcore::utility::Guid& d) { return d == id || !manager.FindDocumentFromUniqueID(d); }),
                noted.end());
    noted.push_back(id);
}

std::vector<zvcore::utility::Guid> OpenDocumentIDs()
{
    std::vector<zvcore::utility::Guid> ids;
    app::DocumentManager& manager = app::DocumentManager::Get();
    for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it)
        ids.push_back((*it)->GetUniqueDocID());
    return ids;
}

void NoteNewDocuments(const std::vector<zvcore::utility::Guid>& before)
{
    app::DocumentManager& manager = app::DocumentManager::Get();
    // The loop works on its own copy of the list, whose counted pointers keep the documents alive
    // while they are checked.
    const std::vector<DocumentPtr> open(manager.DocumentBegin(), manager.DocumentEnd());
    for (const DocumentPtr& document : open)
        if (std::find(before.begin(), before.end(), document->GetUniqueDocID()) == before.end() && !IsMedia(document))
            NoteUserDocument(document);
}

boost::intrusive_ptr<app::WaveDocument> UserWaveDocument() { return Newest<app::WaveDocument>(); }

boost::intrusive_ptr<app::MultitrackDocument> UserSession() { return Newest<app::MultitrackDocument>(); }

boost::intrusive_ptr<app::CDDocument> UserLayout() { return Newest<app::CDDocument>(); }

void Activate(const DocumentPtr& document)
{
    app::DocumentManager& manager = app::DocumentManager::Get();
    // Null is ignored, and a document that is already active is not set again.
    if (document && manager.GetActiveDocument() != document)
        manager.SetActiveDocument(document);
}

} // namespace hvhost
