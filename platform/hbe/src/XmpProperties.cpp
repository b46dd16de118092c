/*
 * Translates between an XMP property tree and the program's own values: plain texts, the time
 * reference, iXML track lists and markers. Reading is lenient: a damaged entry is skipped or
 * reported as absent, and the rest is still read. The setters replace a property whole, while the
 * two merge functions fill in only what the tree lacks. Markers are stored in one track per type,
 * with times in samples and the sample rate as the track's time scale. WriteMarkers puts them into
 * the tree for good; SerializeWithMarkers shows them there just while a packet is written.
 * Pointers returned from the tree hold only until the next edit.
 */
#include "XmpProperties.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <optional>

#include "zvcore/utility/FileTimeBound.h"
#include "xmp/XMPMeta.h"
#include "xmp/XMPNamespaces.h"

namespace hbe::xmpprops {

namespace ns = xmp::ns;

namespace {

// The whole text must be one decimal number. On trailing text, as in "12x", `value` has already
// become 12 although the result is false, so callers must not use it after a failure.
bool ParseInt(std::string_view text, int64_t& value)
{
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size();
}

std::string Decimal(int64_t value) { return std::to_string(value); }

// The highest index stays where it is, because adding 1 to it would overflow a signed integer,
// which is undefined.
int64_t SaturatedIncrement(int64_t v) { return v == std::numeric_limits<int64_t>::max() ? v : v + 1; }

// Ties a marker type to the text stored in the packet and to the track's display name. Only
// typeText is read back; trackName is just written.
struct TypeName {
    MarkerType type;
    const char* typeText;
    const char* trackName;
};
// The order of the rows is the order in which marker tracks are written, and SerializeWithMarkers
// depends on it to match tracks to markers. A type without a row is stored as a cue.
constexpr TypeName kTypes[] = {
    {kMarkerType_Cue, "Cue", "Cue Markers"},
    {kMarkerType_Track, "Track", "CD Track Markers"},
    {kMarkerType_Cart, "Cart", "Cart Markers"},
    {kMarkerType_Subclip, "Subclip", "Subclip Markers"},
};

// Only A to Z are folded; all other bytes, including those of UTF-8 sequences, must match exactly.
bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

/// The marker type a type text names; other tools' kinds (chapters, speech, indices) are cues.
MarkerType TypeOf(std::string_view text)
{
    if (SameText(text, "Track"))
        return kMarkerType_Track;
    if (SameText(text, "Cart"))
        return kMarkerType_Cart;
    if (SameText(text, "Subclip") || SameText(text, "InOut"))
        return kMarkerType_Subclip;
    return kMarkerType_Cue;
}

// Makes each marker belong to exactly one row of kTypes. A value with several type bits set equals
// no row and so becomes a cue too, instead of dropping out of the packet.
MarkerType Known(MarkerType type)
{
    for (const auto& t : kTypes)
        if (t.type == type)
            return type;
    return kMarkerType_Cue;
}

/// A time scale "f<rate>" or "f<rate>s<scale>": time values count rate/scale per second.
bool ParseFrameRate(std::string_view text, int64_t& rate, int64_t& scale)
{
    // The leading 'f' is optional, so "48000" reads like "f48000": rate 48000, scale 1.
    // "f30000s1001" gives rate 30000 and scale 1001, about 29.97 per second.
    if (!text.empty() && text.front() == 'f')
        text.remove_prefix(1);
    scale = 1;
    const size_t s = text.find('s');
    if (s != std::string_view::npos) {
        // A scale below 1 is refused. ToSamples counts on a positive one when it takes the sign of
        // an overflowing product from the other two factors.
        if (!ParseInt(text.substr(s + 1), scale) || scale < 1)
            return false;
        text = text.substr(0, s);
    }
    // A rate of at least 1 also keeps ToSamples from dividing by zero.
    return ParseInt(text, rate) && rate >= 1;
}

/// `frames` at rate/scale per second, in samples at `sampleRate`, rounded to the nearest.
int64_t ToSamples(int64_t frames, int64_t rate, int64_t scale, int32_t sampleRate)
{
    // frames * sampleRate fits (2^94 at most); the packet's scale can take it past 128 bits, where
    // a wrapped product could land back inside the time bound: saturate instead.
    __int128 num = 0;
    // Multiplying before dividing keeps the result exact up to the rounding. 100 frames at
    // 30000/1001 per second and 48000 Hz give 100 * 48000 * 1001 / 30000 = 160160 samples.
    if (__builtin_mul_overflow(static_cast<__int128>(frames) * sampleRate, static_cast<__int128>(scale), &num))
        return (frames < 0) != (sampleRate < 0) ? std::numeric_limits<int64_t>::min()
                                                : std::numeric_limits<int64_t>::max();
    // Integer division cuts towards zero, so half the divisor is added with the sign of the value.
    // Going from 44100 to 48000, 6 frames are 6.53 samples and give 7, and -6 gives -7.
    const __int128 half = rate / 2;
    __int128 q = num >= 0 ? (num + half) / rate : (num - half) / rate;
    // The quotient may still exceed 64 bits, and a plain cast would wrap it to an unrelated time.
    if (q > std::numeric_limits<int64_t>::max())
        q = std::numeric_limits<int64_t>::max();
    if (q < std::numeric_limits<int64_t>::min())
        q = std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(q);
}

/// Marker texts come from chunks and users; characters a packet cannot hold become U+FFFD.
std::string PacketText(const zvcore::UTF16String& text)
{
    // Works on a copy, one UTF-16 unit at a time, so the length in units stays the same.
    // Surrogates pass the test, which keeps characters beyond U+FFFF whole.
    zvcore::UTF16String safe = text;
    for (auto& c : safe) {
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF);
        if (!allowed)
            c = 0xFFFD;
    }
    return zvcore::UTF16to8(safe);
}

// Tells marker tracks from other tracks. It asks only that a "markers" child exists, not that it
// is an array, so readers still have to check that.
bool HoldsMarkers(const xmp::Node& track) { return track.IsStruct() && xmp::FindChild(track, ns::kDM, "markers"); }

} // namespace

