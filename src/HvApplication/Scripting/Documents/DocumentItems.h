/*
 * Binds script names such as "path" and "setSelection" to DocumentProxy members on behalf of a
 * document class. The caller's kind bits are first turned into a few ready-made words, one for
 * each set of kinds, and each declaration then picks one of them. A set lists the kinds that hide
 * an item, not those that show it. Hiding never drops a declaration: the item is still made, with
 * kItem_Excluded in its word. Some members are bound under two names with different words, so one
 * name can be hidden while the other stays visible.
 */
#pragma once
// The nineteen items every document class declares, served by DocumentProxy's members. Each
// document class calls DefineDocumentItems first in its DefineObject, with its own kind bit:
//     DefineDocumentItems<WaveDocumentProxy>(kDocumentScriptKind_Wave);
// Every class gets the same items, members, texts and parameters in the same order, all with the
// main-thread access word; only the exclusion word depends on the kind. It also makes the class's
// instances event targets. Outside the class's DefineObject it declares nothing.

#include "Scripting/Documents/DocumentProxy.h"
#include "Scripting/Documents/MetadataObject.h"
#include "zvcore/UTF16String.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"

namespace hsc::dom {

// T only decides which class receives the items. The member pointers are DocumentProxy's for every
// T, so changing the signature or behaviour of one of those members affects each document class
// that calls this.
template <class T>
void DefineDocumentItems(unsigned int kindMask)
{
    using namespace zvscripting;
    using definition::Items;
    using P = DocumentProxy;
    using Text = zvcore::UTF16String;

    Items<T> items;
    // The event dispatcher aims saved and time-selection events at the document's own script
    // object, which is why instances have to be able to receive events.
    items.AddObjectFlag(kObjectFlag_EventTarget);

    // The exclusion word of an item: set when the class's kind is among `kinds`.
    const auto words = [kindMask](unsigned int kinds) {
        // For a wave document, the set Document and Video shares no bit with the mask, so the word
        // is the access flag alone and the item shows. For a video document the same set matches
        // and adds kItem_Excluded.
        return kAccess_MainThreadChange | ((kindMask & kinds) != 0 ? kItem_Excluded : 0u);
    };
    const unsigned int documentMultitrackVideo =
        words(kDocumentScriptKind_Document | kDocumentScriptKind_Multitrack | kDocumentScriptKind_Video);
    const unsigned int documentVideo = words(kDocumentScriptKind_Document | kDocumentScriptKind_Video);
    const unsigned int video = words(kDocumentScriptKind_Video);
    // Covers the four kinds named here, so it differs from `always` only for a mask that holds
    // none of their bits.
    const unsigned int anyKind = words(kDocumentScriptKind_Document | kDocumentScriptKind_Wave |
                                       kDocumentScriptKind_Multitrack | kDocumentScriptKind_Video);
    // These two ignore the mask: `always` hides an item for every kind, `never` hides it for none.
    const unsigned int always = kAccess_MainThreadChange | kItem_Excluded;
    const unsigned int never = kAccess_MainThreadChange;

    items.Property("exists", &P::Exists, documentMultitrackVideo, "true if the document exists.");
    items.Property("isBusy", &P::IsBusy, documentMultitrackVideo,
                   "true if the document is busy (e.g. in the process of being saved).");
    items.Property("busyProgress", &P::GetBusyProgress, documentMultitrackVideo,
                   "Returns that amount of progress from 0 to 100 for the document's current operation.");
    items.Property("sampleRate", &P::GetAudioSampleRate, documentVideo,
                   "The audio sample rate (Hz) of the current document.");
    // This item and "id" are the only two that no kind hides. They match the two values a
    // DocumentEvent carries, so a script can relate an event to its document.
    items.Property("path", &P::GetPath, never,
                   "Returns a platform-specific path to the document on disk, or empty if it doesn't currently "
                   "have a path.");
    items.Property("id", &P::GetDocumentID, never, "Unique identifier of this document.");
    items.Property("displayName", &P::GetDisplayName, video,
                   "Display name of the document as shown in the UI. It doesn't necessarily refers to the file "
                   "name without filename extension.");
    items.Property("duration", &P::GetDuration, documentVideo, "Duration in samples");
    items.Property("selection", &P::GetTimeSelection, anyKind, "SHORT DESCRIPTION HERE");
    // Same member as "closeDocument" below. This name is hidden for every kind, while the longer
    // one stays visible for wave and multitrack documents, so a change to Close reaches both.
    items.Method("close", &P::Close, always,
                 "Close the document, returns false if the document can't be closed currently.");
    items.Method("closeDocument", &P::Close, documentVideo,
                 "Close the document. Returns false if the document can't be closed right now (e.g. due to "
                 "ongoing document operations)");
    items.Method("activate", &P::Activate, documentVideo, "Makes the current document the active (front-most) document.");
    items.Property("metadata", PropertyType<ScriptObjectPtr>(MetadataObject::GetClassname()), &P::GetMetadata,
                   documentVideo,
                   "Returns the document's current metadata as a vanilla Object. Each property is readonly and "
                   "represents an metadata entry.");
    items.Property("markers", &P::GetMarkers, documentVideo,
                   "Returns an array of marker objects. Each marker object consists of the properties 'start', "
                   "'length', 'name', 'description' and 'type'.");
    // Numbers, not ints: a marker may lie past 2^31 samples.
    items.Method("addMarker", &P::AddMarker, documentVideo,
                 "Add a new marker to the document. Possible marker types are 'cue', 'track', 'cart', 'subclip'",
                 ParameterType<double>(0.0, "start"), ParameterType<double>(0.0, "duration"),
                 ParameterType<Text>(u"Marker", "name"), ParameterType<Text>(u"cue", "type"),
                 ParameterType<Text>(Text(), "description"));
    // Shares its getter and setter with "playheadPosition", so writing either moves the same
    // position. Only the exclusion word and the help text set them apart. The index is a double,
    // as with the markers, so that it can pass the range of a 32-bit int.
    items.Property("ctiPosition", PropertyType<double>(), ParameterType<double>(0.0, "sampleIndex"),
                   &P::GetCTIPosition, &P::MoveCTITo, always, "The current CTI position of the Document", nullptr);
    items.Property("playheadPosition", PropertyType<double>(), ParameterType<double>(0.0, "sampleIndex"),
                   &P::GetCTIPosition, &P::MoveCTITo, documentVideo, "The current playhead position in samples",
                   nullptr);
    // Uses the same word as the "selection" property, so reading and setting the selection are
    // hidden or shown together. Called without arguments, it takes start 0 and length 0.
    items.Method("setSelection", &P::SetTimeSelection, anyKind, "SHORT DESCRIPTION HERE",
                 ParameterType<double>(0.0, "start"), ParameterType<double>(0.0, "length"))
        .Remarks(nullptr);
    items.Property("undoStack", &P::GetMultiUndoer, always,
                   "The MultiUndoer of this document, only valid throughout the lifetime of this document.", nullptr);
}

} // namespace hsc::dom
