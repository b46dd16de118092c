/*
 * Browses one folder or volume: a run on a worker lists its subfolders and, when asked, its files
 * as child nodes, and a directory monitor reports later changes. The constructors fill in
 * specifier, name and volume flag; the base class then calls ProcessInThread on a worker and,
 * after the completion callback has returned, BeginMonitoring on the main thread. Changes come
 * back through ChildProvidersHaveChanged. Nodes share one list of supported extensions, which is
 * checked against the loaded plug-ins whenever a node is built and read while files are gathered.
 */
#include "Browse/DirectoryBrowseProvider.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <boost/make_shared.hpp>

#include "Browse/BrowserColumns.h"
#include "Browse/FileBrowseProvider.h"
#include "SessionHost/SessionHost.h"
#include "hbe/PathUtils.h"
#include "hbe/PlioxHost.h"
#include "zvcore/filesupport/Alias.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/DirIterator.h"
#include "zvcore/filesupport/DirectoryChangeMonitor.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/utility/FileUtils.h"

namespace app {

namespace {

using zvcore::UTF16String;
using zvcore::filesupport::Dir;
using zvcore::filesupport::DirectoryChangeMonitor;
using zvcore::filesupport::File;
using zvcore::utility::FileUtils;

// The one list of supported extensions and the plug-ins it was made from. Never destroyed: nodes
// may still be made on workers while the program's statics go.
struct SupportedExtensions {
    // Guards the three vectors below: nodes are built on workers as well as on the main thread,
    // and each construction may rebuild the list.
    std::mutex mutex;
    // Lower case. Duplicates may occur when two plug-ins name the same extension; the list is only
    // searched, so they do no harm.
    std::vector<UTF16String> extensions;
    // This and the next vector are the snapshot that tells whether the list is still current.
    std::vector<hbe::PlioxInfo> plioxPlugIns;
    std::vector<SessionPlugInInfo> sessionPlugIns;
};

SupportedExtensions& TheSupportedExtensions()
{
    static SupportedExtensions* list = new SupportedExtensions;
    return *list;
}

// An exact match on the whole string, so the caller removes the leading dot first.
bool IsSupportedExtension(const UTF16String& extension)
{
    SupportedExtensions& list = TheSupportedExtensions();
    std::lock_guard<std::mutex> lock(list.mutex);
    return std::find(list.extensions.begin(), list.extensions.end(), extension) != list.extensions.end();
}

// The root's own name is empty; the browser calls it "/".
UTF16String FolderName(const Dir& dir) { return dir.IsTopLevelDir() ? UTF16String(u"/") : dir.GetName(); }

// "Data" and "/" give "Data (/)".
UTF16String VolumeForm(const UTF16String& volumeName, const UTF16String& folderName)
{
    return zvcore::utility::ReplaceInString(u"@0 (@1)", volumeName, folderName);
}

} // namespace

struct DirectoryBrowseProvider::State {
    bool isVolume = false;
    // Main thread: set by BeginMonitoring, read by the destructor.
    bool monitoring = false;
    // Handed to the folder monitor, which does not keep it alive: it goes with the node.
    DirectoryChangeMonitor::DirectoryChangedCallback changeCallback;
};

// The callback holds a plain pointer. A counted one would form a cycle through state_ and the node
// would not reach its end, so the destructor has to take the callback back from the monitor.
DirectoryBrowseProvider::DirectoryBrowseProvider() : state_(std::make_unique<State>())
{
    state_->changeCallback = boost::make_shared<boost::function<void(const UTF16String&)>>(
        [this](const UTF16String& path) { ChildProvidersHaveChanged(path); });
    // Paired with Terminate in the destructor. The other constructor delegates here, so a node
    // makes this call once whichever way it is built.
    DirectoryChangeMonitor::Initialize();
    PopulateSupportedExtensionsIfNeeded();
}

// No icon callback is set here, so nothing is announced until the caller sets one, and by then
// name and specifier are complete. A volume "Data" at folder "Disk1" shows as "Data (Disk1)"; one
// without a name shows just "Disk1".
DirectoryBrowseProvider::DirectoryBrowseProvider(const Dir& dir, bool isVolume) : DirectoryBrowseProvider()
{
    const UTF16String folderName = FolderName(dir);
    UTF16String displayName = folderName;
    if (isVolume) {
        // The root's path already ends in its separator.
        SetSpecifier(hbe::pathutils::AddTrailingSlashIfNeeded(dir.FullPath()));
        const UTF16String volumeName = FileUtils::GetVolumeNameForPath(dir.FullPath());
        // A volume named after its mount point shows the name once.
        if (!volumeName.empty() && volumeName != folderName)
            displayName = VolumeForm(volumeName, folderName);
    } else {
        SetSpecifier(dir.FullPath());
    }
    SetDisplayName(displayName);
    SetAllowsChildren(true);
    state_->isVolume = isVolume;
}

// Only a node whose registration succeeded has something to undo. The specifier must still be the
// one given to MonitorDirectory, or the wrong directory would be stopped.
DirectoryBrowseProvider::~DirectoryBrowseProvider()
{
    if (state_->monitoring && !DirectoryChangeMonitor::IsTerminated()) {
        DirectoryChangeMonitor::RemoveDirectoryChangedCallback(state_->changeCallback);
        DirectoryChangeMonitor::StopMonitoringDirectory(GetSpecifier());
    }
    DirectoryChangeMonitor::Terminate();
}

BaseBrowseProvider::Ptr DirectoryBrowseProvider::Clone() const
{
    // Held by a counted pointer before the members are copied: the creation notice takes and
    // releases references of its own, and without this one the last of those releases would end
    // the clone. Children, monitoring and the children-changed callback are not carried over.
    Ptr clone(new DirectoryBrowseProvider());
    CloneMembersTo(clone);
    return clone;
}

// A target of another kind skips the volume flag and gets the base members only; for a null target
// the base call does nothing.
void DirectoryBrowseProvider::CloneMembersTo(Ptr target) const
{
    // The flag goes first, so the clone's notice finds it whole.
    if (auto* to = dynamic_cast<DirectoryBrowseProvider*>(target.get()))
        to->state_->isVolume = state_->isVolume;
    BaseBrowseProvider::CloneMembersTo(target);
}

bool DirectoryBrowseProvider::Exists() const { return Dir(GetSpecifier()).Exists(); }

bool DirectoryBrowseProvider::IsVolume() const { return state_->isVolume; }

UTF16String DirectoryBrowseProvider::GetDisplayName(bool orderingKey) const
{
    if (state_->isVolume && orderingKey) {
        // As an ordering key a volume is represented by its drive letter alone; without a letter
        // the key is empty.
        const zvcore::UTF16Char letter = FileUtils::GetDriveLetterForPath(GetSpecifier());
        return letter == 0 ? UTF16String() : UTF16String(1, letter);
    }
    return BaseBrowseProvider::GetDisplayName(orderingKey);
}

bool DirectoryBrowseProvider::UseFilesystemForIcon(UTF16String& path, FilesystemItemType& type,
                                                   std::string& iconName) const
{
    path = GetSpecifier();
    if (state_->isVolume) {
        type = kFilesystemItemType_Volume;
        iconName = "Volumes_Sm";
    } else {
        type = kFilesystemItemType_Directory;
        iconName = "Folder_Sm";
    }
    return true;
}

// Appends to the caller's list from the deepest folder up: "/t/a" on a volume named "Data" adds
// "a", "t" and "Data (/)". An empty specifier adds nothing.
void DirectoryBrowseProvider::GetSpecPartsDisplayNames(std::vector<UTF16String>& parts) const
{
    Dir dir(GetSpecifier());
    if (dir.IsEmpty())
        return;
    for (; !dir.IsTopLevelDir(); dir = dir.Parent())
        parts.push_back(dir.GetName());
    // The volume always in its full form, even without a name of its own.
    parts.push_back(VolumeForm(FileUtils::GetVolumeNameForPath(dir.FullPath()), FolderName(dir)));
}

// A node counts as its own descendant: "/t/a" and "/t/a/b" both pass for the node "/t/a".
bool DirectoryBrowseProvider::IsSpecifierDecendent(UTF16String path) const
{
    // The trailing separators keep "/t/ab" out of "/t/a".
    const UTF16String own = hbe::pathutils::AddTrailingSlashIfNeeded(GetSpecifier());
    return hbe::pathutils::AddTrailingSlashIfNeeded(path).starts_with(own);
}

bool DirectoryBrowseProvider::IsSpecifierAFilesystemPath() const { return true; }

BaseBrowseProvider::Ptr DirectoryBrowseProvider::CreateAncestorProvider(unsigned int levels) const
{
    // Level zero copies this node, so the volume flag and display name stay as they are instead of
    // being worked out again from the path.
    if (levels == 0)
        return Clone();
    Dir ancestor(GetSpecifier());
    // The climb stops at the top: from "/t/a", one level gives "/t", two give "/", and five give
    // "/" as well.
    for (unsigned int level = 0; level < levels && !ancestor.IsEmpty() && !ancestor.IsTopLevelDir(); ++level)
        ancestor = ancestor.Parent();
    // An ancestor that reached the top is built as a volume, with the volume form of name and
    // specifier.
    boost::intrusive_ptr<DirectoryBrowseProvider> node(new DirectoryBrowseProvider(ancestor, ancestor.IsTopLevelDir()));
    node->SetAlsoGatherChildrenThatDontAllowChildren(GetAlsoGatherChildrenThatDontAllowChildren());
    // Set last, because this announces the node and the UI may look at it from then on.
    node->SetIconCreationCallback(GetIconCreationCallback());
    return node;
}

void DirectoryBrowseProvider::GetColumnDefinitions(std::vector<ColumnDefinition>& columns, UTF16String& columnSetName)
{
    GetFilesystemColumnDefinitions(columns, columnSetName);
}

UTF16String DirectoryBrowseProvider::GetDisplayTextAt(unsigned int column)
{
    return column == 0 ? GetDisplayName(false) : UTF16String();
}

bool DirectoryBrowseProvider::GetSortLeafVsNonLeafProvidersAt(unsigned int column)
{
    return GetFilesystemColumnSortLeafVsNonLeafProvidersAt(column);
}

bool DirectoryBrowseProvider::GetSortNumericsSmartlyAt(unsigned int column)
{
    return GetFilesystemColumnSortNumericsSmartlyAt(column);
}

bool DirectoryBrowseProvider::GetUsePathEllipsisTruncation(unsigned int column)
{
    return GetFilesystemColumnUsePathEllipsisTruncationAt(column);
}

// --- the run

bool DirectoryBrowseProvider::CheckAbortDuringDroverPathGather() { return RunShouldAbort(); }

// Works in three passes: subfolders, then files, then the files' media data. An early return
// leaves the children gathered so far in place; the abort test has then marked the run as aborted,
// so the base class posts no completion for it.
void DirectoryBrowseProvider::ProcessInThread(bool restrictToSupportedMedia)
{
    // Has to come first: children are only ever appended during a run, so a second run over three
    // folders would otherwise list six.
    ResetChildrenForRun();
    // The iterators get this predicate's address, so that a long listing can stop between the
    // loop's own tests. It must therefore outlive both loops.
    zvcore::filesupport::AbortPredicate abort = [this] { return CheckAbortDuringDroverPathGather(); };
    const Dir dir(GetSpecifier());
    // Callback and gather flag are read once, so the children of one run agree even if a setter is
    // called meanwhile; a later value counts from the next run.
    const IconCreationCallback icon = GetIconCreationCallback();
    const bool gatherLeaves = GetAlsoGatherChildrenThatDontAllowChildren();

    // An iteration the abort test ended early ends at the end; the test after the loop stops the run.
    for (auto it = dir.BeginSubdirs(false, &abort, {}); it != Dir::EndSubdirs(); ++it) {
        if (CheckAbortDuringDroverPathGather())
            return;
        if (!hbe::pathutils::IsHidden(it->FullPath())) {
            Ptr child(new DirectoryBrowseProvider(*it, false));
            child->SetAlsoGatherChildrenThatDontAllowChildren(gatherLeaves);
            child->SetRestrictChildProvidersToJustSupportedMedia(restrictToSupportedMedia);
            // Last of the setters: it announces the child by a call posted to the main thread,
            // which may run before the next line here does.
            child->SetIconCreationCallback(icon);
            AddChildInRun(std::move(child));
        }
        // Outside the hidden test, so a long stretch of hidden entries does not hold back a report
        // that is due for children already added.
        ReportProgressIfDue();
    }
    if (CheckAbortDuringDroverPathGather() || !gatherLeaves)
        return;

    // The child list holds base pointers; these typed ones are kept for the last pass.
    std::vector<boost::intrusive_ptr<FileBrowseProvider>> files;
    for (auto it = dir.BeginFiles(true, &abort, true, {}); it != Dir::EndFiles(); ++it) {
        if (CheckAbortDuringDroverPathGather())
            return;
        const File& file = *it;
        if (!hbe::pathutils::IsHidden(file.FullPath())) {
            File target;
            Dir targetDir;
            bool isDirectory = false;
            // Only an alias that leads to a directory is treated specially. An alias to a file is
            // judged like any other file, by its own extension and not by its target's.
            const bool directoryAlias =
                zvcore::filesupport::ResolveIfAlias(file, target, targetDir, isDirectory, false) && isDirectory;
            // The leading dot goes: ".wav" becomes "wav". ".c" becomes "c", which the length test
            // below turns down.
            UTF16String extension = file.GetExtension(true);
            if (extension.size() > 1)
                extension.erase(0, 1);
            // Compared case-sensitively with the lower-case list; one letter is never enough.
            const bool supported = !directoryAlias && extension.size() > 1 && IsSupportedExtension(extension);
            // Under the restriction, supported files and directory aliases stay and the rest is
            // dropped. Without it, every file that is not hidden is listed, and the supported flag
            // passed to the child tells them apart.
            if (!restrictToSupportedMedia || supported || directoryAlias) {
                boost::intrusive_ptr<FileBrowseProvider> child(new FileBrowseProvider(file, supported));
                if (directoryAlias)
                    child->SetDirAliasTo(targetDir.FullPath());
                child->SetIconCreationCallback(icon);
                // Passed by copy, as the next line moves the pointer away.
                AddChildInRun(child);
                files.push_back(std::move(child));
            }
        }
        ReportProgressIfDue();
    }

    // The UI shows the whole list first; the media data fills in the columns after.
    ReportProgressNow();
    for (const boost::intrusive_ptr<FileBrowseProvider>& file : files) {
        if (CheckAbortDuringDroverPathGather())
            return;
        // Called directly and not through Process, so the files are read one after another on this
        // worker, with no executor of their own and no change to the busy count. The abort test
        // before each file lets a long list be left midway.
        file->ProcessInThread(restrictToSupportedMedia);
    }
}

// The base class calls this after each completed run, so the flag keeps the callback from being
// registered twice. A failed attempt leaves it false, and the next completed run tries again.
void DirectoryBrowseProvider::BeginMonitoring()
{
    if (!state_->monitoring)
        state_->monitoring = DirectoryChangeMonitor::MonitorDirectory(GetSpecifier(), state_->changeCallback);
}

// --- the supported extensions

void DirectoryBrowseProvider::PopulateSupportedExtensionsIfNeeded()
{
    // Both plug-in lists are fetched before the lock is taken, so the mutex is not held during
    // calls into the hosts.
    std::vector<hbe::PlioxInfo> plioxPlugIns;
    hbe::PlioxHost::Instance().GetPlugInInfo(plioxPlugIns);
    std::vector<SessionPlugInInfo> sessionPlugIns;
    SessionHost::Instance().GetPlugInInfo(sessionPlugIns);

    SupportedExtensions& list = TheSupportedExtensions();
    // Held across comparison and rebuild, so a lookup on another thread does not find the list
    // half filled.
    std::lock_guard<std::mutex> lock(list.mutex);
    // Compared whole, not only counted: one plug-in taking another's place changes the list too.
    if (plioxPlugIns == list.plioxPlugIns && sessionPlugIns == list.sessionPlugIns)
        return;
    // Rebuilt from nothing, so the extensions of a plug-in that has gone disappear with it.
    list.extensions.clear();
    // Without media-import plug-ins nothing is supported, not even CD layouts.
    if (!plioxPlugIns.empty()) {
        // Stored in lower case whatever the plug-in declares: "WAV" becomes "wav".
        for (const hbe::PlioxInfo& plugIn : plioxPlugIns)
            for (const hbe::PlioxFileTypeInfo& type : plugIn.Inputs)
                for (const UTF16String& extension : type.Extensions)
                    list.extensions.push_back(zvcore::utility::ToLowerCase(extension));
        for (const SessionPlugInInfo& plugIn : sessionPlugIns)
            for (const SessionExtensions& format : plugIn.inputs)
                for (const UTF16String& extension : format.extensions)
                    list.extensions.push_back(zvcore::utility::ToLowerCase(extension));
        list.extensions.push_back(u"hvcd");
    }
    // Moved only now, since the loops above still read the local lists. The snapshot is also
    // stored when no extension was added, so the next node finds it current and returns early.
    list.plioxPlugIns = std::move(plioxPlugIns);
    list.sessionPlugIns = std::move(sessionPlugIns);
}

} // namespace app
