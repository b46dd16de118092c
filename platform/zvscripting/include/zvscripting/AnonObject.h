#pragma once
// A record of named values that a member hands to a script as a plain object (a marker's fields,
// a parameter's description). The script sees a copy; nested lists become nested objects.

#include <boost/intrusive_ptr.hpp>

#include "zvcore/proplist/PropList.h"
#include "zvcore/utility/RefCountedObject.h"

namespace zvscripting {

class AnonObject : public zvcore::utility::RefCountedObject {
public:
    AnonObject() = default;
    explicit AnonObject(zvcore::proplist::PropList values) : values_(std::move(values)) {}

    zvcore::proplist::PropList& GetPropList() { return values_; }
    const zvcore::proplist::PropList& GetPropList() const { return values_; }

private:
    zvcore::proplist::PropList values_;
};

using AnonObjectPtr = boost::intrusive_ptr<AnonObject>;

} // namespace zvscripting
