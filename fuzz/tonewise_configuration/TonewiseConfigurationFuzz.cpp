// Whatever property list arrives, building a section definition from it either fails or gives a
// definition whose parameters, controls and mappings all refer to what exists.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tonewise/Factory.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/proplist/PropListUtils.h"

// Bytes that do not read as a property list end the run at once. Otherwise the one list is tried
// against every model name in turn; a model that refuses it is skipped, so the models after it are
// still checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zvcore::proplist::PropList configuration;
    if (!zvcore::proplist::utils::ReadPropList(std::string_view(reinterpret_cast<const char*>(data), size),
                                               configuration))
        return 0;
    for (const std::string& model : tonewise::factory::GetModelNames()) {
        tonewise::SectionDefinition definition;
        if (!tonewise::factory::CreateSectionModelDefinition(model, configuration, definition))
            continue;
        const size_t params = definition.GetParamDefinitions().size();
        if (params == 0 || !definition.GetEnableParam().IsValid())
            std::abort();
        for (const tonewise::ControlDefinition& control : definition.GetControlDefinitions()) {
            // An ID has to name a position in the parameter definitions: with 5 parameters 0 to 4
            // pass, while -1 or 5 aborts. The keys of the control's map are held to the same range
            // below.
            if (control.GetEnableParamID() < 0 || size_t(control.GetEnableParamID()) >= params)
                std::abort();
            for (const auto& [param, mappings] : control.GetParameterMap()) {
                if (param < 0 || size_t(param) >= params)
                    std::abort();
                for (const tonewise::ParameterMapping& mapping : mappings) {
                    if (!mapping.IsWellFormed())
                        std::abort();
                    // Nothing reads the result; the call exercises the conversion at mid-range,
                    // once the mapping is known to be well formed.
                    mapping.FromNormalized(0.5f);
                }
            }
        }
    }
    return 0;
}
