/*
 * Holds one XMP packet as a property tree and gives the program typed access to it: titles, dates,
 * Broadcast Wave fields, track lists, markers and document IDs. A packet comes in through
 * Initialize, straight from memory or by way of ReadFromFile, and goes out through GetPayload or
 * GetPayloadWithMarkers. Getters look the value up in the tree on each call and return false when
 * it is absent or malformed. Setters leave the tree alone and return false unless Editable()
 * holds, and call Changed() once the edit is in. The conversions for markers, track lists and time
 * references live in xmpprops, which works on the bare tree and knows nothing of Editable() or
 * Changed().
 */
#include "hbe/XmpMetadata.h"

#include <atomic>
#include <charconv>
#include <ctime>

#include "XmpProperties.h"
#include "hbe/AppConstants.h"
#include "hbe/MediaChunks.h"
#include "hbe/MetadataResource.h"
#include "xmp/XMPMeta.h"
#include "xmp/XMPNamespaces.h"
#include "xmp/XMP_Error.h"
#include "zvcore/utility/Guid.h"
#include "zvcore/xml/XmlTree.h"
#include "zvmetadata/PathValues.h"

namespace hbe {

namespace ns = xmp::ns;

namespace {

// Process-wide and atomic, so it can be asked from any thread. It records that initialization
// succeeded; the methods of this class do not consult it themselves.
std::atomic<bool> gXmpUp{false};

// The current time in UTC, in whole seconds, such as 2024-05-01T12:00:00Z. The Z is a literal in
// the format, so it is right only together with gmtime_r; with local time the text would name a
// different moment.
std::string Now()
{
    const std::time_t t = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The kind goes in front of a fresh GUID as it stands, so callers pass it with its closing
// punctuation, as in "xmp.iid:".
std::string NewID(const char* kind) { return std::string(kind) + zvcore::utility::Guid::Create().AsStdString(); }

// Setting bit 0x20 folds upper case onto lower, so 'T' (0x54) and 't' (0x74) agree. It also folds
// some characters that are not letters, so one side should consist of letters, as "true" and
// "false" do here.
bool SameAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20))
            return false;
    return true;
}

} // namespace

// The flag goes up only after the XML library is ready, so a true flag implies that this step
// succeeded. A failed call leaves the flag as it was.
bool XmpMetadata::XmpSystemInitialize()
{
    if (!zvcore::xml::EnsureXmlLibrary())
        return false;
    gXmpUp.store(true);
    return true;
}

// Lowers the flag and nothing more; the XML library is not shut down here.
void XmpMetadata::XmpSystemTerminate() { gXmpUp.store(false); }

bool XmpMetadata::IsXmpSystemInitialized() { return gXmpUp.load(); }

XmpMetadata::XmpMetadata() : meta_(__XMPMeta__::Create()) {}

XmpMetadata::~XmpMetadata() = default;

// Replaces the content with a parsed packet. It does not ask Editable(), since this is how an
// object gets its content in the first place. A packet the parser rejects gives false, and
// Changed() is not reached.
bool XmpMetadata::Initialize(const std::string& packet)
{
    try {
        meta_->Parse(packet);
    } catch (const XMP_Error&) {
        return false;
    }
    Changed();
    return true;
}

// False with `unreadable` unset means the file's chunks could not be read at all; false with it
// set means the packet could not be fetched or parsed. `unreadable` can also be set along with
// true, when the chunk reader reported damage but the packet still parsed, so callers need to look
// at both results.
bool XmpMetadata::ReadFromFile(const zvcore::UTF16String& path, bool& unreadable)
{
    unreadable = false;
    MetadataResourceList resources;
    MediaChunkReport report;
    if (!ReadMetadataChunksFromFile(path, resources, &report))
        return false;
    unreadable = report.damaged;
    std::string packet;
    // The first XMP resource is taken and later ones are ignored. If there is none, the packet
    // stays empty and still goes to Initialize, so the parser decides what an empty packet means.
    for (const auto& r : resources) {
        if (r->GetTypeID() != MetadataResource::GetXmpMetadataResourceID())
            continue;
        const int64_t size = r->GetSize();
        packet.resize(static_cast<size_t>(size)); // the reader bounds packets at 16 MiB
        if (!r->ReadBytes(0, size, packet.data())) {
            unreadable = true;
            return false;
        }
        break;
    }
    if (!Initialize(packet)) {
        unreadable = true;
        return false;
    }
    return true;
}

