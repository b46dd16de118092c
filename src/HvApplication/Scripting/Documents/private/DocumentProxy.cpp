/*
 * Gives scripts a handle on an open document. The proxy keeps the document's unique id instead of
 * a reference, so calls look the document up again in DocumentManager and notice when it has been
 * closed. Connect has to come first: it stores the id and creates the metadata and undo objects,
 * which get the same id and do their own lookups. Calls that cannot answer without a document go
 * through RequireDocument, which raises; a few use GetDocumentSharedPtr directly and return a
 * fallback when the proxy is not connected.
 */
#include "Scripting/Documents/DocumentProxy.h"

#include <algorithm>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "Scripting/Application/ModelResolution.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Application/ScriptNumbers.h"
#include "Scripting/Documents/DocumentItems.h"
#include "Scripting/Documents/MetadataObject.h"
#include "Scripting/Documents/MultiUndoerObject.h"
#include "hbe/scripting/ScriptUtility.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::DocumentProxy);

namespace hsc::dom {

namespace {

// What a document reports when no document answers.
constexpr int kSampleRateWithoutDocument = 44100;

} // namespace

DocumentProxy::DocumentProxy() : DocumentProxy(GetClassname()) {}

// Takes the class name as a parameter so that a derived document type can pass its own to
// HvScriptObject.
DocumentProxy::DocumentProxy(const char* className) : HvScriptObject(className) {}

DocumentProxy::~DocumentProxy()
{
    undoStack_.reset();
    metadata_.reset();
}

const char* DocumentProxy::GetClassname() { return "Document"; }

const char* DocumentProxy::GetDescription()
{
    return "This is the base class for all document types. There are also specialized types for certain document "
           "types like e.g. WaveDocument";
}

void DocumentProxy::DefineObject() { DefineDocumentItems<DocumentProxy>(kDocumentScriptKind_Document); }

// An unconnected proxy yields null even when `raise` is set; `raise` only matters for a connected
// proxy whose id no longer finds a document. Callers that pass true must therefore still handle
// null.
boost::intrusive_ptr<app::Document> DocumentProxy::GetDocumentSharedPtr(bool raise) const
{
    if (!connected_)
        return nullptr;
    boost::intrusive_ptr<app::Document> document = app::DocumentManager::Get().FindDocumentFromUniqueID(documentID_);
    if (!document && raise)
        ThrowInvalidObject(true);
    return document;
}

// Lookup for objects that hold only an id, such as the metadata and undo objects. It throws
// instead of returning null, so the result can be dereferenced without a check.
boost::intrusive_ptr<app::Document> DocumentProxy::GetDocumentSharedPtr(const zvcore::utility::Guid& id)
{
    boost::intrusive_ptr<app::Document> document = app::DocumentManager::Get().FindDocumentFromUniqueID(id);
    if (!document)
        throw zvscripting::ScriptException(zvscripting::kScriptException_InvalidParameter);
    return document;
}

boost::intrusive_ptr<app::Document> DocumentProxy::RequireDocument() const
{
    // The lookup raises by itself when a connected document is gone; the check after it covers the
    // unconnected proxy, for which the lookup quietly returns null.
    boost::intrusive_ptr<app::Document> document = GetDocumentSharedPtr(true);
    if (!document)
        ThrowInvalidObject(true);
    return document;
}

bool DocumentProxy::Connect(boost::intrusive_ptr<app::Document> document)
{
    if (!document)
        return false;
    // The id must be stored before the two child objects are made, since both are initialized from
    // it.
    documentID_ = document->GetUniqueDocID();
    connected_ = true;
    // Only the id is needed from here on, so this reference is given up before the child objects
    // do their own lookups.
    document.reset();

    // A class the factory cannot make leaves its object empty; a previous metadata object goes.
    boost::intrusive_ptr<MetadataObject> metadata = zvscripting::factory::CreateObject<MetadataObject>();
    if (metadata)
        metadata->Initialize(documentID_);
    metadata_ = metadata;
    if (boost::intrusive_ptr<MultiUndoerObject> undoStack = zvscripting::factory::CreateObject<MultiUndoerObject>()) {
        undoStack->Initialize(documentID_);
        undoStack_ = undoStack;
    }
    return true;
}

bool DocumentProxy::Disconnect()
{
    // The id is kept; Exists and IsEqual go on using it, while the lookups behind the other
    // document calls now return null.
    connected_ = false;
    undoStack_.reset();
    return true;
}

bool DocumentProxy::IsEqual(const zvscripting::ScriptObjectPtr& other) const
{
    // The cast gives null for an empty pointer or another class, so both compare unequal. Two
    // separate proxies for one document are equal because only the ids count.
    const auto* proxy = dynamic_cast<const DocumentProxy*>(other.get());
    return proxy && proxy->documentID_ == documentID_;
}

// Searches by the stored id without consulting connected_, and answers false instead of raising
// when the document is gone.
bool DocumentProxy::Exists() { return app::DocumentManager::Get().FindDocumentFromUniqueID(documentID_) != nullptr; }

bool DocumentProxy::IsBusy() { return RequireDocument()->IsBusy(); }

// Capped at 100, so a document reporting 130 is shown to scripts as 100.
unsigned int DocumentProxy::GetBusyProgress() { return std::min(RequireDocument()->GetBusyProgress(), 100u); }

int DocumentProxy::GetAudioSampleRate()
{
    const boost::intrusive_ptr<app::Document> document = GetDocumentSharedPtr(true);
    // Null means an unconnected proxy here, which gets the fallback rate; a connected proxy whose
    // document is gone has already raised.
    return document ? document->GetAudioSampleRate() : kSampleRateWithoutDocument;
}

zvcore::UTF16String DocumentProxy::GetPath() { return utility::GetDocumentPath(RequireDocument()); }

zvcore::UTF16String DocumentProxy::GetDocumentID()
{
    const boost::intrusive_ptr<app::Document> document = GetDocumentSharedPtr(true);
    return document ? document->GetUniqueDocID().AsString() : zvcore::UTF16String();
}

zvcore::UTF16String DocumentProxy::GetDisplayName()
{
    const boost::intrusive_ptr<app::Asset> asset = RequireDocument()->GetAsset();
    return asset ? asset->GetDisplayName(false) : zvcore::UTF16String();
}

double DocumentProxy::GetDuration() { return utility::ConvertInt64ToDouble(RequireDocument()->GetDuration()); }

std::vector<double> DocumentProxy::GetTimeSelection()
{
    const boost::intrusive_ptr<app::Document> document = RequireDocument();
    // The second value is a length, not an end position: a selection from 1000 to 1500 is returned
    // as {1000, 500}.
    return {utility::ConvertInt64ToDouble(document->GetSelectionLeft()),
            utility::ConvertInt64ToDouble(document->GetSelectionLength())};
}

bool DocumentProxy::Close()
{
    // An unconnected proxy has nothing to close and reports success, whereas a connected one whose
    // document is gone raises.
    const boost::intrusive_ptr<app::Document> document = GetDocumentSharedPtr(true);
    if (!document)
        return true;
    // Unsaved changes stay: a script cannot ask the user, and closing would lose them.
    if (!document->CanClose() || document->IsDirty(app::Document::kDirtyState_Any))
        return false;
    document->Close();
    return true;
}

bool DocumentProxy::Activate()
{
    app::DocumentManager::Get().SetActiveDocument(RequireDocument());
    return true;
}

// Hands out the object made by Connect, so it is null before the first connection.
zvscripting::ScriptObjectPtr DocumentProxy::GetMetadata() { return metadata_; }

zvscripting::ScriptObjectPtr DocumentProxy::GetMultiUndoer() const { return undoStack_; }

double DocumentProxy::GetCTIPosition() { return utility::ConvertInt64ToDouble(RequireDocument()->GetPlayPosition()); }

bool DocumentProxy::MoveCTITo(double sampleIndex)
{
    // The position is not checked against the duration here; the returned true only says that a
    // document was found and asked to move.
    RequireDocument()->MoveCTITo(utility::SampleCountFromScript(sampleIndex), true, false);
    return true;
}

bool DocumentProxy::SetTimeSelection(double start, double length)
{
    RequireDocument()->SetTimeSelection(utility::SampleCountFromScript(start), utility::SampleCountFromScript(length),
                                        app::kCTISync_IfInSync, true);
    return true;
}

} // namespace hsc::dom
