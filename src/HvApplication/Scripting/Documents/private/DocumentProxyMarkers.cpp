// The markers of a document for scripts: listed from the document's metadata, added as an edit of
// it.

#include <iterator>

#include "Asset/Asset.h"
#include "Diagnostics/String16.h"
#include "Document/Document.h"
#include "Document/MetadataActionUtils.h"
#include "Metadata/Metadata.h"
#include "Metadata/MetadataEditor.h"
#include "Scripting/Application/ScriptNumbers.h"
#include "Scripting/Documents/DocumentProxy.h"
#include "Scripting/Documents/private/DocumentMetadata.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "hbe/scripting/ScriptUtility.h"
#include "zvscripting/ScriptException.h"
#include "zvundo/Action.h"

namespace hsc::dom {

namespace {

// Pairs the spelling scripts use with the marker type; GetMarkers reads it from type to name,
// AddMarker from name to type.
struct MarkerTypeName {
    const char16_t* name;
    hbe::MarkerType type;
};

// One table for both directions; a name is looked up in this order.
const MarkerTypeName kMarkerTypeNames[] = {
    {u"cue", hbe::kMarkerType_Cue},
    {u"track", hbe::kMarkerType_Track},
    {u"cart", hbe::kMarkerType_Cart},
    {u"subclip", hbe::kMarkerType_Subclip},
};

zvcore::UTF16String NameOfType(hbe::MarkerType type)
{
    for (const MarkerTypeName& entry : kMarkerTypeNames)
        if (entry.type == type)
            return entry.name;
    // A type outside the table gives an empty name, so such a marker is still listed, with an
    // empty "type" field.
    return {};
}

} // namespace

// Builds a list of plain script objects, one per marker, in the container's order. A missing
// asset, metadata or marker container gives an empty list, while a missing document raises.
std::vector<zvscripting::AnonObjectPtr> DocumentProxy::GetMarkers()
{
    const boost::intrusive_ptr<app::Document> document = RequireDocument();
    const boost::intrusive_ptr<app::Metadata> metadata = MetadataOf(*document);
    const boost::intrusive_ptr<hbe::MarkerContainer> markers = metadata ? metadata->GetMarkerContainer() : nullptr;
    std::vector<zvscripting::AnonObjectPtr> listed;
    if (!markers)
        return listed;
    // The count only avoids reallocations while the list grows; the loop does not depend on it.
    listed.reserve(static_cast<size_t>(std::distance(markers->MarkerBegin(), markers->MarkerEnd())));
    for (auto it = markers->MarkerBegin(); it != markers->MarkerEnd(); ++it) {
        const hbe::Marker& marker = **it;
        // A new object for each marker, since entries sharing one property list would all show the
        // last marker's values.
        zvscripting::AnonObjectPtr entry(new zvscripting::AnonObject());
        zvcore::proplist::PropList& fields = entry->GetPropList();
        fields.SetValue("start", utility::ConvertInt64ToDouble(marker.GetStart()));
        fields.SetValue("length", utility::ConvertInt64ToDouble(marker.GetLength()));
        fields.SetValue("name", marker.GetName());
        fields.SetValue("description", marker.GetDescription(false));
        fields.SetValue("type", NameOfType(marker.GetMarkerType()));
        listed.push_back(std::move(entry));
    }
    return listed;
}

// Checks the range first, then the type, then the metadata. A bad range or absent metadata returns
// false, but an unknown type throws; a call with both a bad range and an unknown type therefore
// returns false.
bool DocumentProxy::AddMarker(double start, double length, const zvcore::UTF16String& name,
                              const zvcore::UTF16String& type, const zvcore::UTF16String& description)
{
    const boost::intrusive_ptr<app::Document> document = RequireDocument();
    // The range test uses sample counts. With a duration of 1000 and a start of 900, a length of
    // 100 fits because 1000 - 900 = 100, while 101 is refused. A start of 1000 is accepted only
    // with length 0.
    const int64_t duration = document->GetDuration();
    const int64_t first = utility::SampleCountFromScript(start);
    const int64_t count = utility::SampleCountFromScript(length);
    // The end is tested as a distance from the start, so no sum can overflow.
    if (first < 0 || first > duration || count < 0 || count > duration - first)
        return false;

    // Case is ignored, so "Cue" finds the same entry as "cue". Once an entry is found, the test on
    // `found` skips further comparisons and keeps the first match.
    const MarkerTypeName* found = nullptr;
    for (const MarkerTypeName& entry : kMarkerTypeNames)
        if (!found && app::String16::EqualsIgnoreCase(type, entry.name))
            found = &entry;
    if (!found)
        throw zvscripting::ScriptException(zvscripting::kScriptException_InvalidValue);

    // Looked up only after the arguments have passed, so bad arguments are reported the same way
    // whether or not the document has metadata.
    const boost::intrusive_ptr<app::Metadata> metadata = MetadataOf(*document);
    if (!metadata)
        return false;
    const boost::intrusive_ptr<hbe::Marker> marker(new hbe::Marker(found->type, name, first, count, description));
    // The marker is not put into the container directly: the metadata's editor wraps it in an add
    // action, which is then posted for the document. The true that follows means the action was
    // posted; no outcome of it is examined.
    app::MetadataActionUtils::PostMarkerAction(
        metadata->GetEditor()->CreateMarkerAddAction(marker, document->GetAudioSampleRate()), document);
    return true;
}

} // namespace hsc::dom
