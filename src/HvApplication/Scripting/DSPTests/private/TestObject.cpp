/*
 * Publishes a script object named "Test" that groups the DSP test objects and adds no methods of
 * its own. The macro registers the class, and DefineObject then hangs six sub-objects on it, each
 * tied to its class by the name that class's GetClassname returns, so renaming a test class needs
 * no change here.
 */
#include "Scripting/DSPTests/TestObject.h"

#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/DSPTests/DitherTestObject.h"
#include "Scripting/DSPTests/HvCompTestObject.h"
#include "Scripting/DSPTests/ResampleTestObject.h"
#include "Scripting/DSPTests/SpecEditTestObject.h"
#include "Scripting/DSPTests/StatsTestObject.h"
#include "hbe/scripting/SampleConverterTestObject.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::TestObject);

namespace hsc::dom {

TestObject::TestObject() : zvscripting::ScriptObject(GetClassname()) {}

TestObject::TestObject(const TestObject& other) : zvscripting::ScriptObject(other) {}

TestObject::~TestObject() = default;

const char* TestObject::GetClassname() { return "Test"; }

const char* TestObject::GetDescription() { return "CLASS DESCRIPTION HERE"; }

void TestObject::DefineObject()
{
    using namespace zvscripting;
    definition::Items<TestObject> items;
    const char* const help = "SHORT DESCRIPTION HERE";
    items.AddObjectFlag(kObjectFlag_Excluded);
    // Each entry gets the same exclusion word and help text, so a new test object needs only its
    // script name and class name.
    const auto item = [&](const char* name, const char* className) {
        items.SubObject(name, className, false, kItem_Excluded, help, nullptr);
    };
    item("dither", DitherTestObject::GetClassname());
    item("resample", ResampleTestObject::GetClassname());
    item("hvComp", HvCompTestObject::GetClassname());
    item("stats", StatsTestObject::GetClassname());
    item("sampleConverter", SampleConverterTestObject::GetClassname());
    item("specedit", SpecEditTestObject::GetClassname());
}

} // namespace hsc::dom
