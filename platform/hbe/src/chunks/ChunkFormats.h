#pragma once
// The layouts of the marker, playlist, broadcast-wave and iXML chunks. Parsers check every count
// against the bytes they are given and answer false for a chunk that does not hold what its
// counts say.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hbe/iXMLTrack.h"

namespace hbe::chunks {

/// Marker chunks larger than this are not read into memory.
constexpr int64_t kMaxMarkerChunkSize = 64ll * 1024 * 1024;
constexpr size_t kMaxXmlChunkSize = 16u * 1024 * 1024;

struct CuePoint {
    uint32_t id;
    uint32_t sampleOffset;
};
/// The first `limit` points; `leftOut`, when given, gets how many more the chunk holds.
bool ParseCue(std::string_view bytes, std::vector<CuePoint>& points, size_t limit = SIZE_MAX,
              size_t* leftOut = nullptr);

struct AdtlText {
    uint32_t length = 0;
    std::string purpose; ///< four characters
};
struct AdtlEntries {
    std::map<uint32_t, std::u16string> labels;
    std::map<uint32_t, std::u16string> notes;
    std::map<uint32_t, AdtlText> texts;
};
/// `bytes` is the body of a "LIST" chunk; false unless it is an "adtl" list read whole.
bool IsAdtlList(std::string_view bytes);
bool ParseAdtl(std::string_view bytes, AdtlEntries& entries);

struct PlaySegment {
    uint32_t cueID;
    uint32_t length;
    uint32_t loops;
};
bool ParsePlaylist(std::string_view bytes, std::vector<PlaySegment>& segments);

struct AiffMarker {
    int16_t id;
    uint32_t position;
    std::u16string name;
};
bool ParseMark(std::string_view bytes, std::vector<AiffMarker>& markers);

/// The text of a chunk string: up to the first zero byte, as UTF-8 when it is valid UTF-8, else
/// one character per byte.
std::u16string DecodeText(std::string_view bytes);

/// The fields of a "bext" chunk merged into packets.
struct BextFields {
    std::string description, originator, originatorReference; ///< as UTF-8
    uint64_t timeReference = 0;
    std::string originationDate; ///< "yyyy-mm-dd" as stored
    std::string originationTime; ///< "hh:mm:ss" as stored
};
/// The size a "bext" chunk must have to hold its time reference.
constexpr size_t kBextTimeReferenceEnd = 346;
bool ParseBext(std::string_view bytes, BextFields& fields);

/// The track list of an iXML document; an empty optional when the document has none. False when
/// the document cannot be read.
bool ParseIXmlTrackList(std::string_view bytes, std::optional<std::vector<iXMLTrack>>& tracks);

} // namespace hbe::chunks