// Null when there is no such text. The pointer leads into the tree, so copy the text before
// editing the tree.
const std::string* Text(const xmp::Node& root, const char* nsURI, const char* name)
{
    return xmp::ChildText(root, nsURI, name);
}

// Empty text means no property, so an empty value is not stored. The text is not checked here;
// callers with text from outside test it with IsValidText first.
void SetText(xmp::Node& root, const char* nsURI, const char* name, const std::string& text)
{
    if (text.empty())
        xmp::RemoveChild(root, nsURI, name);
    else
        xmp::SetChild(root, xmp::MakeSimple(nsURI, name, text));
}

// Parses into a local first, so `value` is untouched when the reference is missing, malformed or
// out of range.
bool GetTimeReference(const xmp::Node& root, int64_t& value)
{
    const std::string* text = Text(root, ns::kBWF, "timeReference");
    int64_t parsed = 0;
    // A reference before the file's origin or past the farthest time is damage: the file has none.
    if (!text || !ParseInt(*text, parsed) || !zvcore::utility::IsFileTimeFromZero(parsed))
        return false;
    value = parsed;
    return true;
}

void SetTimeReference(xmp::Node& root, int64_t value)
{
    xmp::SetChild(root, xmp::MakeSimple(ns::kBWF, "timeReference", Decimal(value)));
}

