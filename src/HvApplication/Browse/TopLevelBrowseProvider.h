#pragma once
// The base of the browser's two roots (drives and shortcuts): a root can also turn a specifier the
// UI kept (a path, or the root's own word) back into a node. Both roots always exist, show their
// name in every column, and use the shared column table.

#include "Browse/BaseBrowseProvider.h"

namespace app {

class TopLevelBrowseProvider : public BaseBrowseProvider {
public:
    /// A node for `spec`; empty unless the root knows the specifier. Main thread.
    virtual Ptr CreateProviderFromSpec(const zvcore::UTF16String& spec);

    bool Exists() const override;
    /// The display name.
    void GetSpecPartsDisplayNames(std::vector<zvcore::UTF16String>& parts) const override;
    bool IsSpecifierAFilesystemPath() const override;
    void GetColumnDefinitions(std::vector<ColumnDefinition>& columns, zvcore::UTF16String& columnSetName) override;
    /// The display name, whatever the column.
    zvcore::UTF16String GetDisplayTextAt(unsigned int column) override;
    bool GetSortLeafVsNonLeafProvidersAt(unsigned int column) override;
    bool GetSortNumericsSmartlyAt(unsigned int column) override;
    bool GetUsePathEllipsisTruncation(unsigned int column) override;

protected:
    TopLevelBrowseProvider();
    ~TopLevelBrowseProvider() override;

    /// What both roots make of a specifier: a clone for the root's own specifier, a directory node
    /// for an existing folder (a volume node for the root folder when `rootFolderIsVolume`), an
    /// unsupported file node for an existing file, else nothing. A new node gets this root's icon
    /// callback.
    Ptr CreateFilesystemProviderFromSpec(const zvcore::UTF16String& spec, bool rootFolderIsVolume);
};

} // namespace app
