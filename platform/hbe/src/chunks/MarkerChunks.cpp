// Markers and playlists in RIFF and AIFF chunks.

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>

#include "chunks/ChunkFormats.h"
#include "chunks/ChunkSource.h"
#include "hbe/MarkerChunks.h"
#include "hbe/MediaChunks.h"
#include "hbe/MetadataResourceBuffer.h"

namespace hbe {

namespace {

using chunks::PutBe16;
using chunks::PutBe32;
using chunks::PutLe16;
using chunks::PutLe32;

bool IsChunk(const MetadataResource& r, ChunkFamily family, std::string_view id)
{
    return r.GetTypeID() == GetChunkResourceTypeID(family, id);
}

/// The bytes of the first resource of a chunk kind that `accept` takes; false when there is none.
template <class Accept>
bool FindChunk(const MetadataResourceList& resources, ChunkFamily family, std::string_view id, std::string& bytes,
               bool& damaged, Accept accept)
{
    for (const auto& r : resources) {
        if (!r || !IsChunk(*r, family, id))
            continue;
        // An oversized or unreadable chunk does not end the search: a later one of the same kind
        // can still serve, while damaged stays set for the caller. The flag is only ever raised
        // here, so one variable can collect the result of several searches.
        if (!chunks::ReadWholeResource(*r, chunks::kMaxMarkerChunkSize, bytes)) {
            damaged = true;
            continue;
        }
        if (accept(bytes))
            return true;
    }
    return false;
}

bool Always(const std::string&) { return true; }

// The kind of an "ltxt" entry names the marker type.
struct Purpose {
    MarkerType type;
    const char* code;
};
constexpr Purpose kPurposes[] = {
    {kMarkerType_Cue, "rgn "},
    {kMarkerType_Track, "trk "},
    {kMarkerType_Cart, "cart"},
    {kMarkerType_Subclip, "sbcl"},
};

// A code that is not in the table reads as a cue, so an unfamiliar entry still yields a marker
// with its length.
MarkerType TypeOfPurpose(std::string_view code)
{
    for (const auto& p : kPurposes)
        if (code == p.code)
            return p.type;
    return kMarkerType_Cue;
}

const char* PurposeOf(MarkerType type)
{
    for (const auto& p : kPurposes)
        if (p.type == type)
            return p.code;
    return kPurposes[0].code;
}

// Folds every type without a purpose code of its own into cue, so the writers compare against one
// value.
MarkerType KnownType(MarkerType type)
{
    return type == kMarkerType_Track || type == kMarkerType_Cart || type == kMarkerType_Subclip ? type : kMarkerType_Cue;
}

// Positions and lengths are written as unsigned 32-bit fields; a value outside 0 to 4294967295
// would be cut by the cast.
bool Fits32(int64_t v) { return v >= 0 && v <= int64_t(std::numeric_limits<uint32_t>::max()); }

std::string ChunkText(const zvcore::UTF16String& text)
{
    std::string bytes = zvcore::UTF16to8(text);
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos)
        bytes.resize(zero); // a chunk string ends at its first zero byte
    return bytes;
}

// The size field counts the body without its pad byte. A 5-byte body gives 4 + 4 + 5 + 1 = 14
// bytes with 5 in the size field, which keeps the next entry on an even offset.
void AppendSubChunk(std::string& out, const char* id, const std::string& body)
{
    out.append(id, 4);
    PutLe32(out, static_cast<uint32_t>(body.size()));
    out += body;
    if (body.size() & 1)
        out += '\0';
}

// The size is narrowed to 32 bits here, so callers test TooLarge before they get this far.
boost::intrusive_ptr<MetadataResource> MakeChunk(ChunkFamily family, const char* id, const std::string& bytes,
                                                 double hint)
{
    boost::intrusive_ptr<MetadataResourceBuffer> r = new MetadataResourceBuffer(
        GetChunkResourceTypeID(family, id), bytes.data(), static_cast<int32_t>(bytes.size()));
    r->SetLocationHint(hint);
    return r;
}

/// Puts `chunk` (or nothing) in place of the resources `matches` takes: at the first one's place
/// with its location hint, else at the end.
template <class Matches>
void Replace(MetadataResourceList& resources, Matches matches, ChunkFamily family, const char* id,
             const std::optional<std::string>& chunk)
{
    // An index into kept, not into resources. With A, X, B, X and both X matching, first is 1 and
    // kept ends as A, B, so the new chunk goes in between them. Null entries never match and are
    // carried over.
    std::optional<size_t> first;
    double hint = -1;
    MetadataResourceList kept;
    kept.reserve(resources.size() + 1);
    for (const auto& r : resources) {
        if (r && matches(*r)) {
            if (!first) {
                first = kept.size();
                hint = r->GetLocationHint();
            }
            continue;
        }
        kept.push_back(r);
    }
    if (chunk) {
        auto made = MakeChunk(family, id, *chunk, first ? hint : -1);
        kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(first.value_or(kept.size())), made);
    }
    // The caller's list changes only here, once the replacement is complete.
    resources.swap(kept);
}

