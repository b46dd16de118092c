/*
 * A compound undo action that also carries one reference-counted parameter object, stored and
 * returned by pointer; the handling of the child actions is left to zvundo::MultiAction.
 */
#include "Wave/MultipleDeleteAction.h"

namespace app::AudioSourceSequence {

MultipleDeleteAction::MultipleDeleteAction(const zvcore::UTF16String& name) : zvundo::MultiAction(name) {}

MultipleDeleteAction::~MultipleDeleteAction() = default;

boost::intrusive_ptr<zvcore::utility::RefCountedObject> MultipleDeleteAction::GetParameterBlob() const
{
    return parameterBlob_;
}

void MultipleDeleteAction::SetParameterBlob(boost::intrusive_ptr<zvcore::utility::RefCountedObject> blob)
{
    parameterBlob_ = std::move(blob);
}

} // namespace app::AudioSourceSequence
