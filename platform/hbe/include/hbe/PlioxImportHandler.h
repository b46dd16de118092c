#pragma once
// An import handler as the media-import host sees it. The natives implement it; tests set their
// own under any identifier (PlioxHost::SetTestHandler).

#include "hbe/PlioxHost.h"

namespace hbe {

class PlioxImportHandler {
public:
    virtual ~PlioxImportHandler() = default;
    /// The handler's record as listed; the host puts in the identifier it is installed under.
    virtual PlioxInfo GetInfo() const = 0;
    /// Opens the file for the host (see PlioxHost::OpenFileWithOptions). Called on any thread, by
    /// several at once.
    virtual bool Open(const zvcore::UTF16String& path, const zvcore::utility::Guid& id, PlioxFileWrapper& wrapper,
                      PlioxReaderOpenOptions& options) const = 0;
};

} // namespace hbe