// False means there is no list, and `tracks` keeps its content. Once a list is found, `tracks` is
// replaced, and can end up empty if no entry is usable.
bool GetTrackList(const xmp::Node& root, std::vector<iXMLTrack>& tracks)
{
    const xmp::Node* list = xmp::FindChild(root, ns::kIXML, "trackList");
    if (!list || !list->IsArray())
        return false;
    tracks.clear();
    for (const auto& item : list->children) {
        const std::string* channel = xmp::ChildText(item, ns::kIXML, "channelIndex");
        const std::string* interleave = xmp::ChildText(item, ns::kIXML, "interleaveIndex");
        iXMLTrack track;
        // Both indices are required and count from 1 in the packet. A "0" drops the entry, which
        // also means the decrements below cannot go under 0: "1" and "2" become 0 and 1.
        if (!item.IsStruct() || !channel || !interleave || !ParseInt(*channel, track.channelIndex) ||
            !ParseInt(*interleave, track.interleaveIndex) || track.channelIndex < 1 || track.interleaveIndex < 1)
            continue;
        --track.channelIndex;
        --track.interleaveIndex;
        if (const std::string* name = xmp::ChildText(item, ns::kIXML, "name"))
            track.name = zvcore::UTF8to16(*name);
        if (const std::string* function = xmp::ChildText(item, ns::kIXML, "function"))
            track.function = zvcore::UTF8to16(*function);
        tracks.push_back(std::move(track));
    }
    return true;
}

// Builds the whole list and then replaces the old one, so fields of earlier entries that iXMLTrack
// has no member for are lost. Empty names and functions are left out, and GetTrackList reads them
// back as unset.
void SetTrackList(xmp::Node& root, const std::vector<iXMLTrack>& tracks)
{
    xmp::Node list = xmp::MakeArray(ns::kIXML, "trackList", xmp::ArrayForm::Seq);
    for (const auto& track : tracks) {
        xmp::Node item = xmp::MakeStruct({}, {});
        // Stored as iXML counts them, from 1.
        item.children.push_back(xmp::MakeSimple(ns::kIXML, "channelIndex", Decimal(SaturatedIncrement(track.channelIndex))));
        item.children.push_back(
            xmp::MakeSimple(ns::kIXML, "interleaveIndex", Decimal(SaturatedIncrement(track.interleaveIndex))));
        if (!track.name.empty())
            item.children.push_back(xmp::MakeSimple(ns::kIXML, "name", PacketText(track.name)));
        if (!track.function.empty())
            item.children.push_back(xmp::MakeSimple(ns::kIXML, "function", PacketText(track.function)));
        list.children.push_back(std::move(item));
    }
    xmp::SetChild(root, std::move(list));
}

// Values already in the packet win over those of the bext chunk, field by field. Chunk texts that
// XMP cannot hold are skipped rather than repaired.
void MergeBext(xmp::Node& root, const chunks::BextFields& bext)
{
    // The chunk's reference is unsigned. Comparing it before the cast keeps a value beyond the
    // signed range from turning into a negative time.
    if (!Text(root, ns::kBWF, "timeReference") && bext.timeReference <= uint64_t(zvcore::utility::kFarthestFileTime))
        SetTimeReference(root, static_cast<int64_t>(bext.timeReference));
    if (!Text(root, ns::kBWF, "originationDate") && xmp::IsValidText(bext.originationDate))
        SetText(root, ns::kBWF, "originationDate", bext.originationDate);
    if (!Text(root, ns::kBWF, "originationTime") && xmp::IsValidText(bext.originationTime))
        SetText(root, ns::kBWF, "originationTime", bext.originationTime);
    const std::pair<const char*, const std::string*> texts[] = {{"description", &bext.description},
                                                                {"originator", &bext.originator},
                                                                {"originatorReference", &bext.originatorReference}};
    for (const auto& [name, text] : texts)
        if (!text->empty() && !Text(root, ns::kBWF, name) && xmp::IsValidText(*text))
            SetText(root, ns::kBWF, name, *text);
}

// The list is taken whole or not at all. Any trackList already there, even an empty one, keeps the
// new one out.
void MergeTrackList(xmp::Node& root, const std::vector<iXMLTrack>& tracks)
{
    if (!xmp::FindChild(root, ns::kIXML, "trackList"))
        SetTrackList(root, tracks);
}

