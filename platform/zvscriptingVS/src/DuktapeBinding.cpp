/*
 * Makes the library's objects usable from a Duktape script and delivers queued work to it. Setup
 * fills the engine's stash, then publishes classes, component properties and the console on the
 * global object. A script access enters a trampoline, which finds the item by the function's magic
 * number and the object by a hidden pointer, converts the arguments, calls Invoke and converts the
 * answer back. A wrapper holds a reference to its object until its finalizer or ReleaseRemaining
 * gives it up. RunEventLoop takes work from the run and hands it to Deliver, which calls the
 * listeners from the target up through its ancestors.
 */
#include "DuktapeBinding.h"

#include <cmath>
#include <cstdio>

#include "zvscripting/AnonObject.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/ScriptingLifecycle.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace zvscripting::vs {

namespace {

// The engine's C callbacks carry no user pointer here, so they find their binding through this. It
// is set for the thread that constructs the binding, which therefore has to be the thread that
// runs the engine.
thread_local Binding* tBinding = nullptr;

// Hidden properties (scripts cannot name them).
#define HV_KEY_OBJECT DUK_HIDDEN_SYMBOL("o")     // the object a wrapper stands for
#define HV_KEY_PROXY DUK_HIDDEN_SYMBOL("p")      // a collection wrapper's indexed face
#define HV_KEY_LISTENERS DUK_HIDDEN_SYMBOL("l")  // an event target's listeners by type
#define HV_KEY_RETAINED DUK_HIDDEN_SYMBOL("r")   // wrappers kept for the run (they have listeners)

// Blames the nearest script function's file and line instead of the engine's C++ call site.
constexpr duk_errcode_t kNoBlameFileLine = (1L << 24);

// Values nested deeper than this in an argument are refused.
constexpr int kMaxDepth = 32;
// The ancestor chain an event climbs is at most this long (a cycle ends there).
constexpr int kMaxAncestors = 64;
// Item numbers are the engine's 16-bit function magic.
constexpr size_t kMaxItems = 32767;

using definition::ScriptItemDefinitionBase;
using definition::ScriptObjectDefinitionBase;

// Text in the engine's own encoding (each UTF-16 unit on its own, surrogates as three bytes).
void AppendEngineUnit(std::string& out, char16_t unit)
{
    if (unit < 0x80) {
        out.push_back(static_cast<char>(unit));
    } else if (unit < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
        out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {
        // Surrogates take this branch one by one. U+1F600 is the units D83D DE00 and becomes the
        // six bytes ED A0 BD ED B8 80, not the four bytes of standard UTF-8.
        out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
        out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
}

void PushString16(duk_context* ctx, const zvcore::UTF16String& text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (char16_t unit : text)
        AppendEngineUnit(bytes, unit);
    duk_push_lstring(ctx, bytes.data(), bytes.size());
}

/// Pushes the list's array value `name` as a script array, each element by `pushOne`.
template <typename T, typename PushOne>
void PushArrayOf(duk_context* ctx, const zvcore::proplist::PropList& list, const std::string& name, PushOne pushOne)
{
    // The vector stays empty when the list has nothing to give, and the script then gets an empty
    // array.
    std::vector<T> values;
    list.GetValue(name, values);
    duk_push_array(ctx);
    for (size_t i = 0; i < values.size(); ++i) {
        pushOne(values[i]);
        duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(i));
    }
}

// Turns engine bytes back into UTF-16. A surrogate stored as three bytes comes out as the same
// unit, so a pair written by PushString16 is whole again. A value that is not a string gives
// length 0 and so an empty text.
zvcore::UTF16String ReadString16(duk_context* ctx, duk_idx_t index)
{
    duk_size_t length = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(duk_get_lstring(ctx, index, &length));
    zvcore::UTF16String text;
    text.reserve(length);
    for (size_t i = 0; i < length;) {
        const unsigned char b = bytes[i];
        // A byte that starts no complete sequence becomes U+FFFD and is stepped over alone, so the
        // loop moves on by at least one byte and ends on damaged text too.
        uint32_t code = 0xFFFD;
        size_t size = 1;
        if (b < 0x80) {
            code = b;
        } else if ((b & 0xE0) == 0xC0 && i + 1 < length) {
            code = ((b & 0x1F) << 6) | (bytes[i + 1] & 0x3F);
            size = 2;
        } else if ((b & 0xF0) == 0xE0 && i + 2 < length) {
            code = ((b & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F);
            size = 3;
        } else if ((b & 0xF8) == 0xF0 && i + 3 < length) {
            code = ((b & 0x07) << 18) | ((bytes[i + 1] & 0x3F) << 12) | ((bytes[i + 2] & 0x3F) << 6) |
                   (bytes[i + 3] & 0x3F);
            size = 4;
        }
        i += size;
        if (code >= 0x10000 && code <= 0x10FFFF) {
            // Splits a four-byte code into a pair: F0 9F 98 80 is 1F600, less 10000 leaves F600,
            // and that gives D800 + 3D = D83D and DC00 + 200 = DE00.
            code -= 0x10000;
            text.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(code <= 0xFFFF ? code : 0xFFFD));
        }
    }
    return text;
}

std::string ReadUtf8(duk_context* ctx, duk_idx_t index) { return zvcore::UTF16to8(ReadString16(ctx, index)); }

/// True when the key at `index` is a canonical array index; sets `out`.
bool ArrayIndex(duk_context* ctx, duk_idx_t index, int& out)
{
    // A numeric key has to be whole and fit an int: 3 is taken, while 3.5, -1 and NaN are refused
    // and read as ordinary property names.
    if (duk_is_number(ctx, index)) {
        const double d = duk_get_number(ctx, index);
        if (d >= 0 && d <= 2147483647.0 && std::floor(d) == d) {
            out = static_cast<int>(d);
            return true;
        }
        return false;
    }
    if (!duk_is_string(ctx, index) || duk_is_symbol(ctx, index))
        return false;
    duk_size_t length = 0;
    const char* text = duk_get_lstring(ctx, index, &length);
    // "0" and "17" pass; "" and "017" do not, as they name ordinary properties. Ten digits are
    // enough for 2147483647 and keep the sum below far from overflowing.
    if (length == 0 || length > 10 || (length > 1 && text[0] == '0'))
        return false;
    long long value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    // "2147483648" has ten digits and gets this far, but does not fit the int.
    if (value > 2147483647LL)
        return false;
    out = static_cast<int>(value);
    return true;
}

// Trampolines -------------------------------------------------------------------------------------

duk_ret_t GetterTrampoline(duk_context* ctx)
{
    Binding& binding = Binding::Current();
    const ScriptItemDefinitionBase* item = binding.Item(duk_get_current_magic(ctx));
    // Looked up before the item is invoked, so a getter called on something that is no wrapper, or
    // whose object is no longer valid, ends here with a script error.
    ScriptObjectBase* target = binding.ThisObject();
    Arguments arguments;
    Value result;
    binding.Invoke(*item, false, arguments, result, target);
    binding.PushValue(result);
    return 1;
}

duk_ret_t SetterTrampoline(duk_context* ctx)
{
    Binding& binding = Binding::Current();
    const ScriptItemDefinitionBase* item = binding.Item(duk_get_current_magic(ctx));
    ScriptObjectBase* target = binding.ThisObject();
    Arguments arguments;
    arguments.push_back(binding.ReadValue(0));
    Value result;
    binding.Invoke(*item, true, arguments, result, target);
    // An assignment's value is what was assigned; the setter's own answer reaches a script that
    // calls the setter function itself.
    binding.PushValue(result);
    return 1;
}

duk_ret_t MethodTrampoline(duk_context* ctx)
{
    Binding& binding = Binding::Current();
    const ScriptItemDefinitionBase* item = binding.Item(duk_get_current_magic(ctx));
    ScriptObjectBase* target = binding.ThisObject();
    // The function is registered with DUK_VARARGS, so the stack top is the number of arguments the
    // script really passed and the item sees that count without padding.
    const duk_idx_t count = duk_get_top(ctx);
    Arguments arguments;
    arguments.reserve(static_cast<size_t>(count));
    for (duk_idx_t i = 0; i < count; ++i)
        arguments.push_back(binding.ReadValue(i));
    Value result;
    binding.Invoke(*item, false, arguments, result, target);
    binding.PushValue(result);
    return 1;
}

// The object a component's global accessor serves is kept on the accessor function itself.
ScriptObjectBase* CurrentFunctionObject(duk_context* ctx)
{
    duk_push_current_function(ctx);
    // A global accessor is not called on a wrapper, so `this` cannot lead to the component.
    // PublishGlobalComponents and PublishClasses attach the object to the function instead.
    // Without the property the pointer reads as null.
    duk_get_prop_literal(ctx, -1, HV_KEY_OBJECT);
    auto* object = static_cast<ScriptObjectBase*>(duk_get_pointer(ctx, -1));
    duk_pop_2(ctx);
    return object;
}

duk_ret_t ComponentGetterTrampoline(duk_context* ctx)
{
    Binding& binding = Binding::Current();
    const ScriptItemDefinitionBase* item = binding.Item(duk_get_current_magic(ctx));
    Arguments arguments;
    Value result;
    binding.Invoke(*item, false, arguments, result, CurrentFunctionObject(ctx));
    binding.PushValue(result);
    return 1;
}

duk_ret_t ComponentSetterTrampoline(duk_context* ctx)
{
    Binding& binding = Binding::Current();
    const ScriptItemDefinitionBase* item = binding.Item(duk_get_current_magic(ctx));
    Arguments arguments;
    arguments.push_back(binding.ReadValue(0));
    Value result;
    binding.Invoke(*item, true, arguments, result, CurrentFunctionObject(ctx));
    // Nothing is returned, so the item's own answer is dropped, unlike in SetterTrampoline.
    return 0;
}

// `new Name(...)` and `Name(...)` of a class with a constructor: the global is a function that
// stands for the class's factory instance.
duk_ret_t ConstructorTrampoline(duk_context* ctx)
{
    Binding& binding = Binding::Current();
    const ScriptItemDefinitionBase* item = binding.Item(duk_get_current_magic(ctx));
    ScriptObjectBase* target = CurrentFunctionObject(ctx);
    // ThisObject is not used here, so the check it makes has to be made again: under `new`, `this`
    // is the engine's fresh object and not a wrapper.
    if (!target || !target->IsValid())
        binding.Throw(GetExceptionString(kScriptException_InvalidObject));
    const duk_idx_t count = duk_get_top(ctx);
    Arguments arguments;
    for (duk_idx_t i = 0; i < count; ++i)
        arguments.push_back(binding.ReadValue(i));
    Value result;
    binding.Invoke(*item, false, arguments, result, target);
    // Under `new`, an object returned here takes the place of the one the engine made; with any
    // other value the script gets the engine's own empty object.
    binding.PushValue(result);
    return 1;
}

// Runs when the engine collects a wrapper or an accessor function that Attach prepared, and when
// the heap is destroyed. It gives the object's reference back through Finalized.
duk_ret_t FinalizerTrampoline(duk_context* ctx)
{
    duk_get_prop_literal(ctx, 0, HV_KEY_OBJECT);
    auto* object = static_cast<ScriptObjectBase*>(duk_get_pointer(ctx, -1));
    duk_pop(ctx);
    if (!object)
        return 0;
    void* wrapper = duk_get_heapptr(ctx, 0);
    // Cleared before the release, so a second run for the same wrapper returns early, and a
    // wrapper that a script still reaches reads as an invalid object instead of a dangling
    // pointer.
    duk_push_pointer(ctx, nullptr);
    duk_put_prop_literal(ctx, 0, HV_KEY_OBJECT);
    Binding::Current().Finalized(wrapper, object);
    return 0;
}

// The get trap of a collection's indexed face: obj[i] reads ".index", anything else the wrapper.
duk_ret_t IndexGetTrap(duk_context* ctx)
{
    // [target key receiver]
    Binding& binding = Binding::Current();
    int index = 0;
    if (ArrayIndex(ctx, 1, index)) {
        duk_get_prop_literal(ctx, 0, HV_KEY_OBJECT);
        // The target is the wrapper behind the proxy, so the hidden pointer is read from it
        // directly and not through this trap again.
        auto* object = static_cast<ScriptObjectBase*>(duk_get_pointer(ctx, -1));
        duk_pop(ctx);
        if (!object || !object->IsValid())
            binding.Throw(GetExceptionString(kScriptException_InvalidObject));
        auto definition = object->GetDefinition();
        const ScriptItemDefinitionBase* item = definition ? definition->FindItem(".index") : nullptr;
        if (!item) {
            // An object without the item gives undefined, as a missing element of a script array
            // does.
            duk_push_undefined(ctx);
            return 1;
        }
        Arguments arguments;
        arguments.emplace_back(static_cast<double>(index));
        Value result;
        binding.Invoke(*item, false, arguments, result, object);
        binding.PushValue(result);
        return 1;
    }
    duk_dup(ctx, 1);
    // Reading from the target and not from the receiver makes the wrapper `this` for its
    // accessors, and keeps the read from entering the trap again.
    duk_get_prop(ctx, 0);
    return 1;
}

duk_ret_t AddEventListener(duk_context* ctx)
{
    Binding& binding = Binding::Current();
    ScriptObjectBase* object = binding.ThisObject();
    if (!object->IsEventTarget())
        binding.Throw("the object is not an event target");
    if (!duk_is_string(ctx, 0) || !duk_is_callable(ctx, 1))
        binding.Throw("addEventListener takes an event type and a function");
    duk_push_this(ctx); // 2
    if (!duk_get_prop_literal(ctx, 2, HV_KEY_LISTENERS)) {
        duk_pop(ctx);
        // A bare object has no prototype, so an event type such as "toString" does not find an
        // inherited function where a list is expected.
        duk_push_bare_object(ctx);
        duk_dup_top(ctx);
        duk_put_prop_literal(ctx, 2, HV_KEY_LISTENERS);
    }
    // [type fn this listeners]
    duk_dup(ctx, 0);
    // A failed lookup still pushes undefined, which has to be popped before the new list takes
    // that stack slot; the code below counts on the list being at index 4.
    if (!duk_get_prop(ctx, 3)) {
        duk_pop(ctx);
        duk_push_array(ctx);
        duk_dup(ctx, 0);
        duk_dup(ctx, -2);
        duk_put_prop(ctx, 3);
    }
    // [type fn this listeners list]
    const duk_size_t length = duk_get_length(ctx, 4);
    // The same function added twice for one type is kept once, so it is called once and a single
    // removal is enough.
    for (duk_size_t i = 0; i < length; ++i) {
        duk_get_prop_index(ctx, 4, static_cast<duk_uarridx_t>(i));
        const bool same = duk_strict_equals(ctx, -1, 1);
        duk_pop(ctx);
        if (same)
            return 0;
    }
    duk_dup(ctx, 1);
    duk_put_prop_index(ctx, 4, static_cast<duk_uarridx_t>(length));
    // A wrapper with listeners is kept for the run, however the script lets go of it.
    if (!duk_get_prop_literal(ctx, 2, HV_KEY_RETAINED)) {
        duk_push_global_stash(ctx);
        duk_get_prop_literal(ctx, -1, HV_KEY_RETAINED);
        duk_dup(ctx, 2);
        // The length is read before the put and so is the next free index: with 3 wrappers kept,
        // the new one goes to index 3.
        duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(duk_get_length(ctx, -2)));
        duk_pop_2(ctx);
        duk_push_true(ctx);
        duk_put_prop_literal(ctx, 2, HV_KEY_RETAINED);
    }
    return 0;
}

duk_ret_t RemoveEventListener(duk_context* ctx)
{
    Binding& binding = Binding::Current();
    // Called for its check alone: it throws when `this` is not a valid wrapped object.
    binding.ThisObject();
    if (!duk_is_string(ctx, 0))
        return 0;
    duk_push_this(ctx); // 2
    if (!duk_get_prop_literal(ctx, 2, HV_KEY_LISTENERS))
        return 0;
    duk_dup(ctx, 0);
    if (!duk_get_prop(ctx, 3))
        return 0;
    // [type fn this listeners list]: a new list without the function, so a delivery under way
    // keeps the list it copied.
    const duk_size_t length = duk_get_length(ctx, 4);
    duk_push_array(ctx); // 5
    duk_uarridx_t kept = 0;
    for (duk_size_t i = 0; i < length; ++i) {
        // With the list f, g, h and g to remove, f goes to 0, g is popped and h goes to 1. The put
        // takes the value off the stack, so both branches leave it level.
        duk_get_prop_index(ctx, 4, static_cast<duk_uarridx_t>(i));
        if (duk_strict_equals(ctx, -1, 1))
            duk_pop(ctx);
        else
            duk_put_prop_index(ctx, 5, kept++);
    }
    duk_dup(ctx, 0);
    duk_dup(ctx, 5);
    duk_put_prop(ctx, 3);
    return 0;
}

std::string JoinArguments(duk_context* ctx)
{
    std::string line;
    const duk_idx_t count = duk_get_top(ctx);
    for (duk_idx_t i = 0; i < count; ++i) {
        if (i)
            line += ' ';
        // The copy is converted, not the argument, since the conversion replaces the value in its
        // stack slot. The safe form also turns an error thrown by a script's toString into text,
        // so logging does not fail on it.
        duk_dup(ctx, i);
        duk_safe_to_string(ctx, -1);
        line += ReadUtf8(ctx, -1);
        duk_pop(ctx);
    }
    return line;
}

duk_ret_t ConsoleLog(duk_context* ctx)
{
    // The four console functions share this code; PublishConsole gives warn and error the magic 1,
    // which selects the error sink.
    Binding::Current().Print(JoinArguments(ctx), duk_get_current_magic(ctx) != 0);
    return 0;
}

} // namespace

