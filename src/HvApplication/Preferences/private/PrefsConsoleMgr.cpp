/*
 * Guards the start and stop of the prefs console commands with one flag on a process-wide object:
 * Initialize demands that it is clear, sets it and registers the commands, and Terminate demands
 * that it is set and clears it.
 */
#include "Preferences/PrefsConsoleMgr.h"

#include "PrefsConsoleMgrCommands.h"

#include <csignal>

#include "Localization/LocString.h"
#include "zvcore/UTF16String.h"
#include "zvcore/config/ErrorManager.h"
#include "zvcore/debug/Assert.h"

namespace app {

namespace {

// Relies on ThrowError not coming back, since running off the end of a noreturn function is
// undefined behaviour. The line number passed on is this helper's own, so the condition and
// function texts identify the caller.
[[noreturn]] void ContractViolation(const char* condition, const char* function)
{
    static bool silence = false;
    if (zvcore::debug::BreakAfterContractDialog(&silence, condition, "", __FILE__, __LINE__, function))
        std::raise(SIGTRAP);
    zvcore::config::ThrowError(zvcore::config::kErrorLevel_Fatal,
                               app::GetLocString("$$$/zvcore/utility/Error/Contract/InputContractViolation=An input "
                                                 "contract violation has occurred!"));
}

} // namespace

struct PrefsConsoleMgr::Impl {
    PrefsConsoleMgr* owner = nullptr;
    bool initialized = false;
};

PrefsConsoleMgr::PrefsConsoleMgr() : impl_(std::make_unique<Impl>()) { impl_->owner = this; }
// Defaulted here, where Impl is complete, because unique_ptr cannot delete an incomplete type.
PrefsConsoleMgr::~PrefsConsoleMgr() = default;

PrefsConsoleMgr& PrefsConsoleMgr::Get()
{
    static PrefsConsoleMgr manager;
    return manager;
}

void PrefsConsoleMgr::Initialize()
{
    if (impl_->initialized)
        ContractViolation("!mInitialized", "app::PrefsConsoleMgr::Initialize");
    impl_->initialized = true;
    ConsoleCommands::RegisterPrefsCommands();
}

void PrefsConsoleMgr::Terminate()
{
    if (!impl_->initialized)
        ContractViolation("mInitialized", "app::PrefsConsoleMgr::Terminate");
    // The commands stay registered until the console itself goes down.
    impl_->initialized = false;
}

bool PrefsConsoleMgr::IsInitialized() const { return impl_->initialized; }

} // namespace app