// Appends to `markers` without clearing it, and takes only the types in the bit mask `types`.
// Within a track, one unusable marker does not stop the others from being read.
void ReadMarkers(const xmp::Node& root, int32_t sampleRate, uint32_t types, MarkerList& markers)
{
    const xmp::Node* tracks = xmp::FindChild(root, ns::kDM, "Tracks");
    if (sampleRate <= 0 || !tracks || !tracks->IsArray())
        return;
    for (const auto& track : tracks->children) {
        if (!HoldsMarkers(track))
            continue;
        // Without a frameRate the times are taken as samples at the caller's rate, so they pass
        // through ToSamples unchanged.
        int64_t rate = sampleRate, scale = 1;
        if (const std::string* frameRate = xmp::ChildText(track, ns::kDM, "frameRate"))
            if (!ParseFrameRate(*frameRate, rate, scale))
                continue; // times we cannot place
        const std::string* trackType = xmp::ChildText(track, ns::kDM, "trackType");
        const xmp::Node* list = xmp::FindChild(track, ns::kDM, "markers");
        // HoldsMarkers promised that the child exists, so `list` is not null, but not that it is
        // an array.
        if (!list->IsArray())
            continue;
        for (const auto& m : list->children) {
            const std::string* start = m.IsStruct() ? xmp::ChildText(m, ns::kDM, "startTime") : nullptr;
            int64_t startFrames = 0, durationFrames = 0;
            if (!start || !ParseInt(*start, startFrames))
                continue;
            // An unreadable duration costs only the length: the marker stays, as a point. The
            // reset is needed because ParseInt may have stored the leading digits.
            if (const std::string* duration = xmp::ChildText(m, ns::kDM, "duration"))
                if (!ParseInt(*duration, durationFrames))
                    durationFrames = 0;
            const std::string* typeText = xmp::ChildText(m, ns::kDM, "type");
            // The marker's own type text comes first, then that of its track. With neither, the
            // empty text makes it a cue.
            const MarkerType type = TypeOf(typeText ? *typeText : trackType ? *trackType : std::string());
            if (!(type & types))
                continue;
            // A start past the farthest time a file gives either way (starts may be negative on
            // the way through edits) or a length below 0 or past it is damage: that one is left out.
            const int64_t startSamples = ToSamples(startFrames, rate, scale, sampleRate);
            const int64_t lengthSamples = ToSamples(durationFrames, rate, scale, sampleRate);
            if (!zvcore::utility::IsWithinFileTime(startSamples) ||
                !zvcore::utility::IsFileTimeFromZero(lengthSamples))
                continue;
            const std::string* name = xmp::ChildText(m, ns::kDM, "name");
            const std::string* comment = xmp::ChildText(m, ns::kDM, "comment");
            markers.push_back(new Marker(type, name ? zvcore::UTF8to16(*name) : zvcore::UTF16String(),
                                         startSamples, lengthSamples,
                                         comment ? zvcore::UTF8to16(*comment) : zvcore::UTF16String()));
        }
    }
}

