#pragma once
// One plug-in technology (a plug-in format) and the folders searched for its plug-ins. Safe on any
// thread.

#include <cstdint>
#include <mutex>
#include <vector>

#include "zvcore/UTF16String.h"

namespace zvaudiofilterhost {

/// The plug-in formats. The numbers are stable.
enum TechnologyType : int32_t {
    kTechnologyType_VST = 2,
};

class PluginTechnology {
public:
    explicit PluginTechnology(TechnologyType type) : type_(type) {}
    PluginTechnology(const PluginTechnology&) = delete;
    PluginTechnology& operator=(const PluginTechnology&) = delete;

    TechnologyType GetTechnologyType() const { return type_; }

    /// Appends the folders to the search folders, in order; empty paths and folders already
    /// searched are skipped.
    void AddPluginDirectories(const std::vector<zvcore::UTF16String>& folders);
    /// The search folders, in the order they were added.
    std::vector<zvcore::UTF16String> GetPluginDirectories() const;

private:
    const TechnologyType type_;
    mutable std::mutex mutex_;
    std::vector<zvcore::UTF16String> folders_;
};

} // namespace zvaudiofilterhost
