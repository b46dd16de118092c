#pragma once
// The browser's shortcuts root ("Shortcuts"): the user's folder shortcuts, kept in the settings
// (section "Root.Prefs.Panels.MediaBrowser", "ShortcutsCount", and "Shortcut1" ... in its
// ".Shortcuts" sub-section). Its run lists them as directory nodes, whether or not the folders
// still exist; AddChild and RemoveChild change the stored list, and the children follow at the
// next run.

#include "Browse/TopLevelBrowseProvider.h"

namespace app {

class ShortcutsTopBrowseProvider : public TopLevelBrowseProvider {
public:
    ShortcutsTopBrowseProvider();
    ~ShortcutsTopBrowseProvider() override;

    Ptr Clone() const override;
    /// With `orderingKey`, "zzzzzz": the shortcuts sort after every volume.
    zvcore::UTF16String GetDisplayName(bool orderingKey) const override;
    /// False: no path lies inside the shortcuts.
    bool IsSpecifierDecendent(zvcore::UTF16String path) const override;
    /// No path, no item, the icon "VolumesAlias_Sm".
    bool UseFilesystemForIcon(zvcore::UTF16String& path, FilesystemItemType& type,
                              std::string& iconName) const override;
    /// The root's clone for "Shortcuts"; for an existing folder a directory node, for an existing
    /// file an unsupported file node; else nothing.
    Ptr CreateProviderFromSpec(const zvcore::UTF16String& spec) override;

    // Main thread.
    /// Stores `path` as the last shortcut (an equal one may be stored already: see HasChild) and
    /// tells the UI the children changed. With as many shortcuts stored as are ever read (4096),
    /// refuses: false, with the message for the user in `refusal`.
    bool AddChild(const zvcore::UTF16String& path, zvcore::UTF16String* refusal = nullptr);
    /// Drops the first stored shortcut equal to `path`, renumbering the rest from 1, and the
    /// matching child; the UI is told when a shortcut was dropped. Nothing changes for a path
    /// that is not stored. A stored list longer than what is read keeps its entries in place:
    /// only the dropped one's entry goes.
    void RemoveChild(const zvcore::UTF16String& path);
    /// Whether a child of the last run has exactly this specifier. Any thread.
    bool HasChild(const zvcore::UTF16String& path) const;

protected:
    /// The stored shortcuts as directory nodes; missing and empty entries are skipped.
    void ProcessInThread(bool restrictToSupportedMedia) override;

private:
    void TellChildrenChanged();
};

} // namespace app
