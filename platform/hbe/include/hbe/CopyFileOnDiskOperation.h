#pragma once
// Copies one file byte for byte (a session's video or other media exported with it): read in
// blocks, written beside the destination, flushed, then renamed over it, with progress by bytes.
// A cancel or a failure removes the partial copy and leaves the destination as it was.

#include "hbe/AsyncOperation.h"
#include "zvcore/filesupport/File.h"

namespace hbe {

class CopyFileOnDiskOperation : public AsyncOperation {
public:
    CopyFileOnDiskOperation(const zvcore::UTF16String& progressDescription, const zvcore::UTF16String& generalDescription,
                            const zvcore::filesupport::File& source, const zvcore::filesupport::File& destination);
    ~CopyFileOnDiskOperation() override;

    const zvcore::filesupport::File& GetSource() const { return source_; }
    const zvcore::filesupport::File& GetDestination() const { return destination_; }

protected:
    void Process() override;

private:
    const zvcore::filesupport::File source_;
    const zvcore::filesupport::File destination_;
};

} // namespace hbe
