#pragma once
// Resources, markers and packets for the metadata tests, all through the back end's own classes
// except the one resource kind a test needs to watch: PatternResource.

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "hbe/MetadataResource.h"
#include "hbe/MetadataResourceBuffer.h"
#include "hbe/PlayList.h"
#include "hbe/XmpMetadata.h"

namespace metadatatest {

/// The byte at `offset` of every PatternResource, so a copy can be checked anywhere.
inline unsigned char PatternByte(int64_t offset) { return static_cast<unsigned char>((offset * 131) ^ (offset >> 11)); }

/// A resource of any declared size whose bytes are made on the fly; it records every read and
/// can be told to fail the reads that touch one offset.
class PatternResource : public hbe::MetadataResource {
public:
    PatternResource(int64_t size, zvcore::utility::Guid type = Type(), double hint = 12.5)
        : size_(size), type_(type), hint_(hint)
    {
    }

    static zvcore::utility::Guid Type() { return zvcore::utility::Guid::FromString("0e6a3c8f-8b55-4a35-9c1b-5c7d2a64f1e0"); }

    zvcore::utility::Guid GetTypeID() const override { return type_; }
    int64_t GetSize() const override { return size_; }
    double GetLocationHint() const override { return hint_; }
    bool ReadBytes(int64_t offset, int64_t count, void* destination) const override
    {
        reads.emplace_back(offset, count);
        if (offset < 0 || count < 0 || size_ < 0 || offset > size_ || count > size_ - offset)
            return false;
        if (failAt >= 0 && failAt >= offset && failAt < offset + count)
            return false;
        auto* out = static_cast<unsigned char*>(destination);
        for (int64_t i = 0; i < count; ++i)
            out[i] = PatternByte(offset + i);
        return true;
    }

    int64_t failAt = -1;
    mutable std::vector<std::pair<int64_t, int64_t>> reads;

private:
    int64_t size_;
    zvcore::utility::Guid type_;
    double hint_;
};

/// Whether `r` holds exactly the pattern bytes of its size, read in pieces of up to 1 MiB.
inline bool HoldsPattern(const hbe::MetadataResource& r, int64_t size)
{
    if (r.GetSize() != size)
        return false;
    std::vector<unsigned char> bytes;
    for (int64_t offset = 0; offset < size; offset += int64_t(bytes.size())) {
        bytes.resize(size_t(std::min<int64_t>(1 << 20, size - offset)));
        if (!r.ReadBytes(offset, int64_t(bytes.size()), bytes.data()))
            return false;
        for (size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] != PatternByte(offset + int64_t(i)))
                return false;
    }
    return true;
}

inline boost::intrusive_ptr<hbe::MetadataResource> Buffer(const std::string& bytes,
                                                          zvcore::utility::Guid type = PatternResource::Type())
{
    return new hbe::MetadataResourceBuffer(type, bytes.data(), int32_t(bytes.size()));
}

inline boost::intrusive_ptr<hbe::MetadataResource> XmpResource(const std::string& packet)
{
    return Buffer(packet, hbe::MetadataResource::GetXmpMetadataResourceID());
}

inline boost::intrusive_ptr<hbe::Marker> M(hbe::MarkerType type, const std::u16string& name, int64_t start,
                                          int64_t length = 0)
{
    return new hbe::Marker(type, name, start, length);
}

/// A packet with a title and the given markers, as the back end writes it.
inline std::string Packet(const hbe::MarkerList& markers, int32_t rate = 48000, const std::u16string& title = u"Title")
{
    boost::intrusive_ptr<hbe::XmpMetadata> xmp = new hbe::XmpMetadata;
    xmp->SetAudioTitle(title);
    if (!markers.empty())
        xmp->SetMarkers(markers, rate);
    std::string packet;
    xmp->GetPayload(packet);
    return packet;
}

using MarkerRow = std::tuple<uint32_t, std::u16string, int64_t, int64_t>; // type, name, start, length

inline std::vector<MarkerRow> Rows(const hbe::MarkerList& markers)
{
    std::vector<MarkerRow> rows;
    for (const auto& m : markers)
        rows.emplace_back(m->GetMarkerType(), m->GetName(), m->GetStart(), m->GetLength());
    return rows;
}

inline std::vector<MarkerRow> Rows(const hbe::MarkerContainer& container) { return Rows(container.GetAllMarkers()); }

/// The playlist as (marker name, marker start, loops).
inline std::vector<std::tuple<std::u16string, int64_t, uint32_t>> Items(const hbe::PlayList& playlist)
{
    std::vector<std::tuple<std::u16string, int64_t, uint32_t>> items;
    for (auto it = playlist.GetItemsBegin(); it != playlist.GetItemsEnd(); ++it)
        items.emplace_back((*it)->GetMarker()->GetName(), (*it)->GetMarker()->GetStart(), (*it)->GetNumLoops());
    return items;
}

} // namespace metadatatest