Binding::Binding(duk_context* ctx, ScriptRun& run, std::function<void(const std::string&)> print,
                 std::function<void(const std::string&)> printError)
    : ctx_(ctx), run_(run), print_(std::move(print)), printError_(std::move(printError)),
      publishExcluded_(GetIgnoreDOMExcludeFlag())
{
    tBinding = this;
}

// Finalizers reach the binding through Current(), so it has to outlive the engine heap. References
// still in attached_ are not given back here; that is the work of ReleaseRemaining.
Binding::~Binding()
{
    if (tBinding == this)
        tBinding = nullptr;
}

Binding& Binding::Current() { return *tBinding; }

void Binding::Print(const std::string& line, bool error) const
{
    const auto& sink = error ? printError_ : print_;
    if (sink) {
        sink(line);
        return;
    }
    std::FILE* stream = error ? stderr : stdout;
    std::fputs((line + "\n").c_str(), stream);
    // Flushed line by line, so the output is visible even if the run ends abruptly.
    std::fflush(stream);
}

const ScriptItemDefinitionBase* Binding::Item(duk_int_t magic) const
{
    // The engine hands the 16-bit magic back as a signed number; the cast makes it an index again.
    // There is no range check, so the number has to come from RegisterItem.
    return items_[static_cast<size_t>(static_cast<uint16_t>(magic))];
}

