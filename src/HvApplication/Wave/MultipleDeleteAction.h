#pragma once
// Several deletes as one undo step (one DeleteAction per range, added by the caller), with an
// opaque parameter record the caller may attach.

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/RefCountedObject.h"
#include "zvundo/MultiAction.h"

namespace app::AudioSourceSequence {

class MultipleDeleteAction : public zvundo::MultiAction {
public:
    explicit MultipleDeleteAction(const zvcore::UTF16String& name);
    ~MultipleDeleteAction() override;

    boost::intrusive_ptr<zvcore::utility::RefCountedObject> GetParameterBlob() const;
    void SetParameterBlob(boost::intrusive_ptr<zvcore::utility::RefCountedObject> blob);

private:
    boost::intrusive_ptr<zvcore::utility::RefCountedObject> parameterBlob_;
};

} // namespace app::AudioSourceSequence