bool TooLarge(size_t bytes) { return bytes > size_t(std::numeric_limits<int32_t>::max()); }

} // namespace

// False means that something was damaged, not that nothing was found: the markers and items that
// could be read are still delivered. The cue points come first because names, notes, lengths and
// playlist segments all refer to them by ID.
bool ExtractMarkersFromRiffData(const MetadataResourceList& resources, MarkerList& markers, PlayListItemList& items,
                                size_t* leftOut)
{
    markers.clear();
    items.clear();
    if (leftOut)
        *leftOut = 0;
    bool damaged = false;
    std::string bytes;
    std::vector<chunks::CuePoint> points;
    if (FindChunk(resources, ChunkFamily::Riff, "cue ", bytes, damaged, Always) &&
        !chunks::ParseCue(bytes, points, kMaxMarkersRead, leftOut))
        damaged = true;
    std::string().swap(bytes); // the chunk is read; its copy goes before the markers are made
    // Without cue points there is nothing for labels or a playlist to refer to, so neither is
    // read.
    if (points.empty())
        return !damaged;

    chunks::AdtlEntries entries;
    for (const auto& r : resources) {
        if (!r || !IsChunk(*r, ChunkFamily::Riff, "LIST"))
            continue;
        if (!chunks::ReadWholeResource(*r, chunks::kMaxMarkerChunkSize, bytes)) {
            damaged = true;
            continue;
        }
        // LIST chunks of other kinds share the type ID; they are passed over and do not count as
        // damage.
        if (!chunks::IsAdtlList(bytes))
            continue;
        chunks::AdtlEntries more;
        // Whatever was parsed before a failure is still merged below.
        if (!chunks::ParseAdtl(bytes, more))
            damaged = true;
        // merge does not overwrite, so when two lists name the same ID the entry of the earlier
        // list stays.
        entries.labels.merge(more.labels);
        entries.notes.merge(more.notes);
        entries.texts.merge(more.texts);
    }

    std::unordered_map<uint32_t, boost::intrusive_ptr<Marker>> byID;
    markers.reserve(points.size());
    for (const auto& point : points) {
        // A name or note moves into the first marker of its ID (one copy of each text); a cue
        // point that repeats the ID gets the first one's.
        const auto first = byID.find(point.id);
        zvcore::UTF16String name, note;
        if (first != byID.end()) {
            name = first->second->GetName();
            note = first->second->GetDescription(false);
        } else {
            if (auto it = entries.labels.find(point.id); it != entries.labels.end())
                name = std::move(it->second);
            if (auto it = entries.notes.find(point.id); it != entries.notes.end())
                note = std::move(it->second);
        }
        boost::intrusive_ptr<Marker> m = new Marker(kMarkerType_Cue, std::move(name), point.sampleOffset, 0, std::move(note));
        // The entry is read and not moved out, so each cue point that repeats an ID gets the type
        // and length too. Without an entry the marker stays a cue of length 0.
        if (auto it = entries.texts.find(point.id); it != entries.texts.end()) {
            m->SetMarkerType(TypeOfPurpose(it->second.purpose));
            m->SetStartAndLength(point.sampleOffset, it->second.length, false);
        }
        byID.emplace(point.id, m); // of repeated IDs the first keeps the playlist's references
        markers.push_back(m);
    }

    std::vector<chunks::PlaySegment> segments;
    if (FindChunk(resources, ChunkFamily::Riff, "plst", bytes, damaged, Always) &&
        !chunks::ParsePlaylist(bytes, segments))
        damaged = true;
    // Items point at the very Marker objects in the list, and several segments may share one. A
    // segment whose cue ID is unknown is dropped without counting as damage.
    for (const auto& s : segments)
        if (auto it = byID.find(s.cueID); it != byID.end())
            items.push_back(new PlayListItem(it->second, s.loops));
    return !damaged;
}

