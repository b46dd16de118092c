#include "Telvo/IdleTimeEvent.h"

#include <memory>
#include <mutex>
#include <string>

#include <boost/signals2/connection.hpp>

#include "zvcore/config/UsageLogger.h"
#include "zvcore/threads/IdleCountdownTimer.h"

namespace app {
namespace {

constexpr int kIdleCountdownMilliseconds = 60000;

class IdleTimeTracker {
public:
    IdleTimeTracker()
    {
        mTimer.SetDuration(kIdleCountdownMilliseconds);
        mConnection = mTimer.GetSignal().connect([this] { OnCountdownExpired(); });
    }
    ~IdleTimeTracker() { mConnection.disconnect(); }

    void OnAction(const char* action)
    {
        if (!mArmed) {
            mArmed = true;
            mTimer.ArmTimer();
        }
        // An action reported while the event is being logged belongs to the next countdown.
        if (!mInHandler)
            mLastAction = action ? action : "";
    }

private:
    void OnCountdownExpired()
    {
        const bool wasInHandler = mInHandler;
        mInHandler = true;
        std::shared_ptr<zvcore::config::UsageLogger> logger = zvcore::config::UsageLogger::Get();
        if (logger)
            logger->LogEvent("Action", "Activity", mLastAction, std::string());
        mArmed = false;
        logger.reset();
        mInHandler = wasInHandler;
    }

    bool mInHandler = false;
    bool mArmed = false;
    zvcore::threads::IdleCountdownTimer mTimer;
    boost::signals2::scoped_connection mConnection;
    std::string mLastAction;
};

// Made once per process, on the first action; kept until the module unloads.
std::once_flag gTrackerOnce;

IdleTimeTracker& Tracker()
{
    static std::unique_ptr<IdleTimeTracker> tracker;
    std::call_once(gTrackerOnce, [] { tracker = std::make_unique<IdleTimeTracker>(); });
    return *tracker;
}

} // namespace

void IdleTimeEvent(const char* action) { Tracker().OnAction(action); }

} // namespace app
