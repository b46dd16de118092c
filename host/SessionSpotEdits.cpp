/*
 * Reads the session's channels, markers, spots and properties for printing, and changes some of
 * them. The ways of changing differ: a marker is added by an action posted to the session's
 * undoer, while the play position and the properties are set directly on the session. A property
 * therefore needs its own call to mark the session as changed. Names and values are printed in
 * quotes, through UTF-8 and back to UTF-16 for the output stream.
 */
#include "SessionSpotEdits.h"

#include <algorithm>

#include "Asset/MultitrackAsset.h"
#include "Document/SampleSpot.h"
#include "Metadata/Metadata.h"
#include "Metadata/MetadataEditor.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Undo/MultiUndoer.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "zvundo/Action.h"

namespace hvhost {

namespace {

std::string Quoted(const zvcore::UTF16String& text) { return "\"" + zvcore::UTF16to8(text) + "\""; }

/// The words from `first` on, joined by single spaces.
std::string Rest(const Words& words, size_t first)
{
    // The result is empty when `first` is past the last word, which is how a marker given without
    // a name gets an empty one.
    std::string text;
    for (size_t i = first; i < words.size(); ++i)
        text += (i > first ? " " : "") + words[i];
    return text;
}

// The words are part of the printed output of `spot`, so changing one changes what a reader of
// that output sees. A kind without a case here still prints, as `unknown` beside its number.
const char* KindName(int kind)
{
    switch (kind) {
    case app::kSpot_DocumentStart:
        return "start";
    case app::kSpot_DocumentEnd:
        return "end";
    case app::kSpot_PlayStart:
        return "play-start";
    case app::kSpot_SelectionStart:
        return "selection-start";
    case app::kSpot_SelectionEnd:
        return "selection-end";
    case app::kSpot_Marker:
        return "marker";
    case app::kSpot_ClipStart:
        return "clip-start";
    case app::kSpot_ClipEnd:
        return "clip-end";
    default:
        return "unknown";
    }
}

} // namespace

bool ListChannels(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    std::vector<zvcore::UTF16String> names;
    edit.Session()->GetChannelNames(names);
    for (size_t i = 0; i < names.size(); ++i)
        edit.Out() << u"  channel " << static_cast<unsigned long long>(i + 1) << u" "
                   << zvcore::UTF8to16(Quoted(names[i])) << zvcore::endl;
    return true;
}

bool ListMarkers(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    // A session without a container fails, while one whose container is empty succeeds and prints
    // nothing.
    const boost::intrusive_ptr<hbe::MarkerContainer> markers = edit.Session()->GetMarkerContainer();
    if (!markers)
        return edit.Fail("the session has no markers");
    for (const boost::intrusive_ptr<hbe::Marker>& marker : markers->GetAllMarkers())
        edit.Out() << u"  marker " << static_cast<long long>(marker->GetStart()) << u" length "
                   << static_cast<long long>(marker->GetLength()) << u" type "
                   << static_cast<int>(marker->GetMarkerType()) << u" " << zvcore::UTF8to16(Quoted(marker->GetName()))
                   << zvcore::endl;
    return true;
}

bool AddMarker(SessionEdit& edit, const Words& words)
{
    int64_t start = 0, length = 0;
    if (words.size() < 2 || !edit.Time(words[1], start) || start < 0)
        return edit.Usage();
    size_t name = 2;
    // The third word is tried as a time first, and only when that fails does it belong to the
    // name. `add-marker 0 50 Intro` takes 50 as the length and starts the name at word 3;
    // `add-marker 0 Intro` starts it at word 2. A negative length is refused rather than read as a
    // name.
    if (words.size() > 2 && edit.Time(words[2], length)) {
        if (length < 0)
            return edit.Usage();
        name = 3;
    }
    // Each step depends on the one before, and a null at one point carries through to the editor.
    // The single test below thus covers the asset, its metadata and the editor, together with the
    // undoer.
    const boost::intrusive_ptr<app::MultitrackAsset> asset = edit.Session()->GetMultitrackAsset();
    const boost::intrusive_ptr<app::Metadata> metadata = asset ? asset->GetMetadata() : nullptr;
    const auto editor = metadata ? metadata->GetEditor() : nullptr;
    const boost::intrusive_ptr<app::MultiUndoer> undoer = edit.Session()->GetUndoer();
    if (!editor || !undoer)
        return edit.Fail("the session's markers cannot be edited");
    const boost::intrusive_ptr<hbe::Marker> marker(new hbe::Marker(
        hbe::kMarkerType_Cue, zvcore::UTF8to16(Rest(words, name)), start, length));
    // The action only describes the change; the marker joins the session when the undoer takes the
    // action below. The sample rate goes along because start and length are counts of samples.
    const auto action = editor->CreateMarkerAddAction(marker, edit.Session()->GetAudioSampleRate());
    if (!action)
        return edit.Fail("the marker cannot be added");
    return edit.Posted("add-marker", [&] { undoer->PostAction(action); });
}

bool GoToSpot(SessionEdit& edit, const Words& words)
{
    if (words.size() != 2 || (words[1] != "next" && words[1] != "prev"))
        return edit.Usage();
    // The spot is fetched once and kept, so the line printed and the move that follows speak of
    // the same place.
    const app::SampleSpot spot = words[1] == "next" ? edit.Session()->GetNextSpot() : edit.Session()->GetPrevSpot();
    edit.Out() << u"  spot " << static_cast<long long>(spot.position) << u" kind " << spot.kind << u" "
               << zvcore::UTF8to16(KindName(spot.kind));
    if (spot.marker)
        edit.Out() << u" " << zvcore::UTF8to16(Quoted(spot.marker->GetName()));
    edit.Out() << zvcore::endl;
    // A spot before the start of the session moves the play position to 0, while the line above
    // shows the spot's own position.
    edit.Session()->MoveCTITo(std::max<int64_t>(spot.position, 0), false, true);
    return true;
}

bool SessionProperty(SessionEdit& edit, const Words& words)
{
    if (words.size() < 2)
        return edit.Usage();
    std::string value;
    if (words.size() > 2) {
        const std::string given = Rest(words, 2);
        // The old value must be read before SetProperty replaces it. A key that was missing counts
        // as a change, even when the new value is empty; giving a key the value it already has
        // does not mark the session dirty.
        const bool changes = !edit.Session()->GetProperty(words[1], value) || value != given;
        edit.Session()->SetProperty(words[1], given);
        // A changed property is a change of the session: it is to be saved (and backed up).
        if (changes)
            edit.Session()->SetDocumentExplicitlyDirty();
    }
    // Read again after setting, so the line shows what the session now holds and not merely the
    // words given.
    if (!edit.Session()->GetProperty(words[1], value))
        return edit.Fail("the session has no property " + words[1]);
    edit.Out() << u"  property " << zvcore::UTF8to16(words[1]) << u" " << zvcore::UTF8to16(Quoted(zvcore::UTF8to16(value)))
               << zvcore::endl;
    return true;
}

} // namespace hvhost
