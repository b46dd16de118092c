#pragma once
// Where the back end keeps its values in a packet: the standard properties, the broadcast-wave
// fields, the iXML track list and the markers. Shared by the metadata object and the chunk
// reader, which merges chunk values into packets.

#include <cstdint>
#include <string>
#include <vector>

#include "chunks/ChunkFormats.h"
#include "hbe/Marker.h"
#include "hbe/iXMLTrack.h"
#include "xmp/XMPNode.h"

struct __XMPMeta__;

namespace hbe::xmpprops {

/// The text of a simple top-level property, or null.
const std::string* Text(const xmp::Node& root, const char* ns, const char* name);
/// Sets a simple top-level property; an empty text removes it.
void SetText(xmp::Node& root, const char* ns, const char* name, const std::string& text);

bool GetTimeReference(const xmp::Node& root, int64_t& value);
void SetTimeReference(xmp::Node& root, int64_t value);

/// False when the packet has no track list.
bool GetTrackList(const xmp::Node& root, std::vector<iXMLTrack>& tracks);
void SetTrackList(xmp::Node& root, const std::vector<iXMLTrack>& tracks);

/// Adds the chunk values the packet lacks.
void MergeBext(xmp::Node& root, const chunks::BextFields& bext);
void MergeTrackList(xmp::Node& root, const std::vector<iXMLTrack>& tracks);

/// Appends the markers of the given types (an OR of MarkerType bits) at `sampleRate`, in packet
/// order; nothing at a rate of 0 or below. An entry whose start, in samples, lies beyond
/// kFarthestFileTime either way, or whose length is negative or beyond it, is left out.
void ReadMarkers(const xmp::Node& root, int32_t sampleRate, uint32_t types, MarkerList& markers);
/// Replaces every marker track by one track per marker type, timed at `sampleRate`.
void WriteMarkers(xmp::Node& root, const MarkerList& markers, int32_t sampleRate);
/// The packet as WriteMarkers would leave it, written without making a node of each marker and
/// with the packet as it was afterwards. @throws XMP_Error
std::string SerializeWithMarkers(__XMPMeta__& meta, const MarkerList& markers, int32_t sampleRate);

} // namespace hbe::xmpprops
