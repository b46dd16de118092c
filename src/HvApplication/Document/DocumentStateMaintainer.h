#pragma once
// A restorer that keeps only the action region: the whole document as long as it was when the
// maintainer was made. The effects-rack context and the marker editing attach it to their actions.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "zvundo/StateRestorer.h"

namespace app {

class Document;

class DocumentStateMaintainer : public zvundo::StateRestorer {
public:
    /// Captures the document's duration.
    explicit DocumentStateMaintainer(boost::intrusive_ptr<Document> document);
    ~DocumentStateMaintainer() override;

    /// Sets the action region to 0 and the captured duration, whatever the document's now.
    void RestoreState() override;
    /// True when the other holds the same region.
    /// @pre `other` is a DocumentStateMaintainer; anything else violates the contract and throws.
    bool MergeIn(boost::intrusive_ptr<zvundo::StateRestorer> other) override;

private:
    boost::intrusive_ptr<Document> document_;
    int64_t actionRegionLeft_;
    int64_t actionRegionLength_;
};

} // namespace app
