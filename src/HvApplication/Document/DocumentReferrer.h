#pragma once
// What a document that uses other documents (a multitrack session, a container such as a CD
// layout) mixes in to keep the list of the documents it refers to: in order, without repeats.

#include <vector>

#include <boost/intrusive_ptr.hpp>

namespace app {

class Document;

class DocumentReferrer {
public:
    using DocumentList = std::vector<boost::intrusive_ptr<Document>>;

    DocumentReferrer();
    virtual ~DocumentReferrer();

    /// Appends the document unless it is referred to already (the same object).
    virtual void AddReferencedDocument(boost::intrusive_ptr<Document> document);
    /// Removes it, keeping the others in order; nothing for a document not referred to.
    virtual void RemoveReferencedDocument(boost::intrusive_ptr<Document> document);
    /// Whether the document is one this referrer conforms; false here.
    virtual bool ReferencesConformingDocument(boost::intrusive_ptr<Document> document);

    /// AddReferencedDocument / RemoveReferencedDocument for each, in order.
    void AddReferencedDocuments(const DocumentList& documents);
    void RemoveReferencedDocuments(const DocumentList& documents);
    void RemoveAllReferencedDocuments();
    /// In order. A caller whose loop may add or remove referenced documents iterates a copy.
    const DocumentList& GetReferencedDocuments() const;
    bool ReferencesDocument(boost::intrusive_ptr<Document> document) const;
    bool ReferencesOtherDocuments() const;

private:
    DocumentList referencedDocuments_;
};

} // namespace app
