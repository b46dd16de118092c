#include "Browse/ShortcutsTopBrowseProvider.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Browse/DirectoryBrowseProvider.h"
#include "Constants/ModuleConstants.h"
#include "Constants/PreferenceSections.h"
#include "Localization/LocString.h"
#include "Preferences/ApplicationSettings.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/threads/Threads.h"

namespace app {

namespace {

using zvcore::UTF16String;
using zvcore::filesupport::Dir;

// The shortcuts belong to this machine's user: the settings file that is never exported.
constexpr ApplicationSettings::SettingsFileSpecifier kShortcutsFile = ApplicationSettings::NonExportableSettingsFile;
constexpr char16_t kShortcutsCountKey[] = u"ShortcutsCount";
constexpr char16_t kShortcutKeyPrefix[] = u"Shortcut";
// A damaged count cannot keep a run reading for ever: entries past this many are not read.
constexpr unsigned int kMaxShortcutsRead = 4096;

UTF16String ShortcutsSection() { return kSection_RootPrefsPanelsMediaBrowser + u".Shortcuts"; }

UTF16String ShortcutKey(unsigned int index) { return kShortcutKeyPrefix + zvcore::AsciiToUTF16(std::to_string(index)); }

/// The count as stored, which a damaged file may set to anything.
unsigned int StoredCountAsIs()
{
    unsigned int count = 0;
    ApplicationSettings::Get().GetValue(kSection_RootPrefsPanelsMediaBrowser, kShortcutsCountKey, count, kShortcutsFile);
    return count;
}

/// The entries that are read: no more than the bound.
unsigned int StoredCount() { return std::min(StoredCountAsIs(), kMaxShortcutsRead); }

/// The stored shortcut of `index`; false when it is missing or empty.
bool StoredShortcut(unsigned int index, UTF16String& path)
{
    path.clear();
    return ApplicationSettings::Get().GetValue(ShortcutsSection(), ShortcutKey(index), path, kShortcutsFile) &&
           !path.empty();
}

// Two texts name one shortcut when they name the same folder ("/a/b/" is "/a/b").
UTF16String FolderPath(const UTF16String& path) { return Dir(path).FullPath(); }

} // namespace

ShortcutsTopBrowseProvider::ShortcutsTopBrowseProvider()
{
    SetDisplayName(GetLocString("$$$/app/DrivesTopBrowseProvider/Shortcuts=Shortcuts"));
    SetSpecifier(kMediaBrowserProvider_Shortcuts);
    SetAllowsChildren(true);
}

ShortcutsTopBrowseProvider::~ShortcutsTopBrowseProvider() = default;

BaseBrowseProvider::Ptr ShortcutsTopBrowseProvider::Clone() const
{
    Ptr clone(new ShortcutsTopBrowseProvider());
    CloneMembersTo(clone);
    return clone;
}

UTF16String ShortcutsTopBrowseProvider::GetDisplayName(bool orderingKey) const
{
    return orderingKey ? UTF16String(u"zzzzzz") : BaseBrowseProvider::GetDisplayName(false);
}

bool ShortcutsTopBrowseProvider::IsSpecifierDecendent(UTF16String) const { return false; }

bool ShortcutsTopBrowseProvider::UseFilesystemForIcon(UTF16String& path, FilesystemItemType& type,
                                                      std::string& iconName) const
{
    path.clear();
    type = kFilesystemItemType_None;
    iconName = "VolumesAlias_Sm";
    return true;
}

BaseBrowseProvider::Ptr ShortcutsTopBrowseProvider::CreateProviderFromSpec(const UTF16String& spec)
{
    return CreateFilesystemProviderFromSpec(spec, false);
}

void ShortcutsTopBrowseProvider::ProcessInThread(bool restrictToSupportedMedia)
{
    ResetChildrenForRun();
    const IconCreationCallback icon = GetIconCreationCallback();
    const bool gatherLeaves = GetAlsoGatherChildrenThatDontAllowChildren();
    const unsigned int count = StoredCount();
    UTF16String path;
    for (unsigned int index = 1; index <= count; ++index) {
        if (RunShouldAbort())
            return;
        if (!StoredShortcut(index, path))
            continue;
        // Listed whether or not the folder is still there.
        Ptr shortcut(new DirectoryBrowseProvider(Dir(path), false));
        shortcut->SetAlsoGatherChildrenThatDontAllowChildren(gatherLeaves);
        shortcut->SetRestrictChildProvidersToJustSupportedMedia(restrictToSupportedMedia);
        shortcut->SetIconCreationCallback(icon);
        AddChildInRun(std::move(shortcut));
    }
}

bool ShortcutsTopBrowseProvider::AddChild(const UTF16String& path, UTF16String* refusal)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    ApplicationSettings& settings = ApplicationSettings::Get();
    unsigned int count = StoredCountAsIs();
    // A shortcut past the entries that are read would never be listed, and nothing could remove it.
    if (count >= kMaxShortcutsRead) {
        if (refusal)
            *refusal = zvcore::utility::ReplaceInString(
                GetLocString("$$$/app/ShortcutsTopBrowseProvider/TooManyShortcuts=No more than @0 shortcuts can be kept."),
                zvcore::AsciiToUTF16(std::to_string(kMaxShortcutsRead)));
        return false;
    }
    ++count;
    settings.SetValue(kSection_RootPrefsPanelsMediaBrowser, kShortcutsCountKey, count, this, kShortcutsFile);
    settings.SetValue(ShortcutsSection(), ShortcutKey(count), path, this, kShortcutsFile);
    TellChildrenChanged();
    return true;
}

