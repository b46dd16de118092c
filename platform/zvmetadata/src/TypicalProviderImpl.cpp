/*
 * Holds one packet and a signal; both resets swap the packet first and then run the connected
 * slots on the calling thread.
 */
#include "zvmetadata/TypicalProviderImpl.h"

#include <boost/signals2/signal.hpp>

#include "xmp/XMPMeta.h"

namespace zvmetadata {

struct TypicalProviderImpl::Impl {
    // Holds a counted reference, while MetaDataAccess returns a bare pointer: after a reset, an
    // earlier pointer is good only if something else holds that packet.
    boost::intrusive_ptr<__XMPMeta__> meta;
    boost::signals2::signal<void(bool)> reset;
};

TypicalProviderImpl::TypicalProviderImpl(__XMPMeta__* meta) : impl_(std::make_unique<Impl>())
{
    impl_->meta = meta;
}

TypicalProviderImpl::~TypicalProviderImpl() = default;

__XMPMeta__* TypicalProviderImpl::MetaDataAccess() const { return impl_->meta.get(); }

void TypicalProviderImpl::ResetMetaData(__XMPMeta__* meta, bool sameDocument)
{
    // Assigned before the signal, so a slot that calls MetaDataAccess already gets the new packet.
    impl_->meta = meta;
    impl_->reset(sameDocument);
}

void TypicalProviderImpl::ResetToEmptyMetaData(bool sameDocument)
{
    impl_->meta = __XMPMeta__::Create();
    impl_->reset(sameDocument);
}

boost::signals2::connection TypicalProviderImpl::ConnectMetaDataReset(std::function<void(bool)> slot)
{
    return impl_->reset.connect(std::move(slot));
}

} // namespace zvmetadata
