/*
 * Turns doubles into 64-bit positions without an undefined cast, and makes the fresh component,
 * fade and stretch records a copied clip needs so that it does not share those of its source. Each
 * function works on its arguments alone and keeps no state, so the calls can come in any order.
 */
#include "ConformSupport.h"

#include <cmath>

namespace app::interchange {

int64_t TruncateToInt64(double value)
{
    // Not a number fails both comparisons below and would reach the cast, which is undefined for
    // it.
    if (std::isnan(value))
        return 0;
    // 2^63 is the first double past the range.
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

void CopyClipComponent(const session::AudioComponentInfo& source, session::AudioComponentInfo& copy)
{
    copy.identifier = source.identifier;
    copy.displayName = source.displayName;
    // Source and copy must be different objects: clearing the copy would otherwise empty the
    // source before it is read.
    copy.parameters.clear();
    copy.parameters.reserve(source.parameters.size());
    for (const auto& parameter : source.parameters) {
        if (!parameter) {
            // A slot never written stays empty, so parameter numbers keep their places.
            copy.parameters.emplace_back();
            continue;
        }
        // A new parameter record, so that a value set on the copy leaves the source's alone.
        boost::intrusive_ptr<session::AudioParameterInfo> to(new session::AudioParameterInfo);
        to->value = parameter->value;
        to->name = parameter->name;
        to->keyframes = parameter->keyframes;
        copy.parameters.push_back(to);
    }
}

boost::intrusive_ptr<session::FadeInfo> CopyFade(const session::FadeInfo* source)
{
    if (!source)
        return nullptr;
    boost::intrusive_ptr<session::FadeInfo> copy(new session::FadeInfo);
    copy->beginOffset = source->beginOffset;
    copy->endOffset = source->endOffset;
    copy->flag0 = source->flag0;
    copy->logarithmic = source->logarithmic;
    copy->shape = source->shape;
    copy->verticalModifier = source->verticalModifier;
    copy->symmetricLink = source->symmetricLink;
    return copy;
}

boost::intrusive_ptr<session::StretchInfo> CopyStretch(const session::StretchInfo* source)
{
    if (!source)
        return nullptr;
    boost::intrusive_ptr<session::StretchInfo> copy(new session::StretchInfo);
    copy->parameters = source->parameters;
    return copy;
}

} // namespace app::interchange