bool ExtractMarkersFromAiffData(const MetadataResourceList& resources, MarkerList& markers)
{
    markers.clear();
    bool damaged = false;
    std::string bytes;
    std::vector<chunks::AiffMarker> marks;
    if (FindChunk(resources, ChunkFamily::Aiff, "MARK", bytes, damaged, Always) && !chunks::ParseMark(bytes, marks))
        damaged = true;
    // Only a name and a position are passed on, so each marker comes out as a cue.
    for (const auto& mark : marks)
        markers.push_back(new Marker(kMarkerType_Cue, mark.name, mark.position));
    return !damaged;
}

// Builds the three chunk bodies in full before touching resources, tying them together by the IDs
// given out in the first loop. On false the resource list is unchanged.
bool InsertMarkersIntoRiffData(MetadataResourceList& resources, const MarkerList& markers,
                               const PlayListItemList& items)
{
    // adtl starts with its list type, so a size of 4 later means that no entry was added.
    std::string cue, adtl = "adtl", plst;
    std::unordered_map<const Marker*, uint32_t> ids;
    uint32_t count = 0;
    for (const auto& m : markers) {
        // A marker skipped here gets no ID, so its playlist items drop out below as well. The same
        // object listed twice is written once, and a negative length counts as 0.
        if (!m || ids.count(m.get()) || !Fits32(m->GetStart()) || !Fits32(std::max<int64_t>(m->GetLength(), 0)))
            continue;
        // IDs run from 1 in writing order, so count is both the last ID and the number of points
        // written.
        const uint32_t id = ++count;
        ids.emplace(m.get(), id);
        const auto start = static_cast<uint32_t>(m->GetStart());
        // Each cue point takes 24 bytes: six fields of four bytes, with the sample position in the
        // second and the last.
        PutLe32(cue, id);
        PutLe32(cue, start); // play order position
        cue += "data";
        PutLe32(cue, 0); // chunk start
        PutLe32(cue, 0); // block start
        PutLe32(cue, start);

        std::string body;
        if (const std::string name = ChunkText(m->GetName()); !name.empty()) {
            body.clear();
            PutLe32(body, id);
            body += name;
            body += '\0';
            AppendSubChunk(adtl, "labl", body);
        }
        if (const std::string note = ChunkText(m->GetDescription(false)); !note.empty()) {
            body.clear();
            PutLe32(body, id);
            body += note;
            body += '\0';
            AppendSubChunk(adtl, "note", body);
        }
        const MarkerType type = KnownType(m->GetMarkerType());
        // A plain cue without a range needs no entry, since reading falls back to exactly that. A
        // track marker of length 0 still gets one, or its type would be lost.
        if (m->IsRange() || type != kMarkerType_Cue) {
            body.clear();
            PutLe32(body, id);
            PutLe32(body, static_cast<uint32_t>(std::max<int64_t>(m->GetLength(), 0)));
            // Four characters without a terminator, as the field has a fixed width.
            body.append(PurposeOf(type), 4);
            PutLe16(body, 0); // country
            PutLe16(body, 0); // language
            PutLe16(body, 0); // dialect
            PutLe16(body, 0); // code page
            AppendSubChunk(adtl, "ltxt", body);
        }
    }
    // The count goes in front only now, because skipped markers make it unknown until the loop
    // ends. Two points give 4 + 2 * 24 = 52 bytes.
    std::string head;
    PutLe32(head, count);
    cue.insert(0, head);

    uint32_t segments = 0;
    for (const auto& item : items) {
        // A null item, or one whose marker was not written, has no ID to refer to and is left out.
        auto it = item ? ids.find(item->GetMarker().get()) : ids.end();
        if (it == ids.end())
            continue;
        ++segments;
        PutLe32(plst, it->second);
        PutLe32(plst, static_cast<uint32_t>(std::max<int64_t>(item->GetMarker()->GetLength(), 0)));
        PutLe32(plst, item->GetNumLoops());
    }
    head.clear();
    PutLe32(head, segments);
    plst.insert(0, head);

    // All three sizes are tested before the first Replace, so a refusal cannot leave new cue
    // points beside an old playlist.
    if (TooLarge(cue.size()) || TooLarge(adtl.size()) || TooLarge(plst.size()))
        return false;
    auto riff = [](const char* id) {
        return [id](const MetadataResource& r) { return IsChunk(r, ChunkFamily::Riff, id); };
    };
    // The type ID alone does not tell an adtl list from another LIST chunk, so the first four
    // bytes decide. Lists of other kinds, and any whose type cannot be read, stay in place.
    auto adtlList = [](const MetadataResource& r) {
        if (!IsChunk(r, ChunkFamily::Riff, "LIST"))
            return false;
        char type[4];
        return r.GetSize() >= 4 && r.ReadBytes(0, 4, type) && std::string_view(type, 4) == "adtl";
    };
    using Chunk = std::optional<std::string>;
    // An empty optional removes the old chunk without putting a new one in, so clearing the
    // markers also clears what was stored.
    Replace(resources, riff("cue "), ChunkFamily::Riff, "cue ", count ? Chunk(cue) : Chunk());
    Replace(resources, adtlList, ChunkFamily::Riff, "LIST", adtl.size() > 4 ? Chunk(adtl) : Chunk());
    Replace(resources, riff("plst"), ChunkFamily::Riff, "plst", segments ? Chunk(plst) : Chunk());
    return true;
}

