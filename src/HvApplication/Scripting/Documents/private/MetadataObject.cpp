/*
 * Exposes a document's XMP packet to scripts as one readable and writable property, backed by a
 * property list snapshot. Initialize has to run first, because it stores the document id and fills
 * the snapshot. A read refreshes the snapshot on the UI thread and takes the packet from it. A
 * write stores the packet in the snapshot, then passes a smaller list to the model on the UI
 * thread.
 */
#include "Scripting/Documents/MetadataObject.h"

#include <cstdint>
#include <vector>

#include "Asset/Asset.h"
#include "Constants/PropertyListKeys.h"
#include "Document/Document.h"
#include "Metadata/Metadata.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Application/UIThreadCalls.h"
#include "Scripting/Documents/DocumentProxy.h"
#include "Scripting/Documents/private/DocumentMetadata.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::MetadataObject);

namespace hsc::dom {

MetadataObject::MetadataObject() : zvscripting::ScriptObject(GetClassname()) {}

MetadataObject::~MetadataObject() = default;

const char* MetadataObject::GetClassname() { return "Metadata"; }

const char* MetadataObject::GetDescription() { return "The Metadata class provides access to document metadata"; }

void MetadataObject::DefineObject()
{
    using namespace zvscripting;
    definition::Items<MetadataObject> items;
    items.Property("xmp", &MetadataObject::GetXMP, &MetadataObject::SetXMP, kAccess_ScriptingThread,
                   "XMP metatdata string of the according document");
}

void MetadataObject::Initialize(const zvcore::utility::Guid& documentID)
{
    documentID_ = documentID;
    // Reads at once, so an id that finds no document raises here and not at the first property
    // access.
    ReadMetadata();
}

// The same document is not enough: the snapshots must match too. An object that read before a
// metadata change and one that read after it compare unequal.
bool MetadataObject::IsEqual(const zvscripting::ScriptObjectPtr& other) const
{
    const auto* metadata = dynamic_cast<const MetadataObject*>(other.get());
    return metadata && metadata->documentID_ == documentID_ && metadata->snapshot_ == snapshot_;
}

void MetadataObject::ReadMetadata()
{
    // Raised here, on the calling thread, before anything changes.
    const boost::intrusive_ptr<app::Document> document = DocumentProxy::GetDocumentSharedPtr(documentID_);
    CallVoidFunctionOnUIThread(
        [this, &document] {
            // Without metadata nothing is serialized and snapshot_ keeps what it held.
            if (const boost::intrusive_ptr<app::Metadata> metadata = MetadataOf(*document))
                metadata->SerializeOut(snapshot_, document->GetAudioSampleRate());
        },
        kUIThreadTimeout);
}

zvcore::UTF16String MetadataObject::GetXMP()
{
    // Refreshed on each read, so changes made outside this object are picked up.
    ReadMetadata();
    std::string packet;
    if (snapshot_.GetValue(app::kMetadataKey_Xmp, packet))
        return zvcore::UTF8to16(packet);
    // A snapshot without a packet gives an empty string, not an error.
    return {};
}

bool MetadataObject::SetXMP(const zvcore::UTF16String& text)
{
    // Raises for a missing document before snapshot_ is touched.
    const boost::intrusive_ptr<app::Document> document = DocumentProxy::GetDocumentSharedPtr(documentID_);
    // The packet is kept as UTF-8, while scripts use UTF-16; GetXMP converts the other way.
    const std::string packet = zvcore::UTF16to8(text);
    snapshot_.SetValue(app::kMetadataKey_Xmp, packet);
    // Only the packet: the model appends a list's playlist to its own, so handing back the whole
    // snapshot would repeat the playlist on every write.
    zvcore::proplist::PropList written;
    written.SetValue(app::kMetadataKey_Xmp, packet);
    // An empty playlist gives the model no entries to append.
    written.SetValue(app::kMetadataKey_PlayList, std::vector<uint32_t>());
    return CallBoolFunctionOnUIThread(
        [&document, &written] {
            const boost::intrusive_ptr<app::Metadata> metadata = MetadataOf(*document);
            // With no metadata there is nothing to write into; the call reports true and the
            // document is not marked as changed.
            if (!metadata)
                return true;
            if (!metadata->SerializeIn(written))
                return false;
            // Reached only once the model has accepted the packet, so a refused write does not
            // mark the document. No undo action is posted here, hence the explicit mark.
            document->SetDocumentExplicitlyDirty();
            return true;
        },
        kUIThreadTimeout);
}

} // namespace hsc::dom
