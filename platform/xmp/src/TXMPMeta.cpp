/*
 * A handle that shares one counted packet: constructors and assignment take a reference, the
 * destructor drops one, and only Clone makes a separate packet.
 */
#include "xmp/TXMPMeta.h"

#include "xmp/XMPMeta.h"
#include "xmp/XMP_Error.h"

template <class tStringObj>
TXMPMeta<tStringObj>::TXMPMeta() : xmpRef_(new __XMPMeta__)
{
    xmpRef_->AddRef();
}

template <class tStringObj>
TXMPMeta<tStringObj>::TXMPMeta(__XMPMeta__* xmpRef) : xmpRef_(xmpRef)
{
    if (!xmpRef_)
        throw XMP_Error(kXMPErr_BadParam, "no packet to refer to");
    xmpRef_->AddRef();
}

template <class tStringObj>
TXMPMeta<tStringObj>::TXMPMeta(const TXMPMeta& original) : xmpRef_(original.xmpRef_)
{
    xmpRef_->AddRef();
}

template <class tStringObj>
TXMPMeta<tStringObj>& TXMPMeta<tStringObj>::operator=(const TXMPMeta& rhs)
{
    __XMPMeta__* old = xmpRef_;
    xmpRef_ = rhs.xmpRef_;
    // The new packet is referenced before the old one is released, so assigning a handle to itself
    // cannot drop the last reference.
    xmpRef_->AddRef();
    old->Release();
    return *this;
}

template <class tStringObj>
TXMPMeta<tStringObj>::~TXMPMeta()
{
    xmpRef_->Release();
}

template <class tStringObj>
TXMPMeta<tStringObj> TXMPMeta<tStringObj>::Clone(uint32_t options) const
{
    if (options != 0)
        throw XMP_Error(kXMPErr_BadOptions, "unknown clone options");
    boost::intrusive_ptr<__XMPMeta__> copy = xmpRef_->Clone();
    // The handle takes its own reference before the local pointer gives up its one, which keeps
    // the copy alive.
    return TXMPMeta(copy.get());
}

template class TXMPMeta<std::string>;
