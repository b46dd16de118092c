#pragma once
// The browser's node for one folder or one volume. Its run lists the sub-folders as directory
// nodes and, when asked to gather leaves, the files as file nodes: hidden entries never, only
// supported media files when restricted to them, and a link to a folder as a file node that
// carries the folder's path. The media data of every new supported file is gathered on the same
// worker, after the listing. After its first completed run the node watches its folder and
// reports changes through the base's change path.
//
// The class also keeps the program's list of supported media extensions, made from the import
// types of the installed media-import and session plug-ins.

#include <memory>

#include "Browse/BaseBrowseProvider.h"

namespace zvcore::filesupport {
class Dir;
}

namespace app {

class DirectoryBrowseProvider : public BaseBrowseProvider {
public:
    /// Specified by the folder's full path (a volume's ends in one separator), named after the
    /// folder; a volume with a name of its own shows "name (folder)", or the name alone when the
    /// two are equal. The root's folder name is "/".
    DirectoryBrowseProvider(const zvcore::filesupport::Dir& dir, bool isVolume);
    ~DirectoryBrowseProvider() override;

    Ptr Clone() const override;
    /// Whether the folder still exists.
    bool Exists() const override;
    /// With `orderingKey`, a volume gives its drive letter (none on this platform: empty).
    zvcore::UTF16String GetDisplayName(bool orderingKey) const override;
    /// The specifier, as a volume ("Volumes_Sm") or a folder ("Folder_Sm").
    bool UseFilesystemForIcon(zvcore::UTF16String& path, FilesystemItemType& type,
                              std::string& iconName) const override;
    /// The folder names from this one up to the root, the root last as "volume name (/)".
    void GetSpecPartsDisplayNames(std::vector<zvcore::UTF16String>& parts) const override;
    /// True for the node's own path and every path inside it.
    bool IsSpecifierDecendent(zvcore::UTF16String path) const override;
    bool IsSpecifierAFilesystemPath() const override;
    /// 0 gives a clone; n the folder n levels up (a volume node for the root), with this node's
    /// icon callback and gather-leaves flag. Going up stops at the root.
    Ptr CreateAncestorProvider(unsigned int levels) const override;
    void GetColumnDefinitions(std::vector<ColumnDefinition>& columns, zvcore::UTF16String& columnSetName) override;
    /// The display name in column 0, nothing in the others.
    zvcore::UTF16String GetDisplayTextAt(unsigned int column) override;
    bool GetSortLeafVsNonLeafProvidersAt(unsigned int column) override;
    bool GetSortNumericsSmartlyAt(unsigned int column) override;
    bool GetUsePathEllipsisTruncation(unsigned int column) override;

    bool IsVolume() const;

    /// Makes the supported-extension list again when the installed plug-ins changed since it was
    /// last made: the import extensions of every media-import plug-in and session plug-in, lower
    /// case, then "hvcd"; empty while no media-import plug-in is installed. Any thread.
    static void PopulateSupportedExtensionsIfNeeded();

protected:
    DirectoryBrowseProvider();

    /// The listing (see the file comment).
    void ProcessInThread(bool restrictToSupportedMedia) override;
    /// Watches the folder, until the monitor has accepted it once.
    void BeginMonitoring() override;
    /// The base copy and the volume flag.
    void CloneMembersTo(Ptr target) const override;
    /// The abort test the folder listing asks between entries.
    bool CheckAbortDuringDroverPathGather();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace app
