#pragma once
// Declaring the items of a script class: one line per item in the class's DefineObject.
//
//     void SampleTypeObject::DefineObject()
//     {
//         using namespace zvscripting;
//         definition::Items<SampleTypeObject> items;   // binds to T's definition being filled
//         items.AddObjectFlag(kObjectFlag_Excluded);
//         items.Constructor("SampleType", kItem_Excluded, "Construct a SampleType object");
//         items.Property("rate", &SampleTypeObject::GetSampleRate, &SampleTypeObject::SetSampleRate,
//                        kAccess_ScriptingThread | kItem_Excluded, "Sample rate");
//         items.Method("saveAs", &WaveDocumentProxy::SaveAs, kAccess_MainThread, "Save the document...",
//                      ParameterType<zvcore::UTF16String>("path"), ParameterType<bool>(false, "export"));
//         items.Constant("EVENT_NEW", std::string("DocumentEvent.New"), 0, "This event is fired ...");
//     }
//
// `words` is what a class's item table gives: the access word, the exclusion word and 0x40
// (kItemFlag_Flagged) where asked; the builder adds the kind bits (ScriptConstants.h). Value types
// are deduced from the member (its result, decayed; a setter's parameter); pass a PropertyType<V>
// before the member (or a PropertyType and a ParameterType for a read-write property) to name the
// class of an object result, to hand objects over (PropertyType_TransferOwnership) or to give the
// setter's parameter a name or a default. Parameters are named ParameterType<V> values after the
// help text, in the member's order; a member whose parameter is `const V&` takes ParameterType<V>.
// Members may be const, may belong to a base class of T, and may return void (the script sees
// undefined). Each builder returns the new item (null when not declared), whose remarks can follow:
//     items.Property(...).Remarks("The undo stack...");
// and, for a main-thread property whose getter only reads, its read kept on the scripting thread:
//     items.Property("name", ..., kAccess_MainThreadChange, "...").ReadOnScriptingThread();
//
// When T's definition is not the one being filled (a builder outside DefineObject, or the class of
// another definition), nothing is declared. Declared twice, the later item of a name stands.
// Arguments are converted from the last parameter to the first, each before the member runs.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptTypes.h"
#include "zvscripting/definition/ScriptItemDefinition.h"
#include "zvscripting/definition/ScriptObjectDefinition.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace zvscripting::definition {

/// The item a builder declared, for the remarks that follow it; empty when nothing was declared.
class ItemRef {
public:
    explicit ItemRef(ScriptItemDefinitionBase* item = nullptr) : item_(item) {}
    /// Sets the item's remarks text (null: none).
    ItemRef& Remarks(const char* remarks)
    {
        if (item_)
            item_->SetRemarks(remarks);
        return *this;
    }
    /// For a property with a main-thread access word whose getter only looks at the model: the
    /// read runs on the scripting thread, which may look while the main thread is parked for it,
    /// so it costs no hop; the write still runs on the main thread.
    ItemRef& ReadOnScriptingThread()
    {
        if (item_)
            item_->SetReadsOnCallingThread();
        return *this;
    }
    ScriptItemDefinitionBase* Get() const { return item_; }
    explicit operator bool() const { return item_ != nullptr; }

private:
    ScriptItemDefinitionBase* item_;
};

namespace detail {

template <class M>
concept MemberFunction = std::is_member_function_pointer_v<M>;

template <class M>
struct MemberTraits;
#define ZVSCRIPTING_DETAIL_MEMBER_TRAITS(QUALIFIERS)                                                 \
    template <class R, class C, class... A>                                                          \
    struct MemberTraits<R (C::*)(A...) QUALIFIERS> {                                                 \
        using Result = R;                                                                            \
        using Class = C;                                                                             \
        using Arguments = std::tuple<A...>;                                                          \
        static constexpr std::size_t kArity = sizeof...(A);                                          \
    };
ZVSCRIPTING_DETAIL_MEMBER_TRAITS()
ZVSCRIPTING_DETAIL_MEMBER_TRAITS(const)
ZVSCRIPTING_DETAIL_MEMBER_TRAITS(noexcept)
ZVSCRIPTING_DETAIL_MEMBER_TRAITS(const noexcept)
#undef ZVSCRIPTING_DETAIL_MEMBER_TRAITS

/// The value type of a member's result (decayed), and of its first parameter.
template <class M>
using ResultOf = std::decay_t<typename MemberTraits<M>::Result>;
template <class M>
using FirstParameterOf = std::decay_t<std::tuple_element_t<0, typename MemberTraits<M>::Arguments>>;

/// Converts the arguments last to first, then calls the member with them in order.
template <class T, class M, class... P, std::size_t... I>
decltype(auto) CallWithArguments(T* object, M member, const std::tuple<ParameterType<P>...>& parameters,
                                 const Arguments* arguments, std::index_sequence<I...>)
{
    constexpr std::size_t n = sizeof...(P);
    std::tuple<std::optional<P>...> values;
    (void)arguments;
    (..., std::get<n - 1 - I>(values).emplace(std::get<n - 1 - I>(parameters).Validate(n - 1 - I, arguments)));
    return std::invoke(member, *object, std::move(*std::get<I>(values))...);
}

/// Copies of the parameter types, in order, for the item's description.
template <class... P, std::size_t... I>
ParameterList MakeParameterList(const std::tuple<ParameterType<P>...>& parameters, std::index_sequence<I...>)
{
    return ParameterList{std::make_shared<const ParameterType<P>>(std::get<I>(parameters))...};
}

} // namespace detail

