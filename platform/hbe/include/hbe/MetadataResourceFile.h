#pragma once
// A metadata resource held in a file of its own, for resources too large to keep in memory. The
// file sits in the application's temporary folder and is unlinked at once, so it goes with the
// resource (or the process) and never outlives them.

#include "hbe/MetadataResource.h"

namespace hbe {

class MetadataResourceFile : public MetadataResource {
public:
    /// An empty resource. When no backing file can be made, every write fails.
    explicit MetadataResourceFile(const zvcore::utility::Guid& typeID);
    ~MetadataResourceFile() override;
    MetadataResourceFile(const MetadataResourceFile&) = delete;
    MetadataResourceFile& operator=(const MetadataResourceFile&) = delete;

    zvcore::utility::Guid GetTypeID() const override { return typeID_; }
    /// The end of the furthest write.
    int64_t GetSize() const override { return size_; }
    bool ReadBytes(int64_t offset, int64_t count, void* destination) const override;
    double GetLocationHint() const override { return locationHint_; }
    void SetLocationHint(double hint) { locationHint_ = hint; }

    /// Writes `count` bytes at `offset`; the resource grows to cover them. False when the bytes
    /// could not all be written.
    bool WriteBytes(int64_t offset, int64_t count, const void* source);

private:
    zvcore::utility::Guid typeID_;
    int fd_ = -1;
    int64_t size_ = 0;
    double locationHint_ = -1;
};

} // namespace hbe
