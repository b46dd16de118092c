#pragma once
// Path handling shared by the file and folder classes.

#include <string>
#include <string_view>

#include "zvcore/UTF16String.h"

namespace zvcore::filesupport::detail {

/// The absolute, lexically normal form of a UTF-8 path, without a trailing separator ("/" stays
/// "/"). Empty for an empty path and for a path holding a NUL, which the system could not take.
std::string NormalNativePath(std::string_view utf8);
inline std::string NormalNativePath(const UTF16String& path) { return NormalNativePath(UTF16to8(path)); }

/// `folder` + "/" + `name`, normalised; empty when either is empty.
std::string JoinNativePath(const std::string& folder, std::string_view name);

/// The last component of a normal path ("" for "/").
std::string_view LastComponent(std::string_view normalPath);
/// The folder above a normal path ("/" for "/" and for "/x").
std::string ParentPath(std::string_view normalPath);

} // namespace zvcore::filesupport::detail