template <class T>
class Items {
public:
    /// Binds to the definition being filled when it is T's; every builder does nothing otherwise.
    Items() : definition_(dynamic_cast<ScriptObjectDefinitionBaseT<T>*>(ScriptObjectDefinitionBase::sCurrent.get())) {}

    bool IsDefining() const { return definition_ != nullptr; }
    ScriptObjectDefinitionBase* GetDefinition() const { return definition_; }

    void AddObjectFlag(ScriptObjectFlag flag)
    {
        if (definition_)
            definition_->AddObjectFlag(flag);
    }

    // Properties ----------------------------------------------------------------------------------

    /// A read-only property: the getter's result.
    template <detail::MemberFunction Getter>
    ItemRef Property(const char* name, Getter getter, unsigned int words, const char* help, const char* remarks = "")
    {
        return Property(name, PropertyType<detail::ResultOf<Getter>>(), getter, words, help, remarks);
    }
    template <class V, detail::MemberFunction Getter>
    ItemRef Property(const char* name, PropertyType<V> type, Getter getter, unsigned int words, const char* help,
                     const char* remarks = "")
    {
        if (!definition_)
            return ItemRef();
        auto shared = std::make_shared<const PropertyType<V>>(std::move(type));
        auto call = [shared, getter](const Arguments*, Value* result, T* object) {
            shared->Validate(std::invoke(getter, *object), result);
        };
        return Add(call, {}, words | kItemKind_ReadOnly, name, shared, help, remarks);
    }

    /// A read-write property: the getter's result, and a setter taking the value and answering
    /// whether it took it (its false reaches the script as the assignment's result).
    template <detail::MemberFunction Getter, detail::MemberFunction Setter>
    ItemRef Property(const char* name, Getter getter, Setter setter, unsigned int words, const char* help,
                     const char* remarks = "")
    {
        return Property(name, PropertyType<detail::ResultOf<Getter>>(),
                        ParameterType<detail::FirstParameterOf<Setter>>(name), getter, setter, words, help, remarks);
    }
    template <class V, class P, detail::MemberFunction Getter, detail::MemberFunction Setter>
    ItemRef Property(const char* name, PropertyType<V> type, ParameterType<P> parameter, Getter getter, Setter setter,
                     unsigned int words, const char* help, const char* remarks = "")
    {
        if (!definition_)
            return ItemRef();
        parameter.NameIfUnnamed(name);
        auto shared = std::make_shared<const PropertyType<V>>(std::move(type));
        auto value = std::make_shared<const ParameterType<P>>(std::move(parameter));
        auto get = [shared, getter](const Arguments*, Value* result, T* object) {
            shared->Validate(std::invoke(getter, *object), result);
        };
        auto set = [value, setter](const Arguments* arguments, Value* result, T* object) {
            const bool took = std::invoke(setter, *object, value->Validate(0, arguments));
            result->SetBool(took);
        };
        return Add(get, set, words | kItemKind_ReadWrite, name, shared, ParameterList{value}, help, remarks);
    }

