#pragma once
// The view state undo puts back around an action: the time selection and the action region of a
// document, captured when the restorer is made. The waveform and multitrack restorers extend it.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "zvundo/StateRestorer.h"

namespace app {

class Document;

class DocumentStateRestorer : public zvundo::StateRestorer {
public:
    /// Captures the selection start (GetSelectionLeft), its length and the action region.
    explicit DocumentStateRestorer(boost::intrusive_ptr<Document> document);
    ~DocumentStateRestorer() override;

    /// Sets the selection (moving the play position to its start when it is empty, and only if it
    /// stood at the start otherwise), finalizes it and sets the action region.
    void RestoreState() override;
    /// True when the other holds the same four values (the documents are not compared).
    /// @pre `other` is a DocumentStateRestorer; anything else violates the contract and throws.
    bool MergeIn(boost::intrusive_ptr<zvundo::StateRestorer> other) override;

    /// Overwrite the captured values (the recording sets where its block starts).
    void SetTimeSelection(long long left, long long length);
    void SetActionRegion(long long left, long long length);

private:
    boost::intrusive_ptr<Document> document_;
    int64_t selectionLeft_;
    int64_t selectionLength_;
    int64_t actionRegionLeft_;
    int64_t actionRegionLength_;
};

} // namespace app
