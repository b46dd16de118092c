#pragma once
// A fixture for the document script classes: the open-files fixture of the document utilities
// suite (real WAV files the test writes, opened through the media-import host), with the module's
// script classes, caches and document services up; and ways to read, write and call an item of a
// script object directly, as the engine does, on the main thread.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OpenTestSupport.h"
#include "ScriptRunner.h"
#include "Scripting/Application/ModelResolution.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "hbe/AsyncQueueManager.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/ScriptValue.h"
#include "zvscripting/definition/ScriptObjectDefinition.h"

namespace documentscripts {

using zvscripting::Arguments;
using zvscripting::ScriptObjectPtr;
using zvscripting::Value;
using Lines = std::vector<std::string>;

class DocumentScripts : public opentest::OpenTest {
protected:
    void SetUp() override
    {
        OpenTest::SetUp();
        hsc::dom::InitializeScriptClasses();
        wav_ = Wav("a.wav", 1, 1000, 48000);
        document_ = OpenOne(wav_);
        ASSERT_TRUE(document_);
        ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        ASSERT_EQ(document_->GetDuration(), 1000);
    }
    void TearDown() override
    {
        document_.reset();
        OpenTest::TearDown();
        hsc::dom::TerminateScriptClasses();
    }

    /// The document's cached script object.
    ScriptObjectPtr Proxy(const opentest::DocumentPtr& document) const
    {
        return hsc::dom::utility::GetCreateCachedDocumentProxy(document);
    }

    /// A script run with everything published (as hvhost --script-all), its lines on success.
    static Lines RunAll(const std::string& source)
    {
        zvscripting::ScriptRunSettings settings;
        settings.ignoreExclusion = true;
        const scripttest::Ran ran = scripttest::RunSource(source, settings);
        EXPECT_TRUE(ran.outcome.succeeded) << ran.outcome.error;
        return ran.lines;
    }

    std::string wav_;
    opentest::DocumentPtr document_;
};

inline const zvscripting::definition::ScriptItemDefinitionBase& ItemOf(const zvscripting::ScriptObjectBase& object,
                                                                        const std::string& name)
{
    const zvscripting::definition::ScriptItemDefinitionBase* item =
        object.GetDefinition() ? object.GetDefinition()->FindItem(name) : nullptr;
    if (!item)
        throw std::logic_error("no item " + name);
    return *item;
}

/// Reads a property or calls a method with the arguments, as the engine does.
inline Value Call(const ScriptObjectPtr& object, const std::string& name, const Arguments& arguments = {})
{
    Value result;
    ItemOf(*object, name).Invoke(&arguments, &result, object.get());
    return result;
}

/// Writes a read-write property; the setter's answer.
inline bool Write(const ScriptObjectPtr& object, const std::string& name, const Value& value)
{
    const Arguments arguments{value};
    Value result;
    ItemOf(*object, name).InvokeSet(&arguments, &result, object.get());
    return result.GetBool();
}

/// The type of the script error `call` raises; 0 when it raises none.
template <class Call>
int ErrorType(const Call& call)
{
    try {
        call();
    } catch (const zvscripting::ScriptException& e) {
        return e.GetType();
    }
    return 0;
}

/// The text of the script error `call` raises; empty when it raises none.
template <class Call>
std::string ErrorText(const Call& call)
{
    try {
        call();
    } catch (const zvscripting::ScriptException& e) {
        return e.what();
    }
    return {};
}

} // namespace documentscripts
