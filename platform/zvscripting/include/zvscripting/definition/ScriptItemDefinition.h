#pragma once
// One item of a script class: a property, method, constructor, constant or special item, bound
// to a member of the class. Declared by the builders of ScriptItems.h while the class's definition
// is filled; the engine calls Invoke (read, call, construct) and InvokeSet (write).

#include <memory>
#include <string>
#include <vector>

#include <boost/function.hpp>

#include "zvcore/utility/Flags.h"
#include "zvcore/utility/RefCountedObject.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptTypes.h"
#include "zvscripting/ScriptValue.h"
#include "zvscripting/threads/ScriptThreads.h"

namespace zvscripting::definition {

using ParameterList = std::vector<std::shared_ptr<const ParameterType_Base>>;

class ScriptItemDefinitionBase : public zvcore::utility::RefCountedObject {
public:
    /// A property, method without parameters, ancestor or collection item.
    ScriptItemDefinitionBase(unsigned int flags, const char* name, std::shared_ptr<const PropertyType_Base> type,
                             const char* help, const char* remarks);
    /// A read-write property (its value parameter) or a method with parameters.
    ScriptItemDefinitionBase(unsigned int flags, const char* name, std::shared_ptr<const PropertyType_Base> type,
                             ParameterList parameters, const char* help, const char* remarks);
    /// A constant.
    ScriptItemDefinitionBase(unsigned int flags, const char* name, Value constant,
                             std::shared_ptr<const PropertyType_Base> type, const char* help, const char* remarks);
    /// A sub-object property or a constructor of a named class.
    ScriptItemDefinitionBase(unsigned int flags, const char* name, const char* className,
                             std::shared_ptr<const PropertyType_Base> type, const char* help, const char* remarks);
    ScriptItemDefinitionBase(const ScriptItemDefinitionBase&) = delete;
    ScriptItemDefinitionBase& operator=(const ScriptItemDefinitionBase&) = delete;

    /// The flag word: kind bits, access and exclusion words, and kItemFlag_MainThread where the
    /// library runs the item on the main thread.
    zvcore::utility::Flags<unsigned int> GetFlags() const { return flags_; }
    const std::string& GetName() const { return name_; }
    const std::string& GetHelp() const { return help_; }
    /// Null for an item declared without remarks.
    const char* GetRemarks() const { return hasRemarks_ ? remarks_.c_str() : nullptr; }
    void SetRemarks(const char* remarks);
    const PropertyType_Base* GetType() const { return type_.get(); }
    const ParameterList& GetParameters() const { return parameters_; }
    const Value& GetConstant() const { return constant_; }
    /// The class named by a sub-object property or a constructor; empty otherwise.
    const std::string& GetClassName() const { return className_; }

    bool IsMethod() const { return flags_.HasAny(kItemKind_Method); }
    bool IsConstructor() const { return flags_.HasAny(kItemKind_Constructor); }
    bool IsWritable() const { return flags_.HasAny(kItemKind_ReadWrite); }
    bool IsIndex() const { return flags_.HasAny(kItemKind_Index) && name_ == ".index"; }
    bool IsExcluded() const { return flags_.HasAny(kItem_Excluded); }
    /// A main-thread property whose read is a plain look at the model: the read runs on the
    /// calling thread (the scripting thread, while the main thread is parked for it), the write
    /// still on the main thread. Set by the builder's ItemRef::ReadOnScriptingThread.
    bool ReadsOnCallingThread() const { return readsOnCallingThread_; }
    void SetReadsOnCallingThread() { readsOnCallingThread_ = true; }

    /// Reads, calls or constructs. Does nothing (and writes nothing) when the target is not of the
    /// item's class or the item has nothing to call.
    virtual void Invoke(const Arguments* arguments, Value* result, ScriptObjectBase* target) const = 0;
    /// Writes a read-write property; does nothing for any other item.
    virtual void InvokeSet(const Arguments* arguments, Value* result, ScriptObjectBase* target) const = 0;

protected:
    /// How long a main-thread call of this item waits for the main thread to start it.
    int GetSynchronousTimeout() const { return kSynchronousTimeoutMs; }

private:
    zvcore::utility::Flags<unsigned int> flags_;
    std::string name_;
    std::shared_ptr<const PropertyType_Base> type_;
    ParameterList parameters_;
    Value constant_;
    std::string className_;
    std::string help_;
    std::string remarks_;
    bool hasRemarks_;
    bool readsOnCallingThread_ = false;
};

using ItemPtr = boost::intrusive_ptr<ScriptItemDefinitionBase>;

/// The item for class T: the composed get-or-call function and, for a read-write property, the
/// set function, both taking (arguments, result holder, target as T).
template <class T>
class ScriptItemDefinition : public ScriptItemDefinitionBase {
public:
    using Function = boost::function<void(const Arguments*, Value*, T*)>;

    template <class... BaseArguments>
    ScriptItemDefinition(Function call, Function set, BaseArguments&&... base)
        : ScriptItemDefinitionBase(std::forward<BaseArguments>(base)...), call_(std::move(call)), set_(std::move(set))
    {
    }

    void Invoke(const Arguments* arguments, Value* result, ScriptObjectBase* target) const override
    {
        Run(call_, !ReadsOnCallingThread(), arguments, result, target);
    }
    void InvokeSet(const Arguments* arguments, Value* result, ScriptObjectBase* target) const override
    {
        Run(set_, true, arguments, result, target);
    }

private:
    void Run(const Function& function, bool mayHop, const Arguments* arguments, Value* result,
             ScriptObjectBase* target) const
    {
        T* object = dynamic_cast<T*>(target);
        if (!object || function.empty())
            return;
        if (!mayHop || !GetFlags().HasAny(kItemFlag_MainThread)) {
            function(arguments, result, object);
            return;
        }
        // The conversions, the member and the writing of the result all happen on the main thread
        // while this thread waits; a call not started in time never runs.
        const Function copy = function;
        threads::DirectVoidCallOnUIThread([&copy, arguments, result, object] { copy(arguments, result, object); },
                                          GetSynchronousTimeout());
    }

    Function call_;
    Function set_;
};

} // namespace zvscripting::definition
