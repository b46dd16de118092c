/*
 * Turns the raw bodies of cue, label, playlist, AIFF marker, broadcast-wave and iXML chunks into
 * plain structures. The parsers expect the body without its eight-byte chunk header and keep no
 * state between calls. Binary counts are checked by dividing the bytes present by the smallest
 * entry size, before memory is reserved for them. ParseAdtl and ParseMark can leave the entries
 * read so far when they return false, so the result must be checked before the output is used.
 */
#include "chunks/ChunkFormats.h"

#include <algorithm>
#include <charconv>

#include "chunks/ChunkSource.h"
#include "zvcore/UTF16String.h"
#include "zvcore/xml/XmlTree.h"

namespace hbe::chunks {

bool ParseCue(std::string_view bytes, std::vector<CuePoint>& points, size_t limit, size_t* leftOut)
{
    points.clear();
    if (leftOut)
        *leftOut = 0;
    if (bytes.size() < 4)
        return false;
    const uint32_t count = Le32(Bytes(bytes));
    // A count of 4 bytes, then 24 per point: 52 bytes hold (52 - 4) / 24 = 2 points, so a count of
    // 3 is refused. Bytes after the last point are ignored.
    if (count > (bytes.size() - 4) / 24)
        return false;
    const size_t taken = std::min<size_t>(count, limit);
    if (leftOut)
        *leftOut = count - taken;
    points.reserve(taken);
    for (size_t i = 0; i < taken; ++i) {
        const unsigned char* p = Bytes(bytes) + 4 + 24 * static_cast<size_t>(i);
        // The id comes first in the 24 bytes and the sample offset last, at byte 20; the fields
        // between are passed over.
        points.push_back({Le32(p), Le32(p + 20)});
    }
    return true;
}

bool IsAdtlList(std::string_view bytes) { return bytes.size() >= 4 && bytes.substr(0, 4) == "adtl"; }

bool ParseAdtl(std::string_view bytes, AdtlEntries& entries)
{
    entries = {};
    if (!IsAdtlList(bytes))
        return false;
    size_t pos = 4;
    while (pos < bytes.size()) {
        if (bytes.size() - pos < 8)
            return false;
        const std::string_view id = bytes.substr(pos, 4);
        const uint32_t size = Le32(Bytes(bytes) + pos + 4);
        // Compared with what is left instead of added to pos, so a huge size cannot wrap around.
        // The test for 8 bytes above keeps this subtraction from going below zero.
        if (size > bytes.size() - pos - 8)
            return false;
        const std::string_view body = bytes.substr(pos + 8, size);
        if (id == "labl" || id == "note") {
            if (body.size() < 4)
                return false;
            auto& target = id == "labl" ? entries.labels : entries.notes;
            // emplace keeps the first text of a cue id; a later one with the same id is dropped.
            target.emplace(Le32(Bytes(body)), DecodeText(body.substr(4)));
        } else if (id == "ltxt") {
            if (body.size() < 20)
                return false;
            AdtlText text;
            text.length = Le32(Bytes(body) + 4);
            text.purpose = std::string(body.substr(8, 4));
            entries.texts.emplace(Le32(Bytes(body)), std::move(text));
        }
        // A missing pad byte after the last entry is common; tolerate it.
        pos += 8 + static_cast<size_t>(size) + (size & 1);
    }
    return true;
}

bool ParsePlaylist(std::string_view bytes, std::vector<PlaySegment>& segments)
{
    segments.clear();
    if (bytes.size() < 4)
        return false;
    const uint32_t count = Le32(Bytes(bytes));
    if (count > (bytes.size() - 4) / 12)
        return false;
    segments.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned char* p = Bytes(bytes) + 4 + 12 * static_cast<size_t>(i);
        segments.push_back({Le32(p), Le32(p + 4), Le32(p + 8)});
    }
    return true;
}

// Entries vary in length, so the count test only bounds the reserve. The smallest case is one
// empty name without its pad: 2 + 7 = 9 bytes, and (9 - 1) / 8 = 1 marker passes.
bool ParseMark(std::string_view bytes, std::vector<AiffMarker>& markers)
{
    markers.clear();
    if (bytes.size() < 2)
        return false;
    const uint16_t count = Be16(Bytes(bytes));
    // Each marker takes at least 8 bytes (id, position, an empty name and its pad byte); the
    // last one may lack its pad byte.
    if (count > (bytes.size() - 1) / 8)
        return false;
    markers.reserve(count);
    size_t pos = 2;
    for (uint16_t i = 0; i < count; ++i) {
        if (bytes.size() - pos < 7)
            return false;
        const unsigned char* p = Bytes(bytes) + pos;
        const auto id = static_cast<int16_t>(Be16(p));
        const uint32_t position = Be32(p + 2);
        const size_t length = p[6];
        const size_t nameBytes = 1 + length + ((1 + length) & 1); // count byte, text, pad to even
        if (nameBytes > bytes.size() - pos - 6) {
            // Some writers leave out the last pad byte.
            if (1 + length > bytes.size() - pos - 6)
                return false;
        }
        markers.push_back({id, position, DecodeText(bytes.substr(pos + 7, length))});
        // A last name without its pad byte takes pos one past the end. It is pulled back below,
        // because bytes.size() - pos is unsigned and would wrap if another marker were expected.
        pos += 6 + nameBytes;
        if (pos > bytes.size())
            pos = bytes.size();
    }
    return true;
}

