#pragma once
// The script class "Metadata": the XMP packet of one open document as one text property, `xmp`,
// read and replaced by scripts. It keeps the document's identifier and a snapshot of the
// document's metadata in its property-list form (app::Metadata::SerializeOut): every read
// refreshes the snapshot, and a write hands the model a list of the new packet. Made and
// initialised by DocumentProxy::Connect; scripts reach it through the document's `metadata`.
//
// The item runs on the scripting thread; the metadata is read and written on the main thread
// through a runner.

#include "zvcore/UTF16String.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/utility/Guid.h"
#include "zvscripting/ScriptObject.h"

namespace hsc::dom {

class MetadataObject : public zvscripting::ScriptObject {
public:
    MetadataObject();
    MetadataObject(const MetadataObject& other) = default;
    ~MetadataObject() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// Keeps the identifier and takes the first snapshot; zvscripting::ScriptException of type 2
    /// when no open document has the identifier.
    void Initialize(const zvcore::utility::Guid& documentID);

    /// The same class, the same document and equal snapshots (as they stand, not read again).
    bool IsEqual(const zvscripting::ScriptObjectPtr& other) const override;

protected:
    /// The document's packet as its metadata renders it now (markers written in); empty without
    /// XMP. Type 2 when the document is gone.
    zvcore::UTF16String GetXMP();
    /// Replaces the document's packet and marks the document dirty (no undo entry). False, the
    /// document unchanged and not marked, when the model refuses the packet. True and nothing
    /// written for a document without metadata. Type 2 when the document is gone.
    bool SetXMP(const zvcore::UTF16String& text);

    /// Refreshes the snapshot from the document's metadata (kept as it is without metadata).
    void ReadMetadata();

private:
    zvcore::utility::Guid documentID_;
    zvcore::proplist::PropList snapshot_;
};

} // namespace hsc::dom
