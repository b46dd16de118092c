/*
 * Holds the process's one preset manager behind a mutex, and turns a preset chosen by name into a
 * normalized control value.
 */
#include "tonewise/PresetUtils.h"

#include <algorithm>
#include <mutex>

namespace tonewise::presetutils {

namespace {

struct ManagerSlot {
    std::mutex mutex;
    boost::intrusive_ptr<PresetManager> manager;
};

ManagerSlot& Slot()
{
    static ManagerSlot slot;
    return slot;
}

} // namespace

void RegisterPresetManager(boost::intrusive_ptr<PresetManager> manager)
{
    ManagerSlot& slot = Slot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.manager = std::move(manager);
}

boost::intrusive_ptr<PresetManager> GetPresetManager()
{
    ManagerSlot& slot = Slot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    // The copy is made under the lock and adds a reference, so a manager replaced meanwhile lives
    // on for this caller.
    return slot.manager;
}

bool MigratePresetControlBasedPreset(const zvcore::proplist::PropList& preset,
                                     const zvcore::proplist::PropList& configuration, const std::string& presetsKey,
                                     int controlIndex, std::vector<float>& values)
{
    std::string chosen;
    std::vector<std::string> names;
    // The control must already have a slot in values, which stays unchanged on any failure.
    if (controlIndex < 0 || size_t(controlIndex) >= values.size() || !preset.GetValue(presetsKey, chosen) ||
        !configuration.GetValue(presetsKey, names) || names.empty())
        return false;
    const auto it = std::find(names.begin(), names.end(), chosen);
    if (it == names.end())
        return false;
    const size_t position = size_t(it - names.begin());
    // The names are spread evenly over 0..1, so the second of three gives 0.5. A single name is
    // given 0, as 0 / 0 would be NaN.
    values[size_t(controlIndex)] = names.size() == 1 ? 0.0f : float(double(position) / double(names.size() - 1));
    return true;
}

} // namespace tonewise::presetutils
