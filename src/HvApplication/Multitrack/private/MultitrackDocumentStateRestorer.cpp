/*
 * Saves and restores the state of a multitrack document for the undo history by leaving the work
 * to DocumentStateRestorer, and holds its own counted reference to the document.
 */
#include "Multitrack/MultitrackDocumentStateRestorer.h"

#include <utility>

#include "Multitrack/MultitrackDocument.h"

namespace app {

MultitrackDocumentStateRestorer::MultitrackDocumentStateRestorer(boost::intrusive_ptr<MultitrackDocument> document)
    : DocumentStateRestorer(document), document_(std::move(document))
{
}

MultitrackDocumentStateRestorer::~MultitrackDocumentStateRestorer() = default;

void MultitrackDocumentStateRestorer::RestoreState() { DocumentStateRestorer::RestoreState(); }

bool MultitrackDocumentStateRestorer::MergeIn(boost::intrusive_ptr<zvundo::StateRestorer> other)
{
    if (!DocumentStateRestorer::MergeIn(other))
        return false;
    // A null or differently typed restorer fails this cast and gives false.
    return dynamic_cast<const MultitrackDocumentStateRestorer*>(other.get()) != nullptr;
}

} // namespace app