// Writes cues only; markers of the track, cart and subclip types are passed over, as are positions
// that do not fit 32 bits.
bool InsertMarkersIntoAiffData(MetadataResourceList& resources, const MarkerList& markers)
{
    std::string mark;
    uint16_t count = 0;
    for (const auto& m : markers) {
        if (!m || KnownType(m->GetMarkerType()) != kMarkerType_Cue || !Fits32(m->GetStart()))
            continue;
        if (count == std::numeric_limits<int16_t>::max())
            break; // marker IDs are positive 16-bit numbers
        ++count;
        PutBe16(mark, count);
        PutBe32(mark, static_cast<uint32_t>(m->GetStart()));
        std::string name = ChunkText(m->GetName());
        // The name's length is stored in one byte. cut is the first byte dropped: if a two-byte
        // character sits at 254 and 255, byte 255 is a continuation byte, cut steps back to 254
        // and the whole character goes.
        if (name.size() > 255) {
            size_t cut = 255;
            while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
                --cut; // not inside a character
            name.resize(cut);
        }
        mark += static_cast<char>(name.size());
        mark += name;
        // Length byte and name together must be even: a 4-byte name makes 5 and gets a pad byte, a
        // 5-byte name makes 6 and gets none. The length byte does not count the pad.
        if ((name.size() + 1) & 1)
            mark += '\0';
    }
    std::string head;
    PutBe16(head, count);
    mark.insert(0, head);
    if (TooLarge(mark.size()))
        return false;
    Replace(
        resources, [](const MetadataResource& r) { return IsChunk(r, ChunkFamily::Aiff, "MARK"); }, ChunkFamily::Aiff,
        "MARK", count ? std::optional<std::string>(mark) : std::nullopt);
    return true;
}

} // namespace hbe