// Gives the item the next number, starting at 0. Callers first check the size against kMaxItems,
// so the highest number is 32766 and fits the signed magic. Only the pointer is kept: the
// definition that owns the item has to live as long as the binding.
duk_int_t Binding::RegisterItem(const ScriptItemDefinitionBase* item)
{
    items_.push_back(item);
    return static_cast<duk_int_t>(items_.size() - 1);
}

// Raises a script error and does not return. It needs a protected call further up the engine's
// stack, as Duktape treats an uncaught error as fatal.
void Binding::Throw(const std::string& message)
{
    // The message goes in as an argument and not as the format, so a percent sign in it stays as
    // it is.
    duk_push_error_object(ctx_, DUK_ERR_ERROR | kNoBlameFileLine, "%s", message.c_str());
    duk_throw(ctx_);
    // duk_throw does not return.
    std::abort();
}

// Calls the item and turns a C++ exception into a script error. A ScriptException keeps its text,
// while other standard exceptions become the general failure message, so their details do not
// reach the script.
void Binding::Invoke(const ScriptItemDefinitionBase& item, bool set, const Arguments& arguments, Value& result,
                     ScriptObjectBase* target)
{
    std::string failure;
    try {
        if (set)
            item.InvokeSet(&arguments, &result, target);
        else
            item.Invoke(&arguments, &result, target);
        return;
    } catch (const ScriptException& e) {
        failure = e.what();
    } catch (const std::exception&) {
        failure = GetExceptionString(kScriptException_MainThreadFailure);
    }
    // Thrown after the handlers have ended, so the C++ exception is finished with before the
    // engine starts to unwind.
    Throw(failure);
}