    /// A property holding an object of `className`, made by the factory on the first read and kept
    /// by the owner (null while the class is not registered). `alternate` gives kind 0x20 for 0x10.
    ItemRef SubObject(const char* name, const char* className, bool alternate, unsigned int words, const char* help,
                      const char* remarks = "")
    {
        if (!definition_)
            return ItemRef();
        const std::string key = name;
        const std::string cls = className ? className : "";
        auto call = [key, cls](const Arguments*, Value* result, T* object) {
            ScriptObjectPtr held = object->GetSubObject(key);
            if (!held) {
                held = factory::ScriptObjectFactory::GetInstance().CreateObject(cls.c_str());
                if (held)
                    object->SetSubObject(key, held);
            }
            result->SetObject(Value::ObjectRef(held.get()));
        };
        const unsigned int kind = kItemKind_ReadOnly | (alternate ? kItemKind_SubObjectAlt : kItemKind_SubObject);
        return Add(call, {}, words | kind, name, className,
                   std::make_shared<const PropertyType<ScriptObjectPtr>>(className), help, remarks);
    }

    /// The owner of this object ("ancestor", flag word 0x201): the script climbs it to deliver events.
    template <detail::MemberFunction Getter>
    ItemRef Ancestor(Getter getter)
    {
        if (!definition_)
            return ItemRef();
        auto shared = std::make_shared<const PropertyType<ScriptObjectPtr>>();
        auto call = [shared, getter](const Arguments*, Value* result, T* object) {
            shared->Validate(ScriptObjectPtr(std::invoke(getter, *object)), result);
        };
        return Add(call, {}, kItemKind_Ancestor | kItemKind_ReadOnly, "ancestor", shared, "TBD:the ancestor object",
                   "TBD");
    }

    /// A collection's "length" (0x801 plus `words`).
    template <detail::MemberFunction Getter>
    ItemRef Length(Getter getter, unsigned int words, const char* help = "")
    {
        if (!definition_)
            return ItemRef();
        auto shared = std::make_shared<const PropertyType<int>>();
        auto call = [shared, getter](const Arguments*, Value* result, T* object) {
            shared->Validate(static_cast<int>(std::invoke(getter, *object)), result);
        };
        return Add(call, {}, words | kItemKind_Length | kItemKind_ReadOnly, "length", shared, help, "");
    }

    /// A collection's indexed access, obj[i] (".index", 0x1001 plus `words`): the getter takes
    /// the index.
    template <detail::MemberFunction Getter>
    ItemRef Index(Getter getter, unsigned int words, const char* help = "")
    {
        if (!definition_)
            return ItemRef();
        auto shared = std::make_shared<const PropertyType<ScriptObjectPtr>>();
        auto index = std::make_shared<const ParameterType<int>>("index");
        auto call = [shared, index, getter](const Arguments* arguments, Value* result, T* object) {
            shared->Validate(ScriptObjectPtr(std::invoke(getter, *object, index->Validate(0, arguments))), result);
        };
        return Add(call, {}, words | kItemKind_Index | kItemKind_ReadOnly, ".index", shared, help, "");
    }

    // Methods -------------------------------------------------------------------------------------

    /// A method: the member called with the converted arguments, its result handed back.
    template <detail::MemberFunction M, class... P>
    ItemRef Method(const char* name, M member, unsigned int words, const char* help, ParameterType<P>... parameters)
    {
        using R = detail::ResultOf<M>;
        if constexpr (std::is_void_v<R>)
            return MethodWith<void>(name, nullptr, member, words, help, std::move(parameters)...);
        else
            return MethodWith<R>(name, std::make_shared<const PropertyType<R>>(), member, words, help,
                                 std::move(parameters)...);
    }
    template <class R, detail::MemberFunction M, class... P>
    ItemRef Method(const char* name, PropertyType<R> result, M member, unsigned int words, const char* help,
                   ParameterType<P>... parameters)
    {
        return MethodWith<R>(name, std::make_shared<const PropertyType<R>>(std::move(result)), member, words, help,
                             std::move(parameters)...);
    }

    /// A method that calls a one-parameter member with a value fixed here, so one member serves
    /// several items.
    template <detail::MemberFunction M, class B>
    ItemRef BoundMethod(const char* name, M member, B bound, unsigned int words, const char* help,
                        const char* remarks = "")
    {
        return BoundMethod(name, PropertyType<detail::ResultOf<M>>(), member, std::move(bound), words, help, remarks);
    }
    template <class R, detail::MemberFunction M, class B>
    ItemRef BoundMethod(const char* name, PropertyType<R> result, M member, B bound, unsigned int words,
                        const char* help, const char* remarks = "")
    {
        if (!definition_)
            return ItemRef();
        auto shared = std::make_shared<const PropertyType<R>>(std::move(result));
        auto call = [shared, member, bound](const Arguments*, Value* out, T* object) {
            shared->Validate(std::invoke(member, *object, bound), out);
        };
        return Add(call, {}, words | kItemKind_Method, name, shared, help, remarks);
    }

