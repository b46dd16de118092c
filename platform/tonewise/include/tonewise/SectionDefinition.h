#pragma once
// What a section is: the model that serves it, its display name, the configuration it was built
// from, its parameters (definition i is parameter i), its controls and its key in the clip's
// stored values.

#include <string>
#include <vector>

#include "tonewise/ControlDefinition.h"
#include "tonewise/ParamDefinition.h"
#include "zvcore/UTF16String.h"
#include "zvcore/proplist/PropList.h"

namespace tonewise {

class SectionDefinition {
public:
    SectionDefinition() = default;
    /// The enable parameter is parameter `enableParamID` of `params` (the invalid definition when
    /// there is no such parameter).
    SectionDefinition(std::string modelID, zvcore::UTF16String displayName, zvcore::proplist::PropList configuration,
                      std::vector<ParamDefinition> params, std::vector<ControlDefinition> controls,
                      std::string sectionKey, int32_t enableParamID = 0);

    const std::string& GetModelID() const { return modelID_; }
    const zvcore::UTF16String& GetDisplayName() const { return displayName_; }
    const zvcore::proplist::PropList& GetConfiguration() const { return configuration_; }
    const std::vector<ParamDefinition>& GetParamDefinitions() const { return params_; }
    const std::vector<ControlDefinition>& GetControlDefinitions() const { return controls_; }
    const std::string& GetSectionKey() const { return sectionKey_; }
    /// The parameter that switches the whole section on and off.
    ParamDefinition GetEnableParam() const;

private:
    std::string modelID_;
    zvcore::UTF16String displayName_;
    zvcore::proplist::PropList configuration_;
    std::vector<ParamDefinition> params_;
    std::vector<ControlDefinition> controls_;
    std::string sectionKey_;
    int32_t enableParamID_ = 0;
};

} // namespace tonewise