// Does not report failure directly: a tree that cannot be serialized leaves `packet` empty, so
// callers that write it out should check for that.
void XmpMetadata::GetPayload(std::string& packet) const
{
    try {
        packet = meta_->Serialize();
    } catch (const XMP_Error&) {
        packet.clear(); // every edit is checked, so only a packet changed from outside gets here
    }
}

// The copy has its own tree, so edits on either side do not show on the other. ready_ is carried
// over by hand because the copy starts from the default constructor, and Changed() is not called
// on it.
boost::intrusive_ptr<XmpMetadata> XmpMetadata::Clone() const
{
    boost::intrusive_ptr<XmpMetadata> copy = new XmpMetadata;
    copy->meta_->SwapContent(*meta_->Clone());
    copy->ready_ = ready_;
    return copy;
}

// Takes over the content of another object but, unlike Clone, leaves this object's own ready_
// alone. Passing the object itself succeeds without counting as a change.
bool XmpMetadata::InitializeFromExisting(const XmpMetadata& other)
{
    if (!Editable())
        return false;
    if (&other == this)
        return true;
    meta_->SwapContent(*other.meta_->Clone());
    Changed();
    return true;
}

// Serializes the whole packet to measure it, so it costs as much as GetPayload and gives 0 when
// serialization fails.
int64_t XmpMetadata::GetEstimatedSize() const
{
    std::string packet;
    GetPayload(packet);
    return static_cast<int64_t>(packet.size());
}

// The tree stays owned by this object, so the pointer must not outlive it. Edits made through it
// bypass both Editable() and Changed().
__XMPMeta__* XmpMetadata::GetXMPMetaRef() const { return meta_.get(); }

// Sets all the values or none. `values` may be longer than `paths`, and the surplus is ignored; a
// shorter one is refused.
bool XmpMetadata::SetItems(const std::vector<zvmetadata::Path>& paths, const std::vector<std::string>& values)
{
    if (!Editable() || values.size() < paths.size())
        return false;
    // The edits go into a copy that is swapped in after the last one succeeds. If the third of
    // five paths fails, the first two are thrown away with the copy.
    auto work = meta_->Clone();
    for (size_t i = 0; i < paths.size(); ++i)
        if (!zvmetadata::SetValue(work.get(), paths[i], values[i]))
            return false;
    meta_->SwapContent(*work);
    Changed();
    return true;
}

// Works directly on the tree, without the copy SetItems makes, because a path that deletes nothing
// is not treated as a failure. Changed() follows even when nothing was removed.
bool XmpMetadata::DeleteItems(const std::vector<zvmetadata::Path>& paths)
{
    if (!Editable())
        return false;
    for (const auto& path : paths)
        zvmetadata::DeleteValue(meta_.get(), path);
    Changed();
    return true;
}

// `text` is written only when the property is found, so a caller's default survives a false
// return.
bool XmpMetadata::GetText(const char* nsURI, const char* name, zvcore::UTF16String& text) const
{
    const std::string* value = xmpprops::Text(meta_->Root(), nsURI, name);
    if (!value)
        return false;
    text = zvcore::UTF8to16(*value);
    return true;
}

// Text that XMP cannot hold is refused here rather than repaired, unlike marker texts, whose bad
// characters are replaced. Empty text removes the property, so GetText returns false for it
// afterwards.
bool XmpMetadata::SetText(const char* nsURI, const char* name, const zvcore::UTF16String& text)
{
    const std::string value = zvcore::UTF16to8(text);
    if (!Editable() || !xmp::IsValidText(value))
        return false;
    xmpprops::SetText(meta_->Root(), nsURI, name, value);
    Changed();
    return true;
}

// Reads the "x-default" entry of the language alternative, or a plain text value as it is.
bool XmpMetadata::GetAudioTitle(zvcore::UTF16String& title) const
{
    const xmp::Node* node = xmp::FindChild(meta_->Root(), ns::kDC, "title");
    if (!node)
        return false;
    if (node->IsSimple()) { // some writers leave out the language alternative
        title = zvcore::UTF8to16(node->value);
        return true;
    }
    const xmp::Node* item = xmp::LocalizedItem(*node, "x-default");
    if (!item)
        return false;
    title = zvcore::UTF8to16(item->value);
    return true;
}

