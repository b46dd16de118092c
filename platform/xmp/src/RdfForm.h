#pragma once
// The RDF/XML form of packets and of single values.

#include <string>
#include <string_view>

#include "xmp/XMPMeta.h"
#include "xmp/XMPNode.h"

namespace xmp::rdf {

/// Reads a packet into its object name and its top-level properties (the fields of `root`).
/// @throws XMP_Error
void ReadPacket(std::string_view text, std::string& about, Node& root);
/// The packet with its wrapper, one property element a line. @throws XMP_Error
std::string WritePacket(const std::string& about, const Node& root);
/// The same with the items of the sources' arrays taken from the sources.
std::string WritePacket(const std::string& about, const Node& root, const std::vector<__XMPMeta__::ItemSource>& sources);

/// The canonical, compact form of one value. @throws XMP_Error
std::string WriteValue(const Node& value);
/// @throws XMP_Error
Node ReadValue(std::string_view text);
bool LooksLikeValue(std::string_view text);

} // namespace xmp::rdf
