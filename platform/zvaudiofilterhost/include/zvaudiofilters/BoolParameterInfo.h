#pragma once
// A parameter that is a switch (0 off, 1 on), such as the limiter's "link": what
// AudioFilter::GetParameterInfo makes for a parameter of kind kParameterKind_Switch. It shows no
// unit of its own; its two values are its range.

#include "zvaudiofilterhost/AudioFilterParameterInfo.h"

namespace zvaudiofilters {

class BoolParameterInfo : public zvaudiofilterhost::AudioFilterParameterInfo {
public:
    using AudioFilterParameterInfo::AudioFilterParameterInfo;

    zvaudiofilterhost::AudioFilterParameterInfoUnit GetUnit() const override { return zvaudiofilterhost::kUnit_None; }
};

} // namespace zvaudiofilters