// Reports the first creator of the list; further ones are not looked at. An empty plain value
// counts as no creator.
bool XmpMetadata::GetCreator(zvcore::UTF16String& creator) const
{
    const xmp::Node* node = xmp::FindChild(meta_->Root(), ns::kDC, "creator");
    if (!node)
        return false;
    if (node->IsSimple()) {
        creator = zvcore::UTF8to16(node->value);
        return !node->value.empty();
    }
    if (!node->IsArray() || node->children.empty() || !node->children.front().IsSimple())
        return false;
    creator = zvcore::UTF8to16(node->children.front().value);
    return true;
}

// An empty title removes the property with all its languages. Otherwise an existing node is
// updated instead of being replaced by a new array, so what else it holds is not discarded here.
bool XmpMetadata::SetAudioTitle(const zvcore::UTF16String& title)
{
    const std::string value = zvcore::UTF16to8(title);
    if (!Editable() || !xmp::IsValidText(value))
        return false;
    xmp::Node& root = meta_->Root();
    if (value.empty()) {
        xmp::RemoveChild(root, ns::kDC, "title");
    } else {
        xmp::Node* node = xmp::FindChild(root, ns::kDC, "title");
        if (!node)
            node = &xmp::SetChild(root, xmp::MakeArray(ns::kDC, "title", xmp::ArrayForm::Alt));
        xmp::SetLocalizedDefault(*node, value);
    }
    Changed();
    return true;
}

bool XmpMetadata::GetArtist(zvcore::UTF16String& artist) const { return GetText(ns::kDM, "artist", artist); }
bool XmpMetadata::SetArtist(const zvcore::UTF16String& artist) { return SetText(ns::kDM, "artist", artist); }
bool XmpMetadata::GetAlbum(zvcore::UTF16String& album) const { return GetText(ns::kDM, "album", album); }
bool XmpMetadata::SetAlbum(const zvcore::UTF16String& album) { return SetText(ns::kDM, "album", album); }
bool XmpMetadata::GetGenre(zvcore::UTF16String& genre) const { return GetText(ns::kDM, "genre", genre); }
bool XmpMetadata::SetGenre(const zvcore::UTF16String& genre) { return SetText(ns::kDM, "genre", genre); }
bool XmpMetadata::GetCreationDate(zvcore::UTF16String& date) const { return GetText(ns::kXMP, "CreateDate", date); }
bool XmpMetadata::SetCreationDate(const zvcore::UTF16String& date) { return SetText(ns::kXMP, "CreateDate", date); }

// The whole text must be a decimal number that fits 32 bits. "7" gives 7, while "3/12" stops at
// the slash and "4294967296" overflows; both return false and leave `number` alone.
bool XmpMetadata::GetTrackNumber(uint32_t& number) const
{
    const std::string* text = xmpprops::Text(meta_->Root(), ns::kDM, "trackNumber");
    uint32_t parsed = 0;
    if (!text || text->empty())
        return false;
    auto r = std::from_chars(text->data(), text->data() + text->size(), parsed);
    if (r.ec != std::errc() || r.ptr != text->data() + text->size())
        return false;
    number = parsed;
    return true;
}

bool XmpMetadata::SetTrackNumber(uint32_t number)
{
    return SetText(ns::kDM, "trackNumber", zvcore::AsciiToUTF16(std::to_string(number)));
}

// Accepts "true" and "false" in any mix of cases, which covers the capitalized form
// SetPartOfCompilation writes. Any other text gives false and leaves `part` alone.
bool XmpMetadata::GetPartOfCompilation(bool& part) const
{
    const std::string* text = xmpprops::Text(meta_->Root(), ns::kDM, "partOfCompilation");
    if (!text)
        return false;
    if (SameAscii(*text, "true"))
        part = true;
    else if (SameAscii(*text, "false"))
        part = false;
    else
        return false;
    return true;
}

bool XmpMetadata::SetPartOfCompilation(bool part) { return SetText(ns::kDM, "partOfCompilation", part ? u"True" : u"False"); }

bool XmpMetadata::GetOriginationApp(zvcore::UTF16String& app) const { return GetText(ns::kXMP, "CreatorTool", app); }
bool XmpMetadata::SetOriginationApp() { return SetText(ns::kXMP, "CreatorTool", AppConstants::GetAppName()); }

// An empty result stands for a missing reference, one that is not a structure, and one without a
// path.
zvcore::UTF16String XmpMetadata::GetEmbeddedProjectPath() const
{
    const xmp::Node* ref = xmp::FindChild(meta_->Root(), ns::kDM, "projectRef");
    const std::string* path = ref && ref->IsStruct() ? xmp::ChildText(*ref, ns::kDM, "path") : nullptr;
    return path ? zvcore::UTF8to16(*path) : zvcore::UTF16String();
}

