#pragma once
// The script class "Document": the base of every document object scripts see ("WaveDocument",
// "MultitrackDocument", "VideoDocument" derive from it). It holds no document, only the document's
// unique identifier, and finds the live document in the document manager on every call; once the
// document is closed, every member that needs it raises the invalid-object error. Connecting it to
// a document also makes the document's "Metadata" and "UndoStack" objects.
//
// A derived document class (its DefineObject in a .cpp that includes DocumentItems.h):
//     class WaveDocumentProxy : public DocumentProxy {
//     public:
//         WaveDocumentProxy() : DocumentProxy(GetClassname()) {}
//         static const char* GetClassname() { return "WaveDocument"; }
//         static const char* GetDescription();
//         static void DefineObject()
//         {
//             DefineDocumentItems<WaveDocumentProxy>(kDocumentScriptKind_Wave);  // first
//             zvscripting::definition::Items<WaveDocumentProxy> items;
//             ...                                                                 // its own items
//         }
//         bool Connect(boost::intrusive_ptr<app::Document> document) override;  // this one's first
//         bool Disconnect() override;                                         // this one's last
//     };
// and resolves its document with GetDocumentSharedPtr(true) (the member form raises the
// invalid-object error) or, in its own objects that keep an identifier, the static form.
//
// Threads: the items of DefineDocumentItems run whole on the main thread (their access word);
// Connect and Disconnect are called on the main thread.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/scripting/HvScriptObject.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"
#include "zvscripting/AnonObject.h"
#include "zvscripting/ScriptObject.h"

namespace app {
class Document;
}

namespace hsc::dom {

class MetadataObject;
class MultiUndoerObject;

/// The document kind mask DefineDocumentItems takes: each document class passes its own bit, and
/// the bit decides which common items the class declares with the exclusion word.
enum DocumentScriptKind : unsigned int {
    kDocumentScriptKind_Document = 1,
    kDocumentScriptKind_Wave = 2,
    kDocumentScriptKind_Multitrack = 4,
    kDocumentScriptKind_Video = 8,
};

/// The common items of every document class (DocumentItems.h).
template <class T>
void DefineDocumentItems(unsigned int kindMask);

class DocumentProxy : public HvScriptObject {
public:
    /// The class "Document": not connected, no identifier, no metadata or undo-stack object.
    DocumentProxy();
    /// For a derived class: its script class name.
    explicit DocumentProxy(const char* className);
    ~DocumentProxy() override;

    static const char* GetClassname();
    static const char* GetDescription();
    /// DefineDocumentItems with kDocumentScriptKind_Document.
    static void DefineObject();

    /// The live document: empty when not connected (nothing raised, whatever `raise` says); when
    /// connected and the document is gone, empty, or with `raise` the invalid-object error.
    boost::intrusive_ptr<app::Document> GetDocumentSharedPtr(bool raise) const;
    /// The open document with that identifier; zvscripting::ScriptException of type 2 when none.
    /// For the objects that keep a document's identifier (metadata, undo stack, a track's document).
    static boost::intrusive_ptr<app::Document> GetDocumentSharedPtr(const zvcore::utility::Guid& id);

    /// Keeps the document's identifier, marks the proxy connected and makes its "Metadata" and
    /// "UndoStack" objects (each initialised with the identifier). True; false, changing nothing,
    /// for an empty handle. Derived classes call this first, then connect their own objects.
    /// @pre the document is open (listed by the document manager), on the main thread.
    virtual bool Connect(boost::intrusive_ptr<app::Document> document);
    /// Marks the proxy not connected and drops the undo-stack object; the identifier and the
    /// metadata object stay. True. Derived classes disconnect their own objects, then call this.
    virtual bool Disconnect();

    /// True for a document object of any document class with the same document identifier.
    bool IsEqual(const zvscripting::ScriptObjectPtr& other) const override;

    /// All zero until Connect.
    const zvcore::utility::Guid& GetDocumentUID() const { return documentID_; }
    bool IsConnected() const { return connected_; }

protected:
    // The members behind the common items (DefineDocumentItems). Those that need the document
    // raise the invalid-object error when it is gone or the proxy is not connected.
    /// Whether an open document has the identifier (whether connected or not).
    bool Exists();
    bool IsBusy();
    /// The progress of the document's current operation, 0 to 100.
    unsigned int GetBusyProgress();
    /// 44100 when not connected.
    int GetAudioSampleRate();
    /// The path of the document asset's file; empty without one.
    zvcore::UTF16String GetPath();
    /// Empty when not connected.
    zvcore::UTF16String GetDocumentID();
    zvcore::UTF16String GetDisplayName();
    double GetDuration();
    /// The selection's start and length; without a selection, the play position and 0.
    std::vector<double> GetTimeSelection();
    /// Closes the document unless it refuses (CanClose) or holds unsaved changes; whether it was
    /// closed. True when not connected.
    bool Close();
    /// Makes the document the active one. True.
    bool Activate();
    /// The metadata object made by Connect (kept by Disconnect); null before.
    zvscripting::ScriptObjectPtr GetMetadata();
    /// The undo-stack object; null before Connect and after Disconnect.
    zvscripting::ScriptObjectPtr GetMultiUndoer() const;
    double GetCTIPosition();
    /// Moves the play position (clamped into the document) and removes the time selection. True.
    bool MoveCTITo(double sampleIndex);
    /// Sets the time selection, clamped into the document; the play position follows when it
    /// stood at the old selection's start. True.
    bool SetTimeSelection(double start, double length);
    /// Every marker of the document's metadata, in start order (DocumentProxyMarkers.cpp).
    std::vector<zvscripting::AnonObjectPtr> GetMarkers();
    /// Adds a marker as an edit of the document's metadata (an undoable one unless the
    /// preference says otherwise). False, adding nothing, for a range outside the document or a
    /// document without metadata; a type other than "cue", "track", "cart" and "subclip" (ASCII
    /// case ignored) raises type 8.
    bool AddMarker(double start, double length, const zvcore::UTF16String& name, const zvcore::UTF16String& type,
                   const zvcore::UTF16String& description);

    /// GetDocumentSharedPtr(true), raising the invalid-object error also when not connected.
    boost::intrusive_ptr<app::Document> RequireDocument() const;

    template <class T>
    friend void DefineDocumentItems(unsigned int kindMask);

private:
    zvcore::utility::Guid documentID_;
    bool connected_ = false;
    boost::intrusive_ptr<MetadataObject> metadata_;
    boost::intrusive_ptr<MultiUndoerObject> undoStack_;
};

} // namespace hsc::dom
