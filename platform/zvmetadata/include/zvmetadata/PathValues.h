#pragma once
// Reading, setting and removing the value a path names in a packet.
//
// A simple value reads as its UTF-8 text; a struct or an array reads as its canonical RDF/XML
// form (xmp::SerializeValue), so equal bytes mean equal values. Setting takes the same forms: a
// text in the canonical form of a struct or array becomes that struct or array, anything else a
// simple value.

#include <string>
#include <string_view>

#include "zvmetadata/Path.h"

struct __XMPMeta__;

namespace zvmetadata {

/// False when the packet is null or the path names nothing in it.
bool GetValue(const __XMPMeta__* meta, const Path& path, std::string& value);
/// Removes the value; an array item's followers move up. False when there was nothing to remove.
bool DeleteValue(__XMPMeta__* meta, const Path& path);
/// Sets the value, making the structs and arrays on the way where they are missing (an item can
/// be appended by naming the one after the last). False, with the packet unchanged, for a path
/// that cannot be reached or a value that cannot stand in a packet.
bool SetValue(__XMPMeta__* meta, const Path& path, std::string_view value);

} // namespace zvmetadata
