#pragma once
// The client handle of an XMP packet. Each handle holds one client reference to its packet:
// construction and assignment add one to the packet taken, assignment and destruction drop one
// from the packet left. Only `TXMPMeta<std::string>` is built.

#include <cstdint>
#include <string>

struct __XMPMeta__;

template <class tStringObj>
class TXMPMeta {
public:
    /// A new, empty packet.
    TXMPMeta();
    /// A handle on an existing packet. @throws XMP_Error for a null packet.
    explicit TXMPMeta(__XMPMeta__* xmpRef);
    TXMPMeta(const TXMPMeta& original);
    TXMPMeta& operator=(const TXMPMeta& rhs);
    ~TXMPMeta();

    /// A handle on a deep, independent copy of the packet. Only options 0 are known.
    /// @throws XMP_Error for other options.
    TXMPMeta Clone(uint32_t options = 0) const;

    /// The packet this handle refers to; valid while a reference is held.
    __XMPMeta__* GetInternalRef() const { return xmpRef_; }

private:
    __XMPMeta__* xmpRef_;
};

extern template class TXMPMeta<std::string>;
using SXMPMeta = TXMPMeta<std::string>;