// Writes the reference as a new structure, so other fields of an earlier projectRef are dropped.
// An empty path removes the reference altogether.
bool XmpMetadata::EmbedProjectPath(const zvcore::UTF16String& path)
{
    const std::string value = zvcore::UTF16to8(path);
    if (!Editable() || !xmp::IsValidText(value))
        return false;
    xmp::Node& root = meta_->Root();
    if (value.empty()) {
        xmp::RemoveChild(root, ns::kDM, "projectRef");
    } else {
        xmp::Node ref = xmp::MakeStruct(ns::kDM, "projectRef");
        ref.children.push_back(xmp::MakeSimple(ns::kDM, "path", value));
        ref.children.push_back(xmp::MakeSimple(ns::kDM, "type", "custom"));
        xmp::SetChild(root, std::move(ref));
    }
    Changed();
    return true;
}

bool XmpMetadata::GetBwfTimeOffset(int64_t& offset) const { return xmpprops::GetTimeReference(meta_->Root(), offset); }

// The range is not checked here. GetTimeReference accepts offsets from 0 up to the farthest file
// time, so anything outside that reads back as no offset.
bool XmpMetadata::SetBwfTimeOffset(int64_t offset)
{
    if (!Editable())
        return false;
    xmpprops::SetTimeReference(meta_->Root(), offset);
    Changed();
    return true;
}

bool XmpMetadata::GetBwfDescription(zvcore::UTF16String& text) const { return GetText(ns::kBWF, "description", text); }
bool XmpMetadata::GetBwfOriginator(zvcore::UTF16String& text) const { return GetText(ns::kBWF, "originator", text); }
bool XmpMetadata::GetBwfOriginatorReference(zvcore::UTF16String& text) const
{
    return GetText(ns::kBWF, "originatorReference", text);
}

// The date decides whether there is a result. A date without a time still succeeds, with `time`
// cleared so that no earlier content is left in it.
bool XmpMetadata::GetBwfCreationDate(zvcore::UTF16String& date, zvcore::UTF16String& time) const
{
    const std::string* d = xmpprops::Text(meta_->Root(), xmp::ns::kBWF, "originationDate");
    if (!d)
        return false;
    const std::string* t = xmpprops::Text(meta_->Root(), xmp::ns::kBWF, "originationTime");
    date = zvcore::UTF8to16(*d);
    time = t ? zvcore::UTF8to16(*t) : zvcore::UTF16String();
    return true;
}

// Uses local time, unlike the UTC dates Now() gives the XMP properties. Date and time come from
// one clock reading, so they cannot fall on either side of midnight.
bool XmpMetadata::SetBwfCreationDate()
{
    if (!Editable())
        return false;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!::localtime_r(&now, &local))
        return false;
    char date[16], time[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    xmpprops::SetText(meta_->Root(), xmp::ns::kBWF, "originationDate", date);
    xmpprops::SetText(meta_->Root(), xmp::ns::kBWF, "originationTime", time);
    Changed();
    return true;
}

bool XmpMetadata::GetiXMLTrackList(std::vector<iXMLTrack>& tracks) const
{
    return xmpprops::GetTrackList(meta_->Root(), tracks);
}

// An empty list is stored as an empty trackList rather than removed. MergeTrackList then finds it
// and keeps a list from elsewhere out.
bool XmpMetadata::SetiXMLTrackList(const std::vector<iXMLTrack>& tracks)
{
    if (!Editable())
        return false;
    xmpprops::SetTrackList(meta_->Root(), tracks);
    Changed();
    return true;
}

// Cue and track markers come from here, cart and subclip markers from GetSecondaryMarkers; a
// marker shows up in one of the two. The list is cleared first because ReadMarkers appends, so a
// rate of 0 or less yields an empty list.
void XmpMetadata::GetPrimaryMarkers(MarkerList& markers, int32_t sampleRate) const
{
    markers.clear();
    xmpprops::ReadMarkers(meta_->Root(), sampleRate, kMarkerType_Cue | kMarkerType_Track, markers);
}

void XmpMetadata::GetSecondaryMarkers(MarkerList& markers, int32_t sampleRate) const
{
    markers.clear();
    xmpprops::ReadMarkers(meta_->Root(), sampleRate, kMarkerType_Cart | kMarkerType_Subclip, markers);
}

