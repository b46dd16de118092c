#include "Session/AutoSave.h"

#include "Session/AutoSaveManager.h"
#include "Session/CDLayoutRecoveryClient.h"
#include "Session/CrashRecoveryClient.h"
#include "Session/MultitrackBackupClient.h"
#include "Session/private/BackgroundRelease.h"

namespace app::autosave {

void Initialize()
{
    AutoSaveManager& manager = AutoSaveManager::GetInstance();
    manager.Initialize();
    // The crash-recovery client first: new documents are offered to the clients in this order.
    manager.AddClient(AutoSaveClientPtr(new CrashRecoveryClient));
    manager.AddClient(AutoSaveClientPtr(new MultitrackBackupClient));
    manager.AddClient(AutoSaveClientPtr(new CDLayoutRecoveryClient));
}

void Terminate()
{
    AutoSaveManager::GetInstance().Terminate();
    // The last copies' records are gone before auto-save is.
    autosave_detail::FinishBackgroundReleases();
}

} // namespace app::autosave
