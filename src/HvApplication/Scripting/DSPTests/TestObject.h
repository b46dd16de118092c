#pragma once
// The script class "Test": the common entry of the DSP test objects, with no data and no
// behaviour of its own. Each of its six items names one test class; the first read of an item
// makes an object of that class and the root keeps it, so `Test.dither === Test.dither` and a
// test object's settings and results stay between reads (and, through the global `Test`, kept
// for the process, between runs). A class this system does not have ("sampleConverter") reads
// null. Published under --script-all.

#include "zvscripting/ScriptObject.h"

namespace hsc::dom {

class TestObject : public zvscripting::ScriptObject {
public:
    TestObject();
    TestObject(const TestObject& other);
    ~TestObject() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();
};

} // namespace hsc::dom
