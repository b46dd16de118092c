#pragma once
// The current preset of one kind chosen among a presets cache's presets (those of one mode, say,
// through a filter), with a flag telling that a requested preset was not there and a change
// signal. Any thread: the choice is guarded.

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <boost/function.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "tonewise/Preset.h"
#include "zvcore/utility/Guid.h"

namespace tonewise {

template <typename Data, typename Cache>
class CacheBasedPresetsHandler {
public:
    using PresetType = Preset<Data>;
    /// Which of the cache's presets the handler offers; an empty filter offers all.
    using Filter = boost::function<bool(const PresetType&)>;
    using ChangedSignal = boost::signals2::signal<void()>;

    /// The current preset starts as the default preset, the flag clear.
    explicit CacheBasedPresetsHandler(std::shared_ptr<const Cache> cache, Filter filter = Filter())
        : cache_(std::move(cache)), filter_(std::move(filter)), current_(GetDefaultPreset())
    {
    }
    CacheBasedPresetsHandler(const CacheBasedPresetsHandler&) = delete;
    CacheBasedPresetsHandler& operator=(const CacheBasedPresetsHandler&) = delete;

    /// The cache's presets that pass the filter, in the cache's order.
    std::vector<PresetType> GetPresetList() const
    {
        std::vector<PresetType> all, offered;
        if (cache_)
            cache_->template GetPresets<Data>(all);
        for (PresetType& preset : all)
            if (Offers(preset))
                offered.push_back(std::move(preset));
        return offered;
    }

    /// The first preset of the list; an empty preset (null GUIDs, empty texts and data) when the
    /// list is empty.
    PresetType GetDefaultPreset() const
    {
        std::vector<PresetType> list = GetPresetList();
        return list.empty() ? PresetType() : std::move(list.front());
    }

    PresetType GetCurrentPreset() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return current_;
    }

    zvcore::utility::Guid GetCurrentPresetGuid() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return current_.presetGuid;
    }

    /// A requested preset was not offered (and the null GUID was not what was asked for).
    bool IsPresetMissing() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return missing_;
    }

    /// Makes the offered preset with that GUID current, the flag clear; a GUID the handler does not
    /// offer (a preset the filter refuses included) makes the default preset current and sets the
    /// flag unless the GUID is the null one. Raises the change signal either way.
    void SelectPreset(const zvcore::utility::Guid& guid)
    {
        PresetType found;
        const bool have = cache_ && !guid.IsNil() && cache_->template FindPreset<Data>(guid, found) && Offers(found);
        PresetType next = have ? std::move(found) : GetDefaultPreset();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            current_ = std::move(next);
            missing_ = !have && !guid.IsNil();
        }
        changed_();
    }

    boost::signals2::connection RegisterForChanges(const typename ChangedSignal::slot_type& slot)
    {
        return changed_.connect(slot);
    }

private:
    bool Offers(const PresetType& preset) const { return !filter_ || filter_(preset); }

    std::shared_ptr<const Cache> cache_;
    Filter filter_;
    mutable std::mutex mutex_;
    PresetType current_;
    bool missing_ = false;
    ChangedSignal changed_;
};

} // namespace tonewise
