#pragma once
// One panel control of a section: the effect that carries it, its key in the clip's stored values,
// the section parameter that switches it on, and the mappings of section parameters onto the
// effect's parameters.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tonewise/ParameterMapping.h"
#include "zvcore/UTF16String.h"

namespace tonewise {

class ControlDefinition {
public:
    using ParameterMap = std::map<int32_t, std::vector<ParameterMapping>>;

    ControlDefinition() = default;
    ControlDefinition(zvcore::UTF16String componentID, std::string controlKey, int32_t enableParamID,
                      bool cpuIntensive, ParameterMap parameterMap);

    /// The effect id of the control's effect in the clip's rack.
    const zvcore::UTF16String& GetComponentID() const { return componentID_; }
    const std::string& GetControlKey() const { return controlKey_; }
    int32_t GetEnableParamID() const { return enableParamID_; }
    /// Expensive to run live: the clip's track is pre-rendered while the effect is on.
    bool GetCPUIntensive() const { return cpuIntensive_; }
    /// Section parameter id -> its mappings onto this control's effect, ascending id.
    const ParameterMap& GetParameterMap() const { return parameterMap_; }

    friend bool operator==(const ControlDefinition&, const ControlDefinition&) = default;

private:
    zvcore::UTF16String componentID_;
    std::string controlKey_;
    int32_t enableParamID_ = -1;
    bool cpuIntensive_ = false;
    ParameterMap parameterMap_;
};

} // namespace tonewise