    /// `new Name()`: a new object of T made by the factory, handed over to the script.
    ItemRef Constructor(const char* name, unsigned int words, const char* help, const char* remarks = "")
    {
        return Constructor(name, T::GetClassname(), words, help, remarks);
    }
    /// `new Name()`: a new object of `className`.
    ItemRef Constructor(const char* name, const char* className, unsigned int words, const char* help,
                        const char* remarks = "")
    {
        if (!definition_)
            return ItemRef();
        const std::string cls = className ? className : "";
        auto shared = std::make_shared<const PropertyType_TransferOwnership<ScriptObjectPtr>>(className);
        auto call = [shared, cls](const Arguments*, Value* result, T*) {
            shared->Validate(factory::ScriptObjectFactory::GetInstance().CreateObject(cls.c_str()), result);
        };
        return Add(call, {}, words | kItemKind_Constructor, name, className, shared, help, remarks);
    }
    /// `new Name(args)`: the member (called on the class's factory instance) makes the object.
    template <detail::MemberFunction M, class... P>
    ItemRef Constructor(const char* name, M member, unsigned int words, const char* help, ParameterType<P>... parameters)
    {
        if (!definition_)
            return ItemRef();
        auto shared = std::make_shared<const PropertyType_TransferOwnership<ScriptObjectPtr>>();
        auto params = std::make_tuple(std::move(parameters)...);
        ParameterList list = detail::MakeParameterList(params, std::index_sequence_for<P...>());
        auto call = [shared, params, member](const Arguments* arguments, Value* result, T* object) {
            shared->Validate(ScriptObjectPtr(detail::CallWithArguments(object, member, params, arguments,
                                                                       std::index_sequence_for<P...>())),
                             result);
        };
        return Add(call, {}, words | kItemKind_Constructor, name, shared, std::move(list), help, "");
    }

    // Constants -----------------------------------------------------------------------------------

    /// A read-only constant (flag word 0x141 plus `exclusion`).
    template <class V>
    ItemRef Constant(const char* name, const V& value, unsigned int exclusion, const char* help, const char* remarks = "")
    {
        if (!definition_)
            return ItemRef();
        Value constant;
        ValueTraits<V>::ToValue(value, constant);
        auto call = [constant](const Arguments*, Value* result, T*) { *result = constant; };
        return Add(call, {}, exclusion | kItemKind_Constant | kItemKind_ReadOnly | kItemFlag_Flagged, name, constant,
                   std::make_shared<const PropertyType<V>>(), help, remarks);
    }
    ItemRef Constant(const char* name, const char* value, unsigned int exclusion, const char* help,
                     const char* remarks = "")
    {
        return Constant(name, std::string(value ? value : ""), exclusion, help, remarks);
    }

private:
    using Function = typename ScriptItemDefinition<T>::Function;

    template <class R, class M, class... P>
    ItemRef MethodWith(const char* name, std::shared_ptr<const PropertyType<R>> result, M member, unsigned int words,
                       const char* help, ParameterType<P>... parameters)
    {
        if (!definition_)
            return ItemRef();
        auto params = std::make_tuple(std::move(parameters)...);
        ParameterList list = detail::MakeParameterList(params, std::index_sequence_for<P...>());
        auto call = [result, params, member](const Arguments* arguments, Value* out, T* object) {
            if constexpr (std::is_void_v<R>) {
                detail::CallWithArguments(object, member, params, arguments, std::index_sequence_for<P...>());
                out->SetUndefined();
            } else {
                result->Validate(
                    detail::CallWithArguments(object, member, params, arguments, std::index_sequence_for<P...>()), out);
            }
        };
        std::shared_ptr<const PropertyType_Base> type = result;
        if (!type)
            type = std::make_shared<const PropertyType<bool>>();
        if constexpr (sizeof...(P) == 0)
            return Add(call, {}, words | kItemKind_Method, name, type, help, "");
        else
            return Add(call, {}, words | kItemKind_Method, name, type, std::move(list), help, "");
    }

    template <class... BaseArguments>
    ItemRef Add(Function call, Function set, BaseArguments&&... base)
    {
        boost::intrusive_ptr<ScriptItemDefinition<T>> item(
            new ScriptItemDefinition<T>(std::move(call), std::move(set), std::forward<BaseArguments>(base)...));
        definition_->AddProperty(item);
        return ItemRef(item.get());
    }

    ScriptObjectDefinitionBase* definition_;
};

} // namespace zvscripting::definition