namespace {

// One marker as its packet entry.
void MarkerEntry(const Marker& m, const char* typeText, xmp::Node& entry)
{
    // Assigning a fresh structure clears whatever the caller's node held, so MarkerEntry can be
    // handed a used one.
    entry = xmp::MakeStruct({}, {});
    entry.children.push_back(xmp::MakeSimple(ns::kDM, "startTime", Decimal(m.GetStart())));
    // A zero length is left out; ReadMarkers takes a missing duration as 0, so nothing is lost.
    if (m.GetLength() != 0)
        entry.children.push_back(xmp::MakeSimple(ns::kDM, "duration", Decimal(m.GetLength())));
    entry.children.push_back(xmp::MakeSimple(ns::kDM, "name", PacketText(m.GetName())));
    const zvcore::UTF16String description = m.GetDescription(false);
    if (!description.empty())
        entry.children.push_back(xmp::MakeSimple(ns::kDM, "comment", PacketText(description)));
    // The type is repeated in each entry although the track carries it too, since ReadMarkers
    // looks at the entry first.
    entry.children.push_back(xmp::MakeSimple(ns::kDM, "type", typeText));
}

// The track list with one track per marker type that has markers, the other tracks kept; each
// marker track's list gets its entries from `fill` (kind index, list).
xmp::Node MarkerTracks(const xmp::Node& root, const MarkerList& markers, int32_t sampleRate,
                       const std::function<void(size_t kind, xmp::Node& list)>& fill)
{
    const xmp::Node* existing = xmp::FindChild(root, ns::kDM, "Tracks");
    // Works on a copy, so the tree in `root` is unchanged until the caller puts the result in. A
    // "Tracks" that is not an array is replaced by a new one.
    xmp::Node tracks = existing && existing->IsArray() ? *existing : xmp::MakeArray(ns::kDM, "Tracks", xmp::ArrayForm::Bag);
    // Removes the old marker tracks, whoever wrote them; otherwise each write would add another
    // set beside them. Tracks without markers stay, ahead of the new ones.
    std::erase_if(tracks.children, HoldsMarkers);
    for (size_t k = 0; k < std::size(kTypes); ++k) {
        const auto& kind = kTypes[k];
        // A type without markers gets no track at all. The marker list may contain null entries,
        // which are passed over here and wherever markers are grouped.
        if (std::none_of(markers.begin(), markers.end(), [&](const auto& m) { return m && Known(m->GetMarkerType()) == kind.type; }))
            continue;
        xmp::Node list = xmp::MakeArray(ns::kDM, "markers", xmp::ArrayForm::Seq);
        fill(k, list);
        xmp::Node track = xmp::MakeStruct({}, {});
        track.children.push_back(xmp::MakeSimple(ns::kDM, "trackName", kind.trackName));
        track.children.push_back(xmp::MakeSimple(ns::kDM, "trackType", kind.typeText));
        // Starts and lengths are written in samples, so the time scale is the sample rate itself,
        // such as "f48000". Reading at the same rate returns the same numbers.
        track.children.push_back(xmp::MakeSimple(ns::kDM, "frameRate", "f" + Decimal(sampleRate)));
        track.children.push_back(std::move(list));
        tracks.children.push_back(std::move(track));
    }
    return tracks;
}

// An empty list is removed rather than stored, so clearing the last marker leaves no hollow
// property behind.
void PutTracks(xmp::Node& root, xmp::Node tracks)
{
    if (tracks.children.empty())
        xmp::RemoveChild(root, ns::kDM, "Tracks");
    else
        xmp::SetChild(root, std::move(tracks));
}

} // namespace

void WriteMarkers(xmp::Node& root, const MarkerList& markers, int32_t sampleRate)
{
    // The new list is complete before PutTracks touches the tree, because MarkerTracks still reads
    // the old one from `root`.
    PutTracks(root, MarkerTracks(root, markers, sampleRate, [&](size_t k, xmp::Node& list) {
        for (const auto& m : markers) {
            if (!m || Known(m->GetMarkerType()) != kTypes[k].type)
                continue;
            xmp::Node entry;
            MarkerEntry(*m, kTypes[k].typeText, entry);
            list.children.push_back(std::move(entry));
        }
    }));
}

