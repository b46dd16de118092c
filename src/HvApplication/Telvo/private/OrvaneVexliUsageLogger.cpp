#include "Telvo/private/OrvaneVexliUsageLogger.h"

#include <exception>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "Telvo/private/OrvaneVexliLoader.h"
#include "chronlog/Chronlog.h"
#include "zvcore/Locale.h"
#include "zvcore/config/ClientInfo.h"
#include "zvcore/debug/Trace.h"

namespace zvcore::config {

struct UsageServiceHandle {
    std::shared_mutex mutex;
    void* handle = nullptr;
};

namespace {

const void* DataPointer(const std::string& data) { return data.empty() ? nullptr : data.data(); }
uint32_t DataLength(const std::string& data) { return static_cast<uint32_t>(data.size()); }

void TraceStart(const std::string& message)
{
    static const zvcore::debug::TraceChannel trace("zvcore::UsageLogger", 5);
    trace(message);
}

} // namespace

OrvaneVexliUsageLogger::OrvaneVexliUsageLogger(const char* productName, bool defaultState, void* host,
                                               const char* libraryPath, const char* familyOverride,
                                               int32_t a, const char* personId,
                                               const char* secondPersonId, void* p, int32_t b, bool c)
    : mService(std::make_shared<UsageServiceHandle>())
{
    WrapperOrvaneVexliEnableCrashDetection(true);
    try {
        const std::string language = UTF16to8(Locale::ApplicationLangauge());
        const std::string build = UTF16to8(GetClientBuildNumber());
        const std::string version = UTF16to8(GetClientVersion());
        const std::string family = UTF16to8(GetSuiteClientFamily());
        const int32_t status = WrapperOrvaneVexliInitialize(
            family.c_str(), productName, version.c_str(), build.c_str(), language.c_str(),
            defaultState ? 0u : static_cast<uint32_t>(-1), host, libraryPath, familyOverride, a,
            personId, secondPersonId, p, b, c ? 1 : 0);
        if (status != 0)
            TraceStart("WrapperOrvaneVexliInitialize returned " + std::to_string(status));
        if (UTIsLogGeneratingRequired() != 0)
            mLogHandle = WrapperOrvaneVexliGetLogHandle();
    } catch (const std::exception& e) {
        TraceStart(std::string("WrapperOrvaneVexliInitialize threw ") + e.what());
        mLogHandle = nullptr;
    }
    mService->handle = mLogHandle;
}

OrvaneVexliUsageLogger::~OrvaneVexliUsageLogger()
{
    {
        std::unique_lock lock(mService->mutex);
        mService->handle = nullptr;
    }
    WrapperOrvaneVexliTerminate();
}

void OrvaneVexliUsageLogger::LogEvent(const char* category, const char* subcategory,
                                      const std::string& value, const std::string& data)
{
    if (mLogHandle)
        UTLogEvent(mLogHandle, category, subcategory, value.c_str(), DataPointer(data), DataLength(data));
}

std::shared_ptr<UsageLoggerGroup> OrvaneVexliUsageLogger::NewDataGroup(const char* category,
                                                                      const char* subcategory,
                                                                      const std::string& value,
                                                                      const std::string& data)
{
    auto group = std::make_shared<OrvaneVexliUsageLoggerGroup>(mLogHandle, mService);
    if (mLogHandle)
        UTNewDataGroup(mLogHandle, category, subcategory, value.c_str(), &group->mGroupId,
                       DataPointer(data), DataLength(data));
    return group;
}

std::string OrvaneVexliUsageLogger::GetSessionInfo()
{
    std::string info;
    const char* text = nullptr;
    if (mLogHandle && UTGetSessionInfo(mLogHandle, &text) && text)
        info = text;
    return info;
}

void OrvaneVexliUsageLogger::Anonymize(std::string text, std::string& result)
{
    if (text.empty())
        return;
    const uint32_t length = static_cast<uint32_t>(text.size());
    const int32_t size = UTAnonymizeGetBufferSize(text.c_str(), length);
    if (size <= 0)
        return;
    std::string buffer(static_cast<size_t>(size), '\0');
    UTAnonymize(text.c_str(), length, size, buffer.data());
    result.assign(buffer.c_str());
}

OrvaneVexliUsageLoggerGroup::OrvaneVexliUsageLoggerGroup(void* logHandle,
                                                         std::shared_ptr<UsageServiceHandle> service)
    : mLogHandle(logHandle), mService(std::move(service))
{
}

OrvaneVexliUsageLoggerGroup::~OrvaneVexliUsageLoggerGroup() = default;

void OrvaneVexliUsageLoggerGroup::AddToGroup(const char* key, const std::string& value)
{
    if (!mLogHandle)
        return;
    // Held while Chronlog is called, so the service cannot stop under the call.
    std::shared_lock lock(mService->mutex);
    if (mService->handle != mLogHandle)
        return;
    UTAddToGroup(mLogHandle, mGroupId, key, value.c_str());
}

} // namespace zvcore::config
