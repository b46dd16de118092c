#pragma once
// The back end's noise-shaping test class, which this system does not have: only its script class
// name is given, for the objects that declare an item of that class (the item reads null).

namespace hsc::dom {

class ShapingTestObject {
public:
    static const char* GetClassname() { return "DitherShaping"; }
};

} // namespace hsc::dom
