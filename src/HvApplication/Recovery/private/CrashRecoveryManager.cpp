#include "Recovery/CrashRecoveryManager.h"

#include "zvcore/threads/Threads.h"

namespace app {

CrashRecoveryManager& CrashRecoveryManager::GetInstance()
{
    static CrashRecoveryManager instance;
    return instance;
}

CrashRecoveryManager::CrashRecoveryManager() = default;
CrashRecoveryManager::~CrashRecoveryManager() = default;

void CrashRecoveryManager::Initialize(const zvcore::filesupport::Dir& folder)
{
    // Documents read the folder on the main thread without a lock.
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    folder_ = folder;
}

} // namespace app
