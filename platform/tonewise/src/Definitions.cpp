/*
 * Builds the value types that describe a section, its parameters and its controls, and converts
 * between physical and normalized values. The constructors move their arguments into members and
 * check nothing, so a SectionDefinition holds its enable ID untested until GetEnableParam looks at
 * it. The two modelutils functions undo each other for unequal bounds and keep no state.
 */
#include "tonewise/ControlDefinition.h"
#include "tonewise/ModelUtils.h"
#include "tonewise/ParamDefinition.h"
#include "tonewise/SectionDefinition.h"

namespace tonewise {

// ID -1 marks a definition that describes no real parameter; GetEnableParam returns one when it
// has nothing to give.
ParamDefinition::ParamDefinition()
    : id_(-1), defaultValue_(0.0f), bound1_(0.0f), bound2_(0.0f), flags_(0), name_("invalid_param"),
      displayName_("invalid param"), constantName_("INVALID_PARAM")
{
}

ParamDefinition::ParamDefinition(int32_t id, float defaultValue, float bound1, float bound2, uint32_t flags,
                                 std::string name, std::string displayName, std::string constantName, std::string unit)
    : id_(id), defaultValue_(defaultValue), bound1_(bound1), bound2_(bound2), flags_(flags), name_(std::move(name)),
      displayName_(std::move(displayName)), constantName_(std::move(constantName)), unit_(std::move(unit))
{
}

ControlDefinition::ControlDefinition(zvcore::UTF16String componentID, std::string controlKey, int32_t enableParamID,
                                     bool cpuIntensive, ParameterMap parameterMap)
    : componentID_(std::move(componentID)), controlKey_(std::move(controlKey)), enableParamID_(enableParamID),
      cpuIntensive_(cpuIntensive), parameterMap_(std::move(parameterMap))
{
}

SectionDefinition::SectionDefinition(std::string modelID, zvcore::UTF16String displayName,
                                     zvcore::proplist::PropList configuration, std::vector<ParamDefinition> params,
                                     std::vector<ControlDefinition> controls, std::string sectionKey,
                                     int32_t enableParamID)
    : modelID_(std::move(modelID)), displayName_(std::move(displayName)), configuration_(std::move(configuration)),
      params_(std::move(params)), controls_(std::move(controls)), sectionKey_(std::move(sectionKey)),
      enableParamID_(enableParamID)
{
}

ParamDefinition SectionDefinition::GetEnableParam() const
{
    // The ID serves as a position in params_. The sign is tested first, as -1 cast to size_t would
    // be a huge number.
    if (enableParamID_ < 0 || size_t(enableParamID_) >= params_.size())
        return ParamDefinition();
    return params_[size_t(enableParamID_)];
}

namespace modelutils {

float ToNormalized(float bound1, float bound2, float value)
{
    // bound1 may be the larger one: with bounds 10 and -10, the value 5 gives -5 / -20 = 0.25.
    // Nothing is clamped, so a value beyond the bounds lands outside 0..1.
    const float span = bound2 - bound1;
    if (span == 0.0f)
        return 0.0f;
    return (value - bound1) / span;
}

float ToPhysical(float bound1, float bound2, float normalized) { return bound1 + (bound2 - bound1) * normalized; }

} // namespace modelutils

} // namespace tonewise
