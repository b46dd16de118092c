#pragma once
// A provider over one packet it holds a reference to. Resetting hands the panel another packet
// (or an empty one) and tells the panel's listeners, with the flag the resetting code gives: true
// when the packet shown was replaced by a newer state of the same document, false for another
// document.

#include <functional>
#include <memory>

#include <boost/signals2/connection.hpp>

#include "zvmetadata/MetaDataProvider.h"

namespace zvmetadata {

class TypicalProviderImpl : public MetaDataProvider {
public:
    /// A provider over `meta` (null for none), holding a reference to it.
    explicit TypicalProviderImpl(__XMPMeta__* meta);
    ~TypicalProviderImpl() override;

    __XMPMeta__* MetaDataAccess() const override;

    /// Shows `meta` (null for none) from now on. Called on the panel's thread.
    void ResetMetaData(__XMPMeta__* meta, bool sameDocument);
    /// Shows a new, empty packet from now on.
    void ResetToEmptyMetaData(bool sameDocument);

    /// Connects a slot run after every reset, on the thread that resets, with its flag.
    boost::signals2::connection ConnectMetaDataReset(std::function<void(bool sameDocument)> slot);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zvmetadata
