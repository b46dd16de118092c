#pragma once
// Namespace URIs of the schemas the back end reads and writes, and the prefixes packets are
// written with. Packets may bind any prefix; only the URIs matter when they are read.

#include <string_view>

namespace xmp::ns {

inline constexpr const char* kRDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr const char* kXML = "http://www.w3.org/XML/1998/namespace";
inline constexpr const char* kDC = "http://purl.org/dc/elements/1.1/";
// The product family's own schemas: basic descriptions, media management, dynamic media, the
// broadcast-wave fields and the iXML track list.
inline constexpr const char* kXMP = "http://ns.orvane.com/xmp/basic/1.0/";
inline constexpr const char* kXMPMM = "http://ns.orvane.com/xmp/mm/1.0/";
inline constexpr const char* kDM = "http://ns.orvane.com/xmp/dynamicmedia/1.0/";
inline constexpr const char* kBWF = "http://ns.orvane.com/xmp/bext/1.0/";
inline constexpr const char* kIXML = "http://ns.orvane.com/xmp/ixml/1.0/";

/// The prefix a packet is written with for a known namespace, or null for any other.
const char* KnownPrefix(std::string_view uri);

} // namespace xmp::ns