// Gives the object behind `this` or throws, so callers need no null check. A method taken off its
// object, as in `var f = obj.method; f()`, has no wrapper as `this` and ends in the invalid object
// error. The pointer is borrowed: the wrapper's reference keeps the object alive.
ScriptObjectBase* Binding::ThisObject()
{
    duk_push_this(ctx_);
    ScriptObjectBase* object = nullptr;
    if (duk_is_object(ctx_, -1)) {
        duk_get_prop_literal(ctx_, -1, HV_KEY_OBJECT);
        object = static_cast<ScriptObjectBase*>(duk_get_pointer(ctx_, -1));
        duk_pop(ctx_);
    }
    duk_pop(ctx_);
    if (!object || !object->IsValid())
        Throw(GetExceptionString(kScriptException_InvalidObject));
    return object;
}

const ScriptObjectDefinitionBase* Binding::DefinitionOf(const ScriptObjectBase& object) const
{
    // The object's own definition comes first; the lookup by class name serves script objects
    // without one. A null answer means the wrapper gets no items.
    if (auto definition = object.GetDefinition())
        return definition.get();
    if (const auto* scriptObject = dynamic_cast<const ScriptObject*>(&object))
        return definition::ScriptDefinitions::GetInstance().GetScriptObjectDefinition(scriptObject->GetClassName()).get();
    return nullptr;
}

// Ties an engine object to a library object and takes the reference that Finalized or
// ReleaseRemaining gives back. With identity set, the engine object also becomes the one
// PushObject reuses. Accessor functions pass false; otherwise a script asking for the component
// would be handed one of its accessors.
void Binding::Attach(duk_idx_t index, ScriptObjectBase* object, bool identity)
{
    // Made absolute first, since the pushes below would shift what a negative index means.
    index = duk_require_normalize_index(ctx_, index);
    void* value = duk_get_heapptr(ctx_, index);
    object->AddRef();
    attached_[value] = object;
    duk_push_pointer(ctx_, object);
    duk_put_prop_literal(ctx_, index, HV_KEY_OBJECT);
    // One finalizer serves every wrapper (the stash keeps it).
    duk_push_heapptr(ctx_, finalizer_);
    duk_set_finalizer(ctx_, index);
    if (identity)
        wrappers_[object] = value;
}

void Binding::Finalized(void* wrapper, ScriptObjectBase* object)
{
    auto found = wrappers_.find(object);
    // The entry goes only if it names this wrapper, as an accessor function may hold the same
    // object while the object's real wrapper lives on.
    if (found != wrappers_.end() && found->second == wrapper)
        wrappers_.erase(found);
    auto held = attached_.find(wrapper);
    // The reference belongs to the entry in attached_. Erasing it before Release means it is given
    // back once, and a destructor run by Release does not find it.
    if (held != attached_.end() && held->second == object) {
        attached_.erase(held);
        object->Release();
    }
}

void Binding::ReleaseRemaining()
{
    // What the heap's end did not finalize still holds its reference.
    wrappers_.clear();
    std::unordered_map<void*, ScriptObjectBase*> remaining;
    // Emptied before the first release, so the map is not walked while destructors run, and a
    // second call finds nothing to do.
    remaining.swap(attached_);
    for (const auto& [value, object] : remaining)
        object->Release();
}

