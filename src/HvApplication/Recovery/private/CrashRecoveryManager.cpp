/*
 * Keeps the one recovery folder and decides whether a given file lies inside it, answering no
 * whenever that cannot be established.
 */
#include "Recovery/CrashRecoveryManager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "zvcore/filesupport/File.h"
#include "zvcore/threads/Threads.h"

namespace app {

CrashRecoveryManager& CrashRecoveryManager::GetInstance()
{
    // A function-local static is constructed once, even if threads race for the first call.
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

bool CrashRecoveryManager::IsInRecoveryFolder(const zvcore::filesupport::File& file) const
{
    if (folder_.IsEmpty() || file.IsEmpty())
        return false;
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(fs::path(folder_.NativePath()), error);
    if (error)
        return false;
    // Only the parent is resolved, which leaves a link in the file's own place unfollowed. With
    // folder /a/rec, parent /a/rec/sub matches throughout and passes, while /a runs out first and
    // fails.
    const fs::path parent = fs::weakly_canonical(fs::path(file.NativePath()).parent_path(), error);
    if (error)
        return false;
    // Compared component by component, so "/rec" does not hold "/recovery/x".
    return std::mismatch(folder.begin(), folder.end(), parent.begin(), parent.end()).first == folder.end();
}

} // namespace app
