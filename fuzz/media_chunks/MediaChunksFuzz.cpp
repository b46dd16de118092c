// Whatever the bytes, the chunk reader and the marker readers stay within them; what they read
// writes back into chunks and into a packet and reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "hbe/MarkerChunks.h"
#include "hbe/MediaChunks.h"
#include "hbe/XmpMetadata.h"

using namespace hbe;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool SameMarker(const Marker& a, const Marker& b)
{
    return a.GetStart() == b.GetStart() && a.GetLength() == b.GetLength() && a.GetMarkerType() == b.GetMarkerType();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    MetadataResourceList resources;
    MediaChunkReport report;
    if (!ReadMetadataChunksFromMemory(bytes, resources, &report)) {
        Check(resources.empty());
        return 0;
    }

    std::string packet;
    for (const auto& r : resources) {
        std::string content(static_cast<size_t>(r->GetSize()), '\0');
        Check(r->ReadBytes(0, r->GetSize(), content.data()));
        if (r->GetTypeID() == MetadataResource::GetXmpMetadataResourceID())
            packet = content;
        else
            Check(r->GetSize() <= static_cast<int64_t>(size)); // chunk resources lie inside the input
    }

    // RIFF markers and playlist: written into chunks and read back, they are the same.
    MarkerList markers;
    PlayListItemList items;
    ExtractMarkersFromRiffData(resources, markers, items);
    MetadataResourceList rewritten = resources;
    Check(InsertMarkersIntoRiffData(rewritten, markers, items));
    MarkerList again;
    PlayListItemList againItems;
    Check(ExtractMarkersFromRiffData(rewritten, again, againItems));
    Check(again.size() == markers.size() && againItems.size() == items.size());
    for (size_t i = 0; i < markers.size(); ++i)
        Check(SameMarker(*markers[i], *again[i]) && markers[i]->GetName() == again[i]->GetName());
    for (size_t i = 0; i < items.size(); ++i)
        Check(items[i]->GetNumLoops() == againItems[i]->GetNumLoops());

    // AIFF markers likewise.
    MarkerList aiff;
    ExtractMarkersFromAiffData(resources, aiff);
    Check(InsertMarkersIntoAiffData(rewritten, aiff));
    MarkerList aiffAgain;
    Check(ExtractMarkersFromAiffData(rewritten, aiffAgain));
    Check(aiffAgain.size() == aiff.size());
    for (size_t i = 0; i < aiff.size(); ++i)
        Check(SameMarker(*aiff[i], *aiffAgain[i]));

    // The packet, and every marker in it, read, write and read back.
    boost::intrusive_ptr<XmpMetadata> xmp = new XmpMetadata;
    if (!xmp->Initialize(packet))
        return 0;
    MarkerList all = markers;
    all.insert(all.end(), aiff.begin(), aiff.end());
    Check(xmp->SetMarkers(all, 48000));
    std::vector<iXMLTrack> tracks;
    xmp->GetiXMLTrackList(tracks);
    std::string payload;
    xmp->GetPayload(payload);
    boost::intrusive_ptr<XmpMetadata> reread = new XmpMetadata;
    Check(reread->Initialize(payload));
    MarkerList primary, secondary;
    reread->GetPrimaryMarkers(primary, 48000);
    reread->GetSecondaryMarkers(secondary, 48000);
    Check(primary.size() + secondary.size() == all.size());
    std::vector<iXMLTrack> tracksAgain;
    reread->GetiXMLTrackList(tracksAgain);
    Check(tracksAgain.size() == tracks.size());
    return 0;
}