void Binding::PushObject(ScriptObjectBase* object)
{
    if (!object) {
        duk_push_null(ctx_);
        return;
    }
    duk_require_stack(ctx_, 8);
    auto found = wrappers_.find(object);
    // The map holds bare heap pointers. They stay usable because the finalizer removes the entry
    // when the wrapper is collected.
    if (found != wrappers_.end()) {
        duk_push_heapptr(ctx_, found->second);
        if (duk_get_prop_literal(ctx_, -1, HV_KEY_PROXY)) {
            // For a collection the stack is wrapper, proxy here; removing the wrapper leaves the
            // proxy, the same face the first push gave.
            duk_remove(ctx_, -2);
        } else {
            duk_pop(ctx_);
        }
        return;
    }
    const ScriptObjectDefinitionBase* definition = DefinitionOf(*object);
    duk_push_object(ctx_);
    if (definition) {
        PushPrototype(definition);
        duk_set_prototype(ctx_, -2);
    }
    Attach(-1, object);
    if (definition && definition->FindItem(".index")) {
        // [target]: a collection's face is a proxy whose get trap serves obj[i]; the wrapper keeps
        // it, so the two live and go together.
        duk_dup_top(ctx_);
        duk_push_heapptr(ctx_, proxyHandler_);
        // The stack goes from target, target, handler to target, proxy. The copy of the proxy is
        // stored on the target, and removing the target leaves the proxy on top, so both paths
        // push exactly one value.
        duk_push_proxy(ctx_, 0);
        duk_dup_top(ctx_);
        duk_put_prop_literal(ctx_, -3, HV_KEY_PROXY);
        duk_remove(ctx_, -2);
    }
}

// Pushes exactly one value for every kind, which the callers' stack positions rely on. Kinds
// without a script form become undefined.
void Binding::PushValue(const Value& value)
{
    switch (value.GetKind()) {
    case Value::Kind::Undefined:
    case Value::Kind::Other: duk_push_undefined(ctx_); return;
    case Value::Kind::Null: duk_push_null(ctx_); return;
    case Value::Kind::Bool: duk_push_boolean(ctx_, value.GetBool()); return;
    case Value::Kind::Number: duk_push_number(ctx_, value.GetNumber()); return;
    case Value::Kind::String: PushString16(ctx_, value.GetString()); return;
    case Value::Kind::Object: PushObject(value.GetObject().get()); return;
    case Value::Kind::Array: {
        duk_require_stack(ctx_, 4);
        duk_push_array(ctx_);
        duk_uarridx_t i = 0;
        for (const Value& element : value.GetArray()) {
            // The element is on top after the call whatever its kind, so the array is at -2 for
            // the put.
            PushValue(element);
            duk_put_prop_index(ctx_, -2, i++);
        }
        return;
    }
    case Value::Kind::Anon: {
        // A copy of the record, nested lists as nested objects.
        std::function<void(const zvcore::proplist::PropList&, int)> push = [&](const zvcore::proplist::PropList& list,
                                                                               int depth) {
            using namespace zvcore::proplist;
            duk_require_stack(ctx_, 4);
            duk_push_object(ctx_);
            std::vector<std::string> names;
            list.GetPropertyNames(names);
            for (const std::string& name : names) {
                switch (list.GetPropertyType(name)) {
                case kPropertyType_UTF16String: {
                    zvcore::UTF16String v;
                    list.GetValue(name, v);
                    PushString16(ctx_, v);
                    break;
                }
                case kPropertyType_String: {
                    std::string v;
                    list.GetValue(name, v);
                    PushString16(ctx_, zvcore::UTF8to16(v));
                    break;
                }
                case kPropertyType_Bool: {
                    bool v = false;
                    list.GetValue(name, v);
                    duk_push_boolean(ctx_, v);
                    break;
                }
// Script numbers are doubles, so 64-bit integers beyond 2^53 are rounded: 9007199254740993 reaches
// the script as 9007199254740992.
#define HV_PUSH_NUMBER(TYPE, CTYPE)                                                                  \
    case TYPE: {                                                                                     \
        CTYPE v{};                                                                                   \
        list.GetValue(name, v);                                                                      \
        duk_push_number(ctx_, static_cast<double>(v));                                               \
        break;                                                                                       \
    }
                    HV_PUSH_NUMBER(kPropertyType_UInt16, uint16_t)
                    HV_PUSH_NUMBER(kPropertyType_Int32, int32_t)
                    HV_PUSH_NUMBER(kPropertyType_UInt32, uint32_t)
                    HV_PUSH_NUMBER(kPropertyType_Int64, int64_t)
                    HV_PUSH_NUMBER(kPropertyType_UInt64, uint64_t)
                    HV_PUSH_NUMBER(kPropertyType_Float, float)
                    HV_PUSH_NUMBER(kPropertyType_Double, double)
#undef HV_PUSH_NUMBER
                case kPropertyType_PropList:
                    // The outermost list has depth 0, so a list inside one at depth 32 is left
                    // out. The continue applies to the loop and skips the put below; nothing has
                    // been pushed for this name, so the stack stays level.
                    if (depth >= kMaxDepth)
                        continue;
                    push(*list.GetSubList(name), depth + 1);
                    break;
                case kPropertyType_UTF16StringArray:
                    PushArrayOf<zvcore::UTF16String>(ctx_, list, name, [this](const zvcore::UTF16String& v) { PushString16(ctx_, v); });
                    break;
                case kPropertyType_DoubleArray:
                    PushArrayOf<double>(ctx_, list, name, [this](double v) { duk_push_number(ctx_, v); });
                    break;
                case kPropertyType_Int32Array:
                    PushArrayOf<int32_t>(ctx_, list, name, [this](int32_t v) { duk_push_number(ctx_, v); });
                    break;
                // A property of another type is left out of the copy in the same way, before
                // anything is pushed.
                default: continue;
                }
                duk_put_prop_lstring(ctx_, -2, name.data(), name.size());
            }
        };
        push(value.GetAnon()->GetPropList(), 0);
        return;
    }
    }
    duk_push_undefined(ctx_);
}

