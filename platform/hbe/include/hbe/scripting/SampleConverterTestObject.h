#pragma once
// The back end's sample-converter test class, which this system does not have: only its script
// class name is given, for the root test object's item of that class (the item reads null).

namespace hsc::dom {

class SampleConverterTestObject {
public:
    static const char* GetClassname() { return "SampleConverterTest"; }
};

} // namespace hsc::dom