// Gives the packet WriteMarkers would lead to without building a node for each marker at once: the
// tracks stand in the tree with empty lists, and the serializer asks for the entries one by one.
// The tree is altered during the call, so it must not be used elsewhere at the same time.
std::string SerializeWithMarkers(__XMPMeta__& meta, const MarkerList& markers, int32_t sampleRate)
{
    xmp::Node& root = meta.Root();
    // The markers of each track, in order; their entries are made as they are written.
    std::vector<std::vector<const Marker*>> byKind(std::size(kTypes));
    // Groups by the same test as MarkerTracks, so a group is non-empty exactly when its type has a
    // track. The plain pointers stay good because `markers` outlives the call.
    for (size_t k = 0; k < std::size(kTypes); ++k)
        for (const auto& m : markers)
            if (m && Known(m->GetMarkerType()) == kTypes[k].type)
                byKind[k].push_back(m.get());
    // The filler does nothing, which leaves the marker lists empty; their entries come from the
    // sources below.
    xmp::Node tracks = MarkerTracks(root, markers, sampleRate, [](size_t, xmp::Node&) {});

    // The track list stands in the packet while it is written, in the place SetMarkers gives it;
    // the packet's own comes back afterwards, whatever happens.
    enum class Change { kNone, kReplaced, kRemoved, kAdded };
    // Undoes the change to the tree in its destructor, so this happens after a normal return and
    // also when Serialize throws. It keeps an index instead of a pointer because inserting or
    // erasing children moves them.
    struct Restore {
        xmp::Node& root;
        Change change = Change::kNone;
        size_t at = 0;
        xmp::Node own;
        ~Restore()
        {
            const auto place = root.children.begin() + std::ptrdiff_t(at);
            switch (change) {
            case Change::kReplaced: *place = std::move(own); break;
            case Change::kRemoved: root.children.insert(place, std::move(own)); break;
            case Change::kAdded: root.children.erase(place); break;
            case Change::kNone: break;
            }
        }
    } restore{root};
    // Has to be worked out before `tracks` is moved into the tree, after which it says nothing
    // about the markers.
    const bool any = !tracks.children.empty();
    if (const xmp::Node* existing = xmp::FindChild(root, ns::kDM, "Tracks")) {
        // FindChild points at an element of root.children, so the distance from the start of that
        // vector is its index.
        restore.at = size_t(existing - root.children.data());
        restore.own = std::move(root.children[restore.at]);
        if (any) {
            root.children[restore.at] = std::move(tracks);
            // `change` is set only after the step it describes, so the destructor undoes just what
            // was done.
            restore.change = Change::kReplaced;
        } else {
            root.children.erase(root.children.begin() + std::ptrdiff_t(restore.at));
            restore.change = Change::kRemoved;
        }
    } else if (any) {
        restore.at = root.children.size();
        root.children.push_back(std::move(tracks));
        restore.change = Change::kAdded;
    }
    std::vector<__XMPMeta__::ItemSource> sources;
    if (any) {
        // Looked up after the last change to root.children, since the sources keep pointers to
        // nodes below it.
        const xmp::Node& placed = root.children[restore.at];
        size_t k = 0;
        for (const auto& track : placed.children) {
            if (!HoldsMarkers(track))
                continue;
            // Marker tracks were appended in the order of kTypes, skipping empty types, so walking
            // the groups the same way pairs them up. With cue and cart markers only, the first
            // track takes group 0 and the second skips group 1 for group 2.
            while (k < byKind.size() && byKind[k].empty())
                ++k;
            if (k == byKind.size())
                break;
            const std::vector<const Marker*>& list = byKind[k];
            const char* typeText = kTypes[k].typeText;
            // The callback holds a reference into byKind, which must not change size until
            // Serialize is done.
            sources.push_back({xmp::FindChild(track, ns::kDM, "markers"), {ns::kDM},
                               [&list, typeText](size_t index, xmp::Node& item) {
                                   // Returning false past the last index tells the serializer that
                                   // the list has ended.
                                   if (index >= list.size())
                                       return false;
                                   MarkerEntry(*list[index], typeText, item);
                                   return true;
                               }});
            ++k;
        }
    }
    // The packet is finished before `restore` is destroyed, so it contains the new markers while
    // the tree gets its own list back.
    return meta.Serialize(sources);
}

} // namespace hbe::xmpprops