// Converts a script value for the library. A missing argument reads as undefined. Plain objects,
// functions and symbols become Other, so an item can tell them from undefined although it cannot
// look inside.
Value Binding::ReadValue(duk_idx_t index, int depth)
{
    switch (duk_get_type(ctx_, index)) {
    case DUK_TYPE_NONE:
    case DUK_TYPE_UNDEFINED: return Value();
    case DUK_TYPE_NULL: return Value::Null();
    case DUK_TYPE_BOOLEAN: return Value(static_cast<bool>(duk_get_boolean(ctx_, index)));
    case DUK_TYPE_NUMBER: return Value(static_cast<double>(duk_get_number(ctx_, index)));
    case DUK_TYPE_STRING:
        if (duk_is_symbol(ctx_, index))
            return Value::Other();
        return Value(ReadString16(ctx_, index));
    case DUK_TYPE_OBJECT: break;
    default: return Value::Other();
    }
    duk_require_stack(ctx_, 4);
    index = duk_require_normalize_index(ctx_, index);
    // Asked before the array test, so a wrapper is passed on as its object. A hidden property
    // holding null belongs to a finalized wrapper and is refused.
    if (duk_get_prop_literal(ctx_, index, HV_KEY_OBJECT)) {
        auto* object = static_cast<ScriptObjectBase*>(duk_get_pointer(ctx_, -1));
        duk_pop(ctx_);
        if (!object)
            Throw(GetExceptionString(kScriptException_InvalidObject));
        return Value(Value::ObjectRef(object));
    }
    duk_pop(ctx_);
    // The limit also ends an array that contains itself: the arrays at depths 0 to 31 are read,
    // and the one at depth 32 becomes Other.
    if (duk_is_array(ctx_, index) && depth < kMaxDepth) {
        Value value;
        Value::Array& array = value.SetArray();
        const duk_size_t length = duk_get_length(ctx_, index);
        // A script can set a huge length without any elements, so at most 65536 places are
        // reserved up front; a longer array grows as it is read.
        array.reserve(std::min<duk_size_t>(length, 1u << 16));
        for (duk_size_t i = 0; i < length; ++i) {
            duk_get_prop_index(ctx_, index, static_cast<duk_uarridx_t>(i));
            array.push_back(ReadValue(-1, depth + 1));
            duk_pop(ctx_);
        }
        return value;
    }
    return Value::Other();
}

// Defines the items on the object at the top of the stack and leaves it there. On a prototype the
// accessors find their object through `this`; otherwise they use the component variants, which
// read it from the function.
void Binding::DefineItems(const ScriptObjectDefinitionBase& definition, bool onPrototype)
{
    // [object]: accessors and functions for the published items, later items of a name replacing
    // earlier ones.
    for (const auto& held : definition.GetItems()) {
        const ScriptItemDefinitionBase* item = held.get();
        if (item->IsExcluded() && !publishExcluded_)
            continue;
        // The constructor and ".index" are no properties: PublishClasses and the proxy's get trap
        // serve them. Items beyond the numbering limit are left out too.
        if (item->IsConstructor() || item->IsIndex() || items_.size() >= kMaxItems)
            continue;
        const duk_int_t magic = RegisterItem(item);
        const std::string& name = item->GetName();
        duk_push_lstring(ctx_, name.data(), name.size());
        if (item->IsMethod()) {
            duk_push_c_function(ctx_, &MethodTrampoline, DUK_VARARGS);
            duk_set_magic(ctx_, -1, magic);
            // Stack: object, name, function. Methods are neither writable nor enumerable, so
            // assigning to one does not replace it and for-in lists the properties alone. FORCE
            // lets a later item of the same name take its place.
            duk_def_prop(ctx_, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_CONFIGURABLE | DUK_DEFPROP_CLEAR_WRITABLE |
                                       DUK_DEFPROP_CLEAR_ENUMERABLE | DUK_DEFPROP_FORCE);
            continue;
        }
        duk_push_c_function(ctx_, onPrototype ? &GetterTrampoline : &ComponentGetterTrampoline, 0);
        duk_set_magic(ctx_, -1, magic);
        duk_push_c_function(ctx_, onPrototype ? &SetterTrampoline : &ComponentSetterTrampoline, 1);
        duk_set_magic(ctx_, -1, magic);
        // Stack: object, name, getter, setter. Both functions carry the same magic; which of them
        // runs tells Invoke whether to read or write.
        duk_def_prop(ctx_, -4, DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_HAVE_SETTER | DUK_DEFPROP_SET_CONFIGURABLE |
                                   DUK_DEFPROP_SET_ENUMERABLE | DUK_DEFPROP_FORCE);
    }
}

// Pushes the prototype shared by the wrappers of one definition, building it on first use. Sharing
// means each item is registered once for a class and not once per object, which saves numbers
// below kMaxItems.
void Binding::PushPrototype(const ScriptObjectDefinitionBase* definition)
{
    auto found = prototypes_.find(definition);
    if (found != prototypes_.end()) {
        duk_push_heapptr(ctx_, found->second);
        return;
    }
    duk_require_stack(ctx_, 8);
    duk_push_object(ctx_);
    DefineItems(*definition, true);
    if (definition->GetObjectFlags().HasAny(kObjectFlag_EventTarget)) {
        duk_push_c_function(ctx_, &AddEventListener, 2);
        duk_put_prop_literal(ctx_, -2, "addEventListener");
        duk_push_c_function(ctx_, &RemoveEventListener, 2);
        duk_put_prop_literal(ctx_, -2, "removeEventListener");
    }
    // The stash keeps the prototype for the run.
    duk_push_global_stash(ctx_);
    duk_get_prop_literal(ctx_, -1, DUK_HIDDEN_SYMBOL("protos"));
    // Stack: prototype, stash, list, so -3 is the prototype. The map below keeps a bare pointer,
    // which would dangle if the engine collected the prototype between two uses.
    duk_dup(ctx_, -3);
    duk_put_prop_index(ctx_, -2, static_cast<duk_uarridx_t>(duk_get_length(ctx_, -2)));
    duk_pop_2(ctx_);
    prototypes_[definition] = duk_get_heapptr(ctx_, -1);
}

