/*
 * Stands in for the application's side with header-only classes whose public fields a test sets
 * and reads directly. Registering a listener connects it to one of the public signals, and firing
 * that signal calls it in the same thread. Nothing is queued or written to disk, so effects are
 * visible as soon as a call returns.
 */
#pragma once
// Test doubles of the objects the application installs in the library: an executor that runs an
// action at once, and a session handler that keeps configuration presets in memory.

#include <vector>

#include "tonewise/ActionExecutor.h"
#include "tonewise/SessionHandlerInterface.h"

namespace tonewisetest {

// Calls Redo inside the call and keeps no history, so there is nothing to undo afterwards. A null
// action answers false.
class ImmediateExecutor : public tonewise::ActionExecutor {
public:
    bool ExecuteAction(const boost::intrusive_ptr<zvundo::Action>& action) override
    {
        if (!action)
            return false;
        action->Redo();
        return true;
    }
    bool ExecuteActionWithoutUndo(const boost::intrusive_ptr<zvundo::Action>& action, bool) override
    {
        // Counted before the checks, so refused calls are included.
        ++withoutUndo;
        if (!action || !run)
            return false;
        action->Redo();
        return true;
    }
    boost::signals2::connection RegisterForActionExecution(const ExecutionSignal::slot_type& slot) override
    {
        return signal.connect(slot);
    }

    bool run = true; ///< false: answers false without running
    int withoutUndo = 0;
    // No method here fires it; a test has to emit it to reach the connected slots.
    ExecutionSignal signal;
};

class MemorySessionHandler : public tonewise::SessionHandlerInterface {
public:
    boost::signals2::connection RegisterForSelectionChanges(const SelectionChangedSignal::slot_type& slot) override
    {
        return selection.connect(slot);
    }
    boost::signals2::connection RegisterForSessionChanges(const SessionChangedSignal::slot_type& slot) override
    {
        return session.connect(slot);
    }
    // This session has no clips, so both lists are empty and selecting fails.
    tonewise::ClipModelList GetAllClipModels() override { return {}; }
    tonewise::ClipModelList GetSelectedClipModels() override { return {}; }
    bool SelectClipModels(const tonewise::ClipModelList&) override { return false; }
    bool HasSession() const override { return true; }
    // Overwrites `out` in any case and answers false when nothing is stored.
    bool GetConfigurations(std::vector<tonewise::Preset<tonewise::ConfigPresetData>>& out) override
    {
        out = configurations;
        return !configurations.empty();
    }
    // Replaces the whole stored list and answers false whatever was passed; read the list back
    // through GetConfigurations.
    bool SetConfigurations(const std::vector<tonewise::Preset<tonewise::ConfigPresetData>>& presets, bool) override
    {
        configurations = presets;
        return false;
    }
    bool IsEnabled() const override { return true; }
    void NotifySessionChanged(bool hasSession, bool deactivating) override { session(hasSession, deactivating); }
    void NotifySelectionChanged(const tonewise::ClipModelList& models) override { selection(models); }

    std::vector<tonewise::Preset<tonewise::ConfigPresetData>> configurations;
    SessionChangedSignal session;
    SelectionChangedSignal selection;
};

} // namespace tonewisetest
