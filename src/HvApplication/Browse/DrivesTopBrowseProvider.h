#pragma once
// The browser's drives root ("Drives"): its run lists the mounted volumes as volume nodes, and
// after its first completed run it follows volumes coming and going.

#include <memory>

#include "Browse/TopLevelBrowseProvider.h"

namespace app {

class DrivesTopBrowseProvider : public TopLevelBrowseProvider {
public:
    DrivesTopBrowseProvider();
    ~DrivesTopBrowseProvider() override;

    Ptr Clone() const override;
    /// True for any path of an existing folder or file.
    bool IsSpecifierDecendent(zvcore::UTF16String path) const override;
    /// No path, no item, the icon "Volumes_Sm".
    bool UseFilesystemForIcon(zvcore::UTF16String& path, FilesystemItemType& type,
                              std::string& iconName) const override;
    /// The root's clone for "Drives"; for an existing folder a directory node (a volume node for
    /// the root folder), for an existing file an unsupported file node; else nothing.
    Ptr CreateProviderFromSpec(const zvcore::UTF16String& spec) override;

protected:
    /// The volumes, in the order of the mount table, with this root's icon callback and flags.
    void ProcessInThread(bool restrictToSupportedMedia) override;
    /// Follows the volumes, from the first call on.
    void BeginMonitoring() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace app
