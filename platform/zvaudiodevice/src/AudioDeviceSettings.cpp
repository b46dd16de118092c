#include "zvaudiodevice/AudioDeviceSettings.h"

#include <mutex>

#include "zvcore/proplist/PropList.h"

namespace zvaudiodevice {

const char* const kUserData_UseDocumentSamplerate = "UseDocumentSamplerate";

namespace {

struct DeviceState {
    std::mutex mutex;
    uint32_t driverClassID = kDriverClass_Default;
    zvcore::UTF16String settings;
    std::shared_ptr<zvcore::proplist::PropList> userData = std::make_shared<zvcore::proplist::PropList>();
};

DeviceState& State()
{
    static DeviceState state;
    return state;
}

} // namespace

int32_t SetIOSettings(uint32_t driverClassID, const zvcore::UTF16String& settings)
{
    DeviceState& state = State();
    std::lock_guard guard(state.mutex);
    state.driverClassID = driverClassID;
    state.settings = settings;
    return kError_None;
}

zvcore::UTF16String GetIOSettings()
{
    DeviceState& state = State();
    std::lock_guard guard(state.mutex);
    return state.settings;
}

uint32_t GetIOSettingsDriverClassID()
{
    DeviceState& state = State();
    std::lock_guard guard(state.mutex);
    return state.driverClassID;
}

std::shared_ptr<zvcore::proplist::PropList> GetUserData()
{
    DeviceState& state = State();
    std::lock_guard guard(state.mutex);
    return state.userData;
}

} // namespace zvaudiodevice
