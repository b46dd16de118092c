/*
 * Keeps the list of documents this object refers to, in the order they were added and without
 * duplicates. The entries are counted pointers, so a listed document stays alive at least until it
 * is removed or the list is cleared. The methods that take a whole list go through the
 * single-document ones, so the same rules hold for both.
 */
#include "Document/DocumentReferrer.h"

#include <algorithm>
#include <utility>

#include "Document/Document.h"

namespace app {

DocumentReferrer::DocumentReferrer() = default;
DocumentReferrer::~DocumentReferrer() = default;

void DocumentReferrer::AddReferencedDocument(boost::intrusive_ptr<Document> document)
{
    // A document already listed is not added again, so a single removal is enough to drop it.
    if (!ReferencesDocument(document))
        referencedDocuments_.push_back(std::move(document));
}

void DocumentReferrer::RemoveReferencedDocument(boost::intrusive_ptr<Document> document)
{
    // Removing a document that is not listed changes nothing.
    auto found = std::find(referencedDocuments_.begin(), referencedDocuments_.end(), document);
    if (found != referencedDocuments_.end())
        referencedDocuments_.erase(found);
}

bool DocumentReferrer::ReferencesConformingDocument(boost::intrusive_ptr<Document>) { return false; }

void DocumentReferrer::AddReferencedDocuments(const DocumentList& documents)
{
    for (const boost::intrusive_ptr<Document>& document : documents)
        AddReferencedDocument(document);
}

void DocumentReferrer::RemoveReferencedDocuments(const DocumentList& documents)
{
    for (const boost::intrusive_ptr<Document>& document : documents)
        RemoveReferencedDocument(document);
}

void DocumentReferrer::RemoveAllReferencedDocuments() { referencedDocuments_.clear(); }

const DocumentReferrer::DocumentList& DocumentReferrer::GetReferencedDocuments() const { return referencedDocuments_; }

bool DocumentReferrer::ReferencesDocument(boost::intrusive_ptr<Document> document) const
{
    return std::find(referencedDocuments_.begin(), referencedDocuments_.end(), document) != referencedDocuments_.end();
}

bool DocumentReferrer::ReferencesOtherDocuments() const { return !referencedDocuments_.empty(); }

} // namespace app
