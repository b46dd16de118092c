#pragma once
// A piece of metadata a media file carries besides its audio: a chunk of a WAV or AIFF file, the
// XMP packet, or anything a media-import handler hands over. The type identifier tells what it
// holds; the location hint is its place in its file, passed through untouched.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/Guid.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class MetadataResource : public zvcore::utility::RefCountedObject {
public:
    ~MetadataResource() override;

    virtual zvcore::utility::Guid GetTypeID() const = 0;
    virtual int64_t GetSize() const = 0;
    /// Reads `count` bytes from `offset`; false, with nothing promised about `destination`, when
    /// they are not all there.
    virtual bool ReadBytes(int64_t offset, int64_t count, void* destination) const = 0;
    /// No place in a file: -1.
    virtual double GetLocationHint() const = 0;

    /// The type of the resource that holds the XMP packet.
    static zvcore::utility::Guid GetXmpMetadataResourceID();
};

using MetadataResourceList = std::vector<boost::intrusive_ptr<MetadataResource>>;

} // namespace hbe