// Prepares a fresh heap and has to run before the script. The stash comes first: publishing a
// class already needs the prototype list, the finalizer and the proxy handler.
void Binding::Setup()
{
    duk_push_global_stash(ctx_);
    duk_push_array(ctx_);
    duk_put_prop_literal(ctx_, -2, DUK_HIDDEN_SYMBOL("protos"));
    duk_push_array(ctx_);
    duk_put_prop_literal(ctx_, -2, HV_KEY_RETAINED);
    // The handler of every collection's indexed face.
    duk_push_bare_object(ctx_);
    duk_push_c_function(ctx_, &IndexGetTrap, 3);
    duk_put_prop_literal(ctx_, -2, "get");
    // The pointer is taken before the put removes the handler from the stack; from then on the
    // stash is what keeps it alive.
    proxyHandler_ = duk_get_heapptr(ctx_, -1);
    duk_put_prop_literal(ctx_, -2, DUK_HIDDEN_SYMBOL("handler"));
    duk_push_c_function(ctx_, &FinalizerTrampoline, 1);
    finalizer_ = duk_get_heapptr(ctx_, -1);
    duk_put_prop_literal(ctx_, -2, DUK_HIDDEN_SYMBOL("finalizer"));
    duk_pop(ctx_);

    // Classes go before components: a class is published with a plain put, which would call a
    // component's setter if an accessor of that name were already there.
    PublishClasses();
    PublishGlobalComponents();
    PublishConsole();
}

void Binding::PublishGlobalComponents()
{
    factory::ScriptObjectFactory& factory = factory::ScriptObjectFactory::GetInstance();
    duk_push_global_object(ctx_);
    for (const std::string& key : factory.GetComponentGroup(kGlobalComponentGroup)) {
        // This reference ends with the loop pass. The accessor functions take their own through
        // Attach and keep the component alive for the run.
        boost::intrusive_ptr<ScriptObjectBase> component = factory.CreateComponent(key);
        if (!component)
            continue;
        auto definition = component->GetDefinition();
        if (!definition)
            continue;
        for (const auto& held : definition->GetItems()) {
            const ScriptItemDefinitionBase* item = held.get();
            // Only properties become globals here; a component's methods are not published.
            if ((item->IsExcluded() && !publishExcluded_) || item->IsMethod() || items_.size() >= kMaxItems)
                continue;
            const duk_int_t magic = RegisterItem(item);
            const std::string& name = item->GetName();
            duk_push_lstring(ctx_, name.data(), name.size());
            duk_push_c_function(ctx_, &ComponentGetterTrampoline, 0);
            duk_set_magic(ctx_, -1, magic);
            Attach(-1, component.get(), false);
            duk_push_c_function(ctx_, &ComponentSetterTrampoline, 1);
            duk_set_magic(ctx_, -1, magic);
            Attach(-1, component.get(), false);
            // Stack: global, name, getter, setter. Without the enumerable flag, a for-in over the
            // global object does not list these names, unlike the properties on a prototype.
            duk_def_prop(ctx_, -4, DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_HAVE_SETTER | DUK_DEFPROP_SET_CONFIGURABLE |
                                       DUK_DEFPROP_FORCE);
            // The run's application object: what the global "app" gives.
            if (name == kApplicationPropertyName) {
                Arguments none;
                Value application;
                Invoke(*item, false, none, application, component.get());
                if (application.GetKind() == Value::Kind::Object)
                    run_.SetApplicationObject(
                        ScriptObjectPtr(dynamic_cast<ScriptObject*>(application.GetObject().get())));
            }
        }
    }
    duk_pop(ctx_);
}

void Binding::PublishClasses()
{
    duk_push_global_object(ctx_);
    for (const auto& [name, instance] : GetFactoryInstances()) {
        auto definition = instance->GetDefinition();
        if (!definition)
            continue;
        // An excluded class or constructor is published only if the exclude flag was set when the
        // binding was made; a later change of the flag has no effect on this run.
        if (definition->GetObjectFlags().HasAny(kObjectFlag_Excluded) && !publishExcluded_)
            continue;
        const ScriptItemDefinitionBase* constructor = definition->GetConstructor();
        if (constructor && (!constructor->IsExcluded() || publishExcluded_) && items_.size() < kMaxItems) {
            // The global is a function standing for the factory instance: its items through the
            // class's prototype, `new` through the constructor item.
            duk_push_c_function(ctx_, &ConstructorTrampoline, DUK_VARARGS);
            duk_set_magic(ctx_, -1, RegisterItem(constructor));
            PushPrototype(definition.get());
            duk_dup_top(ctx_);
            // The stack is global, function, prototype, prototype. This takes the top copy, so
            // reading `Name.item` finds the class's items and ConstructorTrampoline serves the
            // call itself.
            duk_set_prototype(ctx_, -3);
            duk_push_literal(ctx_, "prototype");
            duk_insert(ctx_, -2);
            // After the insert the stack is global, function, "prototype", prototype. Wrappers of
            // the same definition share this object, so `x instanceof Name` holds for them.
            duk_def_prop(ctx_, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE | DUK_DEFPROP_CLEAR_WRITABLE);
            // Attached with identity, so the factory instance coming back from a call is this same
            // function and not a second wrapper.
            Attach(-1, instance.get());
        } else {
            // Without a usable constructor the global is an ordinary wrapper, and `new` on it
            // fails.
            PushObject(instance.get());
        }
        duk_put_prop_lstring(ctx_, -2, name.data(), name.size());
    }
    duk_pop(ctx_);
}

void Binding::PublishConsole()
{
    duk_push_global_object(ctx_);
    duk_push_object(ctx_);
    const struct {
        const char* name;
        int error;
    } functions[] = {{"log", 0}, {"info", 0}, {"warn", 1}, {"error", 1}};
    for (const auto& function : functions) {
        duk_push_c_function(ctx_, &ConsoleLog, DUK_VARARGS);
        duk_set_magic(ctx_, -1, function.error);
        duk_put_prop_string(ctx_, -2, function.name);
    }
    duk_put_prop_literal(ctx_, -2, "console");
    duk_pop(ctx_);
}

// Gives the next object an event climbs to, or null at the top. The item has to carry the ancestor
// flag as well as the name, so an ordinary property called "ancestor" does not lead events astray.
ScriptObjectPtr Binding::Ancestor(ScriptObjectBase& object)
{
    const ScriptObjectDefinitionBase* definition = DefinitionOf(object);
    const ScriptItemDefinitionBase* item = definition ? definition->FindItem("ancestor") : nullptr;
    if (!item || !item->GetFlags().HasAny(kItemKind_Ancestor))
        return nullptr;
    Arguments none;
    Value result;
    Invoke(*item, false, none, result, &object);
    if (result.GetKind() != Value::Kind::Object)
        return nullptr;
    return ScriptObjectPtr(dynamic_cast<ScriptObject*>(result.GetObject().get()));
}

