#pragma once
// A metadata resource held in memory: a copy of the bytes it is made from.

#include <vector>

#include "hbe/MetadataResource.h"

namespace hbe {

class MetadataResourceBuffer : public MetadataResource {
public:
    /// Copies `size` bytes from `data` (a negative size counts as 0).
    MetadataResourceBuffer(const zvcore::utility::Guid& typeID, const void* data, int32_t size);

    zvcore::utility::Guid GetTypeID() const override { return typeID_; }
    int64_t GetSize() const override { return static_cast<int64_t>(bytes_.size()); }
    bool ReadBytes(int64_t offset, int64_t count, void* destination) const override;
    double GetLocationHint() const override { return locationHint_; }
    void SetLocationHint(double hint) { locationHint_ = hint; }

private:
    zvcore::utility::Guid typeID_;
    std::vector<unsigned char> bytes_;
    double locationHint_ = -1;
};

} // namespace hbe