namespace {

// Strict check: overlong forms, surrogates and values above 0x10FFFF fail as well as broken
// sequences. Empty text passes.
bool IsUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        int extra = *p < 0x80 ? 0 : (*p & 0xE0) == 0xC0 ? 1 : (*p & 0xF0) == 0xE0 ? 2 : (*p & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || end - p <= extra)
            return false;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 1, 2 or 3
        // following bytes. C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        uint32_t c = extra == 0 ? *p : *p & (0x3F >> extra);
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (p[i] & 0x3F);
        }
        static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

} // namespace

std::u16string DecodeText(std::string_view bytes)
{
    const size_t zero = bytes.find('\0');
    if (zero != std::string_view::npos)
        bytes = bytes.substr(0, zero);
    if (IsUtf8(bytes))
        return zvcore::UTF8to16(bytes);
    // Each byte becomes the character of the same number, so a lone 0xE9 gives U+00E9 and no input
    // is refused.
    std::u16string text;
    text.reserve(bytes.size());
    for (char c : bytes)
        text += static_cast<char16_t>(static_cast<unsigned char>(c));
    return text;
}

namespace {

std::string FixedText(std::string_view field)
{
    // Without a zero byte this is npos, and substr then takes the whole field.
    const size_t zero = field.find('\0');
    std::string text(field.substr(0, zero));
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

const zvcore::xml::XmlElement* Child(const zvcore::xml::XmlElement& e, std::string_view local)
{
    for (const auto& c : e.children)
        if (c.ns.empty() && c.local == local)
            return &c;
    return nullptr;
}

// Reads a one-based number and gives it zero-based: " 2 " yields 1. Spaces are trimmed first
// because from_chars does not skip them. Zero, negative, overflowing or partly numeric text such
// as "2a" fails and leaves `value` as it was.
bool Index(const zvcore::xml::XmlElement& track, std::string_view local, int64_t& value)
{
    const zvcore::xml::XmlElement* e = Child(track, local);
    if (!e)
        return false;
    std::string_view text = e->text;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    int64_t oneBased = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), oneBased);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || oneBased < 1)
        return false;
    value = oneBased - 1;
    return true;
}

} // namespace

bool ParseBext(std::string_view bytes, BextFields& fields)
{
    // The first 346 bytes are enough, so a caller may pass just the head of a longer chunk.
    if (bytes.size() < kBextTimeReferenceEnd)
        return false;
    // Texts padded with spaces end where the spaces start.
    const auto text = [&](size_t at, size_t size) { return FixedText(zvcore::UTF16to8(DecodeText(bytes.substr(at, size)))); };
    fields.description = text(0, 256);
    fields.originator = text(256, 32);
    fields.originatorReference = text(288, 32);
    fields.originationDate = FixedText(bytes.substr(320, 10));
    fields.originationTime = FixedText(bytes.substr(330, 8));
    fields.timeReference = Le64(Bytes(bytes) + 338);
    return true;
}

bool ParseIXmlTrackList(std::string_view bytes, std::optional<std::vector<iXMLTrack>>& tracks)
{
    tracks.reset();
    const size_t zero = bytes.find('\0');
    if (zero != std::string_view::npos)
        bytes = bytes.substr(0, zero);
    zvcore::xml::XmlDocument doc;
    zvcore::xml::XmlReadLimits limits;
    limits.maxBytes = kMaxXmlChunkSize;
    if (!zvcore::xml::ReadXmlDocument(bytes, doc, limits))
        return false;
    // A document without this element succeeds with `tracks` empty, while a list without usable
    // tracks gives an empty vector; callers can tell the two apart.
    const zvcore::xml::XmlElement* list = Child(doc.root, "TRACK_LIST");
    if (!list)
        return true;
    std::vector<iXMLTrack> result;
    for (const auto& track : list->children) {
        if (!track.ns.empty() || track.local != "TRACK")
            continue;
        iXMLTrack entry;
        if (!Index(track, "CHANNEL_INDEX", entry.channelIndex) || !Index(track, "INTERLEAVE_INDEX", entry.interleaveIndex))
            continue; // a track without its indices cannot be matched to a channel
        if (const auto* name = Child(track, "NAME"))
            entry.name = zvcore::UTF8to16(name->text);
        if (const auto* function = Child(track, "FUNCTION"))
            entry.function = zvcore::UTF8to16(function->text);
        result.push_back(std::move(entry));
    }
    tracks = std::move(result);
    return true;
}

} // namespace hbe::chunks
