/*
 * Gives the top nodes of the browser their common behaviour. Such a node exists at all times, is
 * not a filesystem path and takes its column layout and sorting rules from the shared filesystem
 * column functions. CreateFilesystemProviderFromSpec turns a path into a directory or file node
 * for derived classes that override CreateProviderFromSpec.
 */
#include "Browse/TopLevelBrowseProvider.h"

#include "Browse/BrowserColumns.h"
#include "Browse/DirectoryBrowseProvider.h"
#include "Browse/FileBrowseProvider.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"

namespace app {

TopLevelBrowseProvider::TopLevelBrowseProvider() = default;
TopLevelBrowseProvider::~TopLevelBrowseProvider() = default;

// Null unless a derived class overrides it.
BaseBrowseProvider::Ptr TopLevelBrowseProvider::CreateProviderFromSpec(const zvcore::UTF16String&) { return {}; }

bool TopLevelBrowseProvider::Exists() const { return true; }

void TopLevelBrowseProvider::GetSpecPartsDisplayNames(std::vector<zvcore::UTF16String>& parts) const
{
    parts.push_back(GetDisplayName(false));
}

bool TopLevelBrowseProvider::IsSpecifierAFilesystemPath() const { return false; }

void TopLevelBrowseProvider::GetColumnDefinitions(std::vector<ColumnDefinition>& columns,
                                                  zvcore::UTF16String& columnSetName)
{
    GetFilesystemColumnDefinitions(columns, columnSetName);
}

zvcore::UTF16String TopLevelBrowseProvider::GetDisplayTextAt(unsigned int) { return GetDisplayName(false); }

bool TopLevelBrowseProvider::GetSortLeafVsNonLeafProvidersAt(unsigned int column)
{
    return GetFilesystemColumnSortLeafVsNonLeafProvidersAt(column);
}

bool TopLevelBrowseProvider::GetSortNumericsSmartlyAt(unsigned int column)
{
    return GetFilesystemColumnSortNumericsSmartlyAt(column);
}

bool TopLevelBrowseProvider::GetUsePathEllipsisTruncation(unsigned int column)
{
    return GetFilesystemColumnUsePathEllipsisTruncationAt(column);
}

BaseBrowseProvider::Ptr TopLevelBrowseProvider::CreateFilesystemProviderFromSpec(const zvcore::UTF16String& spec,
                                                                                 bool rootFolderIsVolume)
{
    // The node's own specifier is not a path, so it is matched before the disk is asked.
    if (spec == GetSpecifier())
        return Clone();
    Ptr node;
    // A folder counts as a volume only if the caller allows it and it is a top-level one. File
    // nodes are made as unsupported, so their ProcessInThread does not open the file. A path that
    // names neither gives null.
    if (const zvcore::filesupport::Dir dir(spec); dir.Exists())
        node = new DirectoryBrowseProvider(dir, rootFolderIsVolume && dir.IsTopLevelDir());
    else if (const zvcore::filesupport::File file(spec); file.Exists())
        node = new FileBrowseProvider(file, false);
    else
        return {};
    node->SetIconCreationCallback(GetIconCreationCallback());
    return node;
}

} // namespace app
