#pragma once
// One preset's data: a view over a property list that the caller owns. Changes through the view
// change that list. The view is valid while the list is (until its key is replaced or removed, or
// the owning list is cleared).

#include "zvcore/proplist/PropList.h"
#include "zvcore/utility/RefCountedObject.h"

namespace zvaudiofilterhost {

class PresetData : public zvcore::utility::RefCountedObject {
public:
    explicit PresetData(zvcore::proplist::PropList& data) : data_(&data) {}

    zvcore::proplist::PropList& GetData() { return *data_; }
    const zvcore::proplist::PropList& GetData() const { return *data_; }

    /// Makes this preset's data a copy of `other`'s.
    void SetDataFromExistingPreset(const PresetData& other);

private:
    zvcore::proplist::PropList* data_;
};

} // namespace zvaudiofilterhost
