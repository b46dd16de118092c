/*
 * Holds a packet as an object name and a root struct, leaves reading and writing to xmp::rdf, and
 * copies, swaps or empties both parts together.
 */
#include "xmp/XMPMeta.h"

#include "RdfForm.h"

__XMPMeta__::__XMPMeta__() { root_.kind = xmp::NodeKind::Struct; }

__XMPMeta__::~__XMPMeta__() = default;

boost::intrusive_ptr<__XMPMeta__> __XMPMeta__::Create() { return new __XMPMeta__; }

void __XMPMeta__::Parse(std::string_view packet)
{
    // Reads into locals and moves them in only on success, so a packet that fails to parse leaves
    // the old content in place.
    std::string about;
    xmp::Node root;
    xmp::rdf::ReadPacket(packet, about, root);
    about_ = std::move(about);
    root_ = std::move(root);
}

std::string __XMPMeta__::Serialize() const { return xmp::rdf::WritePacket(about_, root_); }

std::string __XMPMeta__::Serialize(const std::vector<ItemSource>& sources) const
{
    return xmp::rdf::WritePacket(about_, root_, sources);
}

boost::intrusive_ptr<__XMPMeta__> __XMPMeta__::Clone() const
{
    boost::intrusive_ptr<__XMPMeta__> copy = Create();
    copy->about_ = about_;
    copy->root_ = root_;
    return copy;
}

void __XMPMeta__::SwapContent(__XMPMeta__& other)
{
    about_.swap(other.about_);
    std::swap(root_, other.root_);
}

void __XMPMeta__::Erase()
{
    about_.clear();
    root_ = xmp::Node();
    // Properties are fields of the root, so it must be a struct again, as after construction.
    root_.kind = xmp::NodeKind::Struct;
}