// Runs one piece of queued work: either a plain function, or an event made here and offered to the
// listeners of the target and its ancestors. Errors leave as script errors, so it has to run
// inside a protected call.
void Binding::Deliver(QueuedWork& work)
{
    if (!work.function.empty()) {
        std::string failure;
        try {
            work.function();
            return;
        } catch (const ScriptException& e) {
            failure = e.what();
        } catch (const std::exception&) {
            failure = GetExceptionString(kScriptException_MainThreadFailure);
        }
        Throw(failure);
    }

    ScriptObjectPtr target;
    boost::intrusive_ptr<ScriptEventObject> event;
    {
        std::string failure;
        try {
            target = work.FindTarget();
            // With the target gone there is nobody to tell, and the event is dropped without an
            // error.
            if (!target)
                return;
            ScriptObjectPtr made = factory::ScriptObjectFactory::GetInstance().CreateObject(work.EventClass());
            event = dynamic_cast<ScriptEventObject*>(made.get());
            // A class that the factory cannot make, or that is not an event class, is replaced by
            // a general event object carrying the same class name.
            if (!event)
                event = new ScriptEventObject(work.EventClass());
            event->SetType(work.EventType());
            event->SetTarget(target);
            work.Fill(event);
        } catch (const ScriptException& e) {
            failure = e.what();
        } catch (const std::exception&) {
            failure = GetExceptionString(kScriptException_MainThreadFailure);
        }
        if (!failure.empty())
            Throw(failure);
    }

    const std::string& type = work.EventType();
    duk_require_stack(ctx_, 16);
    // Positions are counted from here, as the number of values above changes through the loops:
    // the event is at base and the list of called functions at base + 1.
    const duk_idx_t base = duk_get_top(ctx_);
    PushObject(event.get()); // base: the event
    duk_push_lstring(ctx_, type.data(), type.size());
    duk_put_prop_literal(ctx_, base, "type");
    PushObject(target.get());
    duk_put_prop_literal(ctx_, base, "target");
    duk_push_array(ctx_); // base + 1: the listeners heard from already
    duk_uarridx_t called = 0;

    ScriptObjectPtr current = target;
    for (int depth = 0; current && depth < kMaxAncestors; ++depth) {
        auto wrapper = wrappers_.find(current.get());
        // Listeners live on wrappers, so an object no script has a wrapper for has none and is
        // passed over.
        if (wrapper != wrappers_.end()) {
            duk_push_heapptr(ctx_, wrapper->second); // base + 2
            if (duk_get_prop_literal(ctx_, -1, HV_KEY_LISTENERS)) {
                duk_push_lstring(ctx_, type.data(), type.size());
                if (duk_get_prop(ctx_, -2)) {
                    // [event called wrapper listeners list]: the list as it is now; one changed
                    // while delivering is a new list.
                    const duk_size_t length = duk_get_length(ctx_, -1);
                    // The length was read before the loop, so a listener added to this same list
                    // by one of the calls waits for the next event.
                    for (duk_size_t i = 0; i < length; ++i) {
                        duk_get_prop_index(ctx_, -1, static_cast<duk_uarridx_t>(i));
                        bool heard = false;
                        // A function registered on several levels hears the event once, at the
                        // level nearest the target. With f on the target and both f and g on its
                        // parent, f is called with the target as `this`, then g with the parent.
                        for (duk_uarridx_t j = 0; j < called && !heard; ++j) {
                            duk_get_prop_index(ctx_, base + 1, j);
                            heard = duk_strict_equals(ctx_, -1, -2);
                            duk_pop(ctx_);
                        }
                        if (heard) {
                            duk_pop(ctx_);
                            continue;
                        }
                        duk_dup_top(ctx_);
                        duk_put_prop_index(ctx_, base + 1, called++);
                        // fn this event. A listener's error does not stop the others: the
                        // first ends the run once the events are delivered, later ones are
                        // printed as they come; the run's limits end it at once.
                        PushObject(current.get());
                        duk_dup(ctx_, base);
                        // The call takes function, `this` and event off the stack and leaves one
                        // value, result or error, which the pop below removes in both cases.
                        if (duk_pcall_method(ctx_, 1) != DUK_EXEC_SUCCESS) {
                            if (IsLimitError(-1))
                                duk_throw(ctx_);
                            std::string text = describe_ ? describe_(-1) : std::string(duk_safe_to_string(ctx_, -1));
                            if (listenerError_.empty())
                                listenerError_ = std::move(text);
                            else
                                Print(text, true);
                        }
                        duk_pop(ctx_);
                    }
                }
                // A failed lookup pushes undefined, so there is one value to pop whether or not a
                // list was found; the same holds for the pair below.
                duk_pop(ctx_);
            }
            duk_pop_2(ctx_);
        }
        current = Ancestor(*current);
    }
    // Drops the event and the list of called functions, so a long event loop does not let the
    // stack grow.
    duk_set_top(ctx_, base);
}

// Tells the errors that end the run at once from those of a single listener. The whole message is
// compared, so the two texts have to match the engine's wording exactly.
bool Binding::IsLimitError(duk_idx_t index)
{
    if (!duk_is_error(ctx_, index))
        return false;
    duk_get_prop_literal(ctx_, index, "message");
    const char* message = duk_is_string(ctx_, -1) ? duk_get_string(ctx_, -1) : "";
    // The engine's words for the run's time and memory limits.
    const bool limit = std::string(message) == "execution timeout" || std::string(message) == "alloc failed";
    // Popped after the comparison, since the message pointer belongs to the string on the stack.
    duk_pop(ctx_);
    return limit;
}

// Delivers work until the run has none left. An error from TakeNext or Deliver leaves the loop as
// a script error, and work still queued is then not delivered by this call.
void Binding::RunEventLoop()
{
    for (;;) {
        // Made anew for each pass, so what one piece of work holds is released before the next is
        // taken.
        QueuedWork work;
        bool have = false;
        std::string failure;
        try {
            have = run_.TakeNext(work);
        } catch (const ScriptException& e) {
            failure = e.what();
        }
        if (!failure.empty())
            Throw(failure);
        if (!have)
            return;
        Deliver(work);
    }
}

} // namespace zvscripting::vs
