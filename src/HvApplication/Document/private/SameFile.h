#pragma once
// The rule by which an open document already has a file: FindDocument's, shared with the open,
// which applies it to the documents it has made but not yet added.

#include "Asset/AssetSpecifier.h"
#include "zvcore/utility/FileUtils.h"

namespace app::detail {

/// The path a specifier is compared by: its path normalised (letter case counts); empty without a
/// path.
inline zvcore::UTF16String ComparedPath(const AssetSpecifier& specifier)
{
    return specifier.HasPath() ? zvcore::utility::NormalizedString(specifier.GetPath(), 0) : zvcore::UTF16String();
}

/// NamesSameFile with `wanted`'s compared path worked out once by the caller.
inline bool NamesSameFile(const AssetSpecifier& wanted, const zvcore::UTF16String& wantedPath,
                          const AssetSpecifier& other)
{
    if (wantedPath.empty() || !other.HasPath() || ComparedPath(other) != wantedPath)
        return false;
    return wanted.GetPrivateSettings().empty() || wanted.GetPrivateSettings() == other.GetPrivateSettings();
}

/// Both name a file, the paths are equal after normalisation (letter case counts), and either
/// `wanted` has no private settings or both have the same.
inline bool NamesSameFile(const AssetSpecifier& wanted, const AssetSpecifier& other)
{
    return NamesSameFile(wanted, ComparedPath(wanted), other);
}

} // namespace app::detail
