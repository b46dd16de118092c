#pragma once
// The rule by which an open document already has a file: FindDocument's, shared with the open,
// which applies it to the documents it has made but not yet added.

#include "Asset/AssetSpecifier.h"
#include "zvcore/utility/FileUtils.h"

namespace app::detail {

/// Both name a file, the paths are equal after normalisation (letter case counts), and either
/// `wanted` has no private settings or both have the same.
inline bool NamesSameFile(const AssetSpecifier& wanted, const AssetSpecifier& other)
{
    if (!wanted.HasPath() || !other.HasPath())
        return false;
    const zvcore::UTF16String path = zvcore::utility::NormalizedString(wanted.GetPath(), 0);
    if (path.empty() || zvcore::utility::NormalizedString(other.GetPath(), 0) != path)
        return false;
    return wanted.GetPrivateSettings().empty() || wanted.GetPrivateSettings() == other.GetPrivateSettings();
}

} // namespace app::detail