// Replaces the markers of all types at once, so a caller changing only the primary ones has to
// pass the secondary ones too. The rate must be positive because it is written as the time scale,
// and ParseFrameRate refuses one below 1.
bool XmpMetadata::SetMarkers(const MarkerList& markers, int32_t sampleRate)
{
    if (!Editable() || sampleRate <= 0)
        return false;
    xmpprops::WriteMarkers(meta_->Root(), markers, sampleRate);
    Changed();
    return true;
}

// Writes the packet as if SetMarkers had been called, while the object keeps its own markers.
// Although const, it changes the shared tree during the write and puts it back, so nothing else
// may use this object meanwhile. Without a usable rate the packet goes out with the markers it
// already has.
void XmpMetadata::GetPayloadWithMarkers(const MarkerList& markers, int32_t sampleRate, std::string& packet) const
{
    if (sampleRate <= 0) {
        GetPayload(packet);
        return;
    }
    try {
        packet = xmpprops::SerializeWithMarkers(*meta_, markers, sampleRate);
    } catch (const XMP_Error&) {
        packet.clear();
    }
}

// For changed content: both dates move, to the same instant, and the instance gets a new ID. The
// DocumentID stays.
bool XmpMetadata::MarkContentChanged()
{
    if (!Editable())
        return false;
    xmp::Node& root = meta_->Root();
    const std::string now = Now();
    xmpprops::SetText(root, ns::kXMP, "ModifyDate", now);
    xmpprops::SetText(root, ns::kXMP, "MetadataDate", now);
    xmpprops::SetText(root, ns::kXMPMM, "InstanceID", NewID("xmp.iid:"));
    Changed();
    return true;
}

// For changes to the metadata alone: ModifyDate keeps its value, which is the difference from
// MarkContentChanged.
bool XmpMetadata::MarkMetadataChanged()
{
    if (!Editable())
        return false;
    xmp::Node& root = meta_->Root();
    xmpprops::SetText(root, ns::kXMP, "MetadataDate", Now());
    xmpprops::SetText(root, ns::kXMPMM, "InstanceID", NewID("xmp.iid:"));
    Changed();
    return true;
}

// Saving over the same document gives it a new InstanceID and leaves DocumentID and CreateDate
// untouched. An empty `format` keeps the one already recorded.
bool XmpMetadata::ApplyChangesForSave(const std::string& format)
{
    if (!Editable())
        return false;
    xmp::Node& root = meta_->Root();
    const std::string now = Now();
    xmpprops::SetText(root, ns::kXMPMM, "InstanceID", NewID("xmp.iid:"));
    xmpprops::SetText(root, ns::kXMP, "ModifyDate", now);
    xmpprops::SetText(root, ns::kXMP, "MetadataDate", now);
    if (!format.empty())
        xmpprops::SetText(root, ns::kDC, "format", format);
    Changed();
    return true;
}

// Saving as a new document gives it a new DocumentID but keeps the link to the first one. Saving
// document A as B records A as the original; saving B as C finds A already there and leaves it.
bool XmpMetadata::ApplyChangesForSaveAs(const std::string& format)
{
    if (!Editable())
        return false;
    xmp::Node& root = meta_->Root();
    const std::string now = Now();
    // This has to come before DocumentID is replaced below, or the new ID would be recorded as the
    // original.
    if (!xmpprops::Text(root, ns::kXMPMM, "OriginalDocumentID")) {
        const std::string* current = xmpprops::Text(root, ns::kXMPMM, "DocumentID");
        // The conditional yields a copy of the text, so `current`, which points into the tree, is
        // no longer needed when SetText adds a child and may move its neighbours.
        xmpprops::SetText(root, ns::kXMPMM, "OriginalDocumentID", current ? *current : NewID("xmp.did:"));
    }
    xmpprops::SetText(root, ns::kXMPMM, "DocumentID", NewID("xmp.did:"));
    xmpprops::SetText(root, ns::kXMPMM, "InstanceID", NewID("xmp.iid:"));
    // A creation date already present is kept, so it can be older than the document saved now.
    if (!xmpprops::Text(root, ns::kXMP, "CreateDate"))
        xmpprops::SetText(root, ns::kXMP, "CreateDate", now);
    xmpprops::SetText(root, ns::kXMP, "ModifyDate", now);
    xmpprops::SetText(root, ns::kXMP, "MetadataDate", now);
    if (!format.empty())
        xmpprops::SetText(root, ns::kDC, "format", format);
    Changed();
    return true;
}

} // namespace hbe
