/*
 * Builds the browser node whose children are the mounted volumes. A run of ProcessInThread walks
 * the volume list and adds one directory node per volume. Once BeginMonitoring has registered the
 * node's callback, a volume change calls ChildProvidersHaveChanged on the node. The constructor
 * and destructor pair DirectoryChangeMonitor::Initialize with Terminate, and the callback has to
 * be taken out between the two.
 */
#include "Browse/DrivesTopBrowseProvider.h"

#include <boost/make_shared.hpp>

#include "Browse/DirectoryBrowseProvider.h"
#include "Constants/ModuleConstants.h"
#include "Localization/LocString.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/DirIterator.h"
#include "zvcore/filesupport/DirectoryChangeMonitor.h"
#include "zvcore/filesupport/File.h"

namespace app {

namespace {
using zvcore::filesupport::Dir;
using zvcore::filesupport::DirectoryChangeMonitor;
} // namespace

struct DrivesTopBrowseProvider::State {
    // Main thread.
    bool monitoring = false;
    // Handed to the monitor, which does not keep it alive: it goes with the node.
    DirectoryChangeMonitor::VolumeChangedCallback volumeChanged;
};

DrivesTopBrowseProvider::DrivesTopBrowseProvider() : state_(std::make_unique<State>())
{
    SetDisplayName(GetLocString("$$$/app/DrivesTopBrowseProvider/Drives=Drives"));
    SetSpecifier(kMediaBrowserProvider_Drives);
    SetAllowsChildren(true);
    // The callback captures a bare `this`, so it must not be left registered once the node is
    // gone; the destructor removes it first.
    state_->volumeChanged =
        boost::make_shared<boost::function<void()>>([this] { ChildProvidersHaveChanged(zvcore::UTF16String()); });
    DirectoryChangeMonitor::Initialize();
}

DrivesTopBrowseProvider::~DrivesTopBrowseProvider()
{
    // Nothing is removed if BeginMonitoring never ran or the monitor has already terminated.
    // Terminate below still runs, to match the constructor's Initialize.
    if (state_->monitoring && !DirectoryChangeMonitor::IsTerminated()) {
        DirectoryChangeMonitor::RemoveVolumeChangedCallback(state_->volumeChanged);
        DirectoryChangeMonitor::StopMonitoringVolumeChanges();
    }
    DirectoryChangeMonitor::Terminate();
}

BaseBrowseProvider::Ptr DrivesTopBrowseProvider::Clone() const
{
    // The clone gets its own State from the constructor: a callback bound to itself and
    // `monitoring` false, so it hears of volume changes only after its own BeginMonitoring.
    Ptr clone(new DrivesTopBrowseProvider());
    CloneMembersTo(clone);
    return clone;
}

bool DrivesTopBrowseProvider::IsSpecifierDecendent(zvcore::UTF16String path) const
{
    return Dir(path).Exists() || zvcore::filesupport::File(path).Exists();
}

bool DrivesTopBrowseProvider::UseFilesystemForIcon(zvcore::UTF16String& path, FilesystemItemType& type,
                                                   std::string& iconName) const
{
    path.clear();
    type = kFilesystemItemType_None;
    iconName = "Volumes_Sm";
    return true;
}

BaseBrowseProvider::Ptr DrivesTopBrowseProvider::CreateProviderFromSpec(const zvcore::UTF16String& spec)
{
    return CreateFilesystemProviderFromSpec(spec, true);
}

void DrivesTopBrowseProvider::ProcessInThread(bool restrictToSupportedMedia)
{
    ResetChildrenForRun();
    const IconCreationCallback icon = GetIconCreationCallback();
    const bool gatherLeaves = GetAlsoGatherChildrenThatDontAllowChildren();
    for (auto it = Dir::BeginVolumes({}); it != Dir::EndVolumes(); ++it) {
        if (RunShouldAbort())
            return;
        Ptr volume(new DirectoryBrowseProvider(*it, true));
        // The settings go on before AddChildInRun, which takes the pointer by move.
        volume->SetAlsoGatherChildrenThatDontAllowChildren(gatherLeaves);
        volume->SetRestrictChildProvidersToJustSupportedMedia(restrictToSupportedMedia);
        volume->SetIconCreationCallback(icon);
        AddChildInRun(std::move(volume));
        ReportProgressIfDue();
    }
}

void DrivesTopBrowseProvider::BeginMonitoring()
{
    // A repeated call does nothing, so one registration matches the one removal in the destructor.
    if (state_->monitoring)
        return;
    // Whether or not the mount table can be watched: the callback is registered either way.
    DirectoryChangeMonitor::MonitorVolumeChanges(state_->volumeChanged);
    state_->monitoring = true;
}

} // namespace app
