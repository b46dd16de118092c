#include "Telvo/UsageLoggerInitializer.h"

#include <memory>
#include <mutex>

#include "Telvo/UsageLoggerObfuscationDecorator.h"
#include "Telvo/private/OrvaneVexliUsageLogger.h"
#include "hbe/AppConstants.h"
#include "zvcore/UTF16String.h"
#include "zvcore/debug/Assert.h"
#include "zvcore/debug/Trace.h"

namespace app {
namespace {

const char* const kProductName = "HALVERN";
const char* const kNoPersonId = "NOPERSONGUID@OrvaneID";

// The service-backed logger of the last Initialize, for as long as anyone holds it.
std::mutex gServiceLoggerMutex;
std::weak_ptr<zvcore::config::OrvaneVexliUsageLogger> gServiceLogger;

} // namespace

void UsageLoggerInitializer::Initialize(void* host, SerializationState state)
{
    static bool silenced = false;
    if (!silenced && !zvcore::utility::CaseInsensitive::StringEquals(
                         hbe::AppConstants::GetAppName(), zvcore::utility::AsciiToUTF16(kProductName)))
        zvcore::debug::BreakAfterAssertDialog(
            &silenced,
            "zvcore::utility::CaseInsensitive::StringEquals(hbe::AppConstants::GetAppName(), "
            "zvcore::utility::AsciiToUTF16(kProductName))",
            "", "Telvo/Private/UsageLoggerInitializer", __LINE__, "app::UsageLoggerInitializer::Initialize");

    std::lock_guard lock(gServiceLoggerMutex);
    if (!gServiceLogger.expired()) {
        static const zvcore::debug::TraceChannel trace("zvcore::UsageLogger", 5);
        trace("The usage-logging service is running already; usage logger left as it is");
        return;
    }

    auto logger = std::make_shared<zvcore::config::OrvaneVexliUsageLogger>(
        kProductName, state == 0, host, nullptr, nullptr, 2, kNoPersonId, kNoPersonId, nullptr, 4, true);
    if (!logger->GetLogHandle())
        return; // releasing it stops the loader again
    gServiceLogger = logger;

    zvcore::config::UsageLogger::Set(logger);
    zvcore::config::UsageLogger::Set(
        std::make_shared<UsageLoggerObfuscationDecorator>(zvcore::config::UsageLogger::Get()));
}

void UsageLoggerInitializer::Terminate() { zvcore::config::UsageLogger::Set(nullptr); }

} // namespace app
