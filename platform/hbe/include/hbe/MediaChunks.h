#pragma once
// The chunks of WAV (RIFF, RF64) and AIFF (AIFF, AIFC) files as metadata resources.
//
// Every chunk but the audio and its format becomes one resource, in file order, whose type is
// made from the container family and the chunk ID and whose location hint is the chunk's offset.
// The XMP chunk becomes the XMP resource, with the time reference and date of the "bext" chunk
// and the track list of the "iXML" chunk merged in where the packet lacks them (a packet is made
// for them when the file has none). Chunk resources read their bytes from the file when asked;
// copy them (app::Metadata::CreateCachedResourceList) to keep them beyond the file.
//
// Every size, count and offset is checked against the input: a chunk that runs past the end, a
// header that cannot be read or a marker chunk whose counts do not fit is skipped (or, when its
// bytes are whole, kept but not interpreted) and reported, never read beyond the input.

#include <string>
#include <string_view>
#include <vector>

#include "hbe/MetadataResource.h"
#include "zvcore/UTF16String.h"

namespace hbe {

enum class ChunkFamily : uint8_t { Riff, Aiff };

/// The resource type of a chunk; `chunkID` is the four characters of the chunk's ID (a nil
/// identifier for any other length).
zvcore::utility::Guid GetChunkResourceTypeID(ChunkFamily family, std::string_view chunkID);
/// The family and chunk ID of a chunk resource type; false for any other type.
bool GetChunkOfResourceType(const zvcore::utility::Guid& typeID, ChunkFamily& family, std::string& chunkID);

struct MediaChunkReport {
    /// A chunk was skipped or could not be interpreted.
    bool damaged = false;
    /// One line per skipped or uninterpreted chunk, naming the chunk and its offset.
    std::vector<std::string> problems;
};

/// Replaces `resources` by the chunks of the file. False when the file cannot be opened or is no
/// WAV or AIFF file (the list is then empty).
bool ReadMetadataChunksFromFile(const zvcore::UTF16String& path, MetadataResourceList& resources,
                                MediaChunkReport* report = nullptr);
/// The same for the bytes of a file in memory; the resources keep a copy of the bytes.
bool ReadMetadataChunksFromMemory(std::string_view bytes, MetadataResourceList& resources,
                                  MediaChunkReport* report = nullptr);

} // namespace hbe
