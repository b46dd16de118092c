#pragma once
// What a media file carries besides its audio: the XMP packet, the file's other metadata resources
// ("unknown metadata": RIFF and AIFF chunks and whatever the media-import layer hands over), the
// markers and the playlist. An asset owns one; documents reach it through their asset.
//
// Markers live in three places in a file: the XMP packet, the RIFF chunks (with the playlist) and
// the AIFF chunks. SetReadyForUse builds the marker container from them once; from then on the
// container is the master copy, and UpdateXMPFromMarkers writes it back (SerializeOut into the
// stored copy of the packet).
//
// Main thread only. Copies are made with Clone, never by copying the object.

#include <cstdint>
#include <memory>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "hbe/MetadataResource.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

struct __XMPMeta__;

namespace hbe {
class MarkerContainer;
class PlayList;
class XmpMetadata;
} // namespace hbe

namespace zvcore::proplist {
class PropList;
}

namespace app {

class MetadataEditor;

class Metadata : public zvcore::utility::RefCountedObject {
public:
    /// Resources up to this size are cached in memory, larger ones in a file of their own.
    static constexpr int64_t kMaxMemoryResourceSize = 131072;
    /// Resources above this size are not cached (and an XMP resource above it is not read).
    static constexpr int64_t kMaxResourceSize = 104857600;
    /// Larger resources are copied through one buffer of this size.
    static constexpr int64_t kResourceCopyChunkSize = 1048576;

    /// A fresh marker container and playlist, no XMP metadata, no resources.
    Metadata();
    ~Metadata() override;
    Metadata(const Metadata&) = delete;
    Metadata& operator=(const Metadata&) = delete;

    // Filling.
    /// Appends every resource that is not the XMP packet to the resource list. With `readXmp`, the
    /// last XMP resource that reads gives the packet (cut at its first zero byte); one whose size is
    /// negative or above kMaxResourceSize does not read. Then the XMP metadata is replaced by a new
    /// one made from the packet (empty without one), and its result is returned.
    bool Initialize(const hbe::MetadataResourceList& resources, bool readXmp);
    /// Reads the packet of the file into the XMP metadata (made first when there is none).
    /// `unreadable` comes back true when the file holds metadata that could not be read.
    bool InitializeFromFile(const zvcore::UTF16String& path, bool& unreadable);
    /// Replaces the packet of the XMP metadata (made first when there is none).
    bool InitializeXmp(const std::string& packet);
    /// The same with a copy of `saved`'s packet, taken without writing it out and reading it back.
    bool InitializeXmp(const hbe::XmpMetadata& saved);

    // Parts.
    /// May be null (before Initialize, SerializeIn or InitializeXmp).
    boost::intrusive_ptr<hbe::XmpMetadata> GetXmpMetadata() const;
    /// The XMP model's packet object; null without XMP metadata.
    __XMPMeta__* GetXMPMetaRef() const;
    /// Never null.
    boost::intrusive_ptr<hbe::MarkerContainer> GetMarkerContainer() const;
    /// Bound to the marker container: items leave it with their markers.
    hbe::PlayList& GetPlayList();
    const hbe::PlayList& GetPlayList() const;
    /// Replaces `resources` by the resource list (the resources themselves are shared); passing
    /// the metadata's own list changes nothing.
    void GetUnknownMetadata(hbe::MetadataResourceList& resources) const;
    /// The packet's estimated size plus the sizes of the resources (negative sizes count as 0).
    int64_t GetEstimatedSize() const;

    /// Forwarded to the XMP metadata; without one, false and nothing.
    bool IsReadOnly() const;
    void SetReadOnly(bool readOnly);

    /// A new editor bound to this metadata on every call.
    boost::intrusive_ptr<MetadataEditor> GetEditor();

    /// An independent copy: the packet and the markers and playlist are copied, each resource is
    /// cached as CreateCachedResourceList would, or shared where it cannot be copied (too large, or
    /// its bytes do not read), so a copy never has fewer resources than its source.
    boost::intrusive_ptr<Metadata> Clone() const;

    /// Replaces `destination` by copies of `source` that no longer depend on the media file: up to
    /// kMaxMemoryResourceSize bytes in memory, larger ones in a file of their own, copied in
    /// pieces of kResourceCopyChunkSize. A resource above kMaxResourceSize is left out and sets
    /// `tooLarge`. False at the first resource that cannot be read or written (a negative size
    /// counts as such); `destination` then keeps the copies made before it. Touches only its
    /// arguments, so it may run on any thread.
    static bool CreateCachedResourceList(const hbe::MetadataResourceList& source,
                                         hbe::MetadataResourceList& destination, bool& tooLarge);

    // Markers and XMP kept in step; every sample rate is the document's.
    /// Builds the markers and the playlist when the container is empty, enforces the marker-type
    /// rules and marks the XMP metadata ready for use.
    void SetReadyForUse(int32_t sampleRate);
    /// The sample rate the last SetReadyForUse was given; 0 before any. A clone keeps it.
    int32_t GetReadyForUseSampleRate() const;
    /// The markers the file held beyond the hbe::kMaxMarkersRead that its first SetReadyForUse
    /// read (the first ones of the file); 0 when every marker was read.
    size_t GetMarkersLeftOut() const;
    /// Refills the markers from the XMP metadata: the primary markers only into an empty
    /// container, the secondary markers in every case.
    void UpdateMarkersFromXMP(int32_t sampleRate);
    /// Writes the markers into the XMP metadata and, with the playlist, into the RIFF and AIFF
    /// resources (which are replaced, never written in place).
    void UpdateXMPFromMarkers(int32_t sampleRate);

    // The property-list form: the packet with the markers written into it ("Xmp"), the playlist
    // as pairs of marker position and loop count ("kPlayList"), and, when markers of different
    // types share a start, their types in container order ("kMarkerOrder"), which the packet
    // cannot tell.
    /// Clears `list` and writes the entries. The markers go into the stored packet only: the
    /// metadata's own packet stays as it is (the container is the master copy), and no packet
    /// node is made for each marker.
    void SerializeOut(zvcore::proplist::PropList& list, int32_t sampleRate) const;
    /// Restores the packet and appends the stored playlist items, resolved against the markers in
    /// the container. With an empty container (a metadata being restored) the pairs are kept, and
    /// the next SetReadyForUse resolves them against the markers it builds from the packet.
    /// False when an entry is missing, the packet does not read or a position names no marker.
    bool SerializeIn(const zvcore::proplist::PropList& list);

private:
    struct Impl;

    void InitializeMarkers(int32_t sampleRate);
    void FixMarkersForHv3CartBehavior();

    std::unique_ptr<Impl> impl_;
};

} // namespace app