// The stored list is rewritten from itself, not from the children: before the first run, and
// while a run refills them, the children are not the list.
void ShortcutsTopBrowseProvider::RemoveChild(const UTF16String& path)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    std::vector<std::pair<unsigned int, UTF16String>> stored; // index and path
    const unsigned int count = StoredCount();
    UTF16String entry;
    for (unsigned int index = 1; index <= count; ++index)
        if (StoredShortcut(index, entry))
            stored.emplace_back(index, entry);
    const UTF16String folder = FolderPath(path);
    const auto removed = std::find_if(stored.begin(), stored.end(),
                                      [&](const auto& shortcut) { return FolderPath(shortcut.second) == folder; });
    if (removed == stored.end())
        return;

    ApplicationSettings& settings = ApplicationSettings::Get();
    if (StoredCountAsIs() > count) {
        // Entries past the ones read stay where they are: only the removed one's entry goes, and
        // the gap it leaves is skipped like any missing entry.
        settings.RemoveKey(ShortcutsSection(), ShortcutKey(removed->first), this, kShortcutsFile);
        RemoveChildWithSpecifier(folder);
        TellChildrenChanged();
        return;
    }
    stored.erase(removed);
    const unsigned int newCount = static_cast<unsigned int>(stored.size());
    settings.SetValue(kSection_RootPrefsPanelsMediaBrowser, kShortcutsCountKey, newCount, this, kShortcutsFile);
    settings.RemoveAllContentsOfSection(ShortcutsSection(), this, kShortcutsFile);
    for (unsigned int index = 1; index <= newCount; ++index)
        settings.SetValue(ShortcutsSection(), ShortcutKey(index), stored[index - 1].second, this, kShortcutsFile);
    RemoveChildWithSpecifier(folder);
    TellChildrenChanged();
}

bool ShortcutsTopBrowseProvider::HasChild(const UTF16String& path) const { return HasChildWithSpecifier(path); }

// During a run the change is kept and the run repeated: the run may have read the list before it.
void ShortcutsTopBrowseProvider::TellChildrenChanged() { ChildProvidersHaveChanged(UTF16String()); }

} // namespace app
