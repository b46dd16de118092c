// The script binding against plain engine functions. One side runs a script through the engine
// binding (zvscripting::vellscript::RunScript: its own heap, thread and published classes) that
// reads the test counter's "value" a million times, or calls its "add" with two numbers a million
// times; the other side runs the same loop in a plain heap of the same engine over an object whose
// getter and method are Duktape C functions reaching a C++ object, the way one binds by hand. The
// sides alternate; the goal is the binding within twice the plain time.
//
// Ends with one RESULT line per goal (hvbench::Finish): script_property, script_method.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "common/BenchCommon.h"
#include "duktape.h"
#include "zvcore/threads/Threads.h"
#include "zvscripting/ScriptingLifecycle.h"
#include "zvscriptingVS/ScriptEngine.h"

namespace {

const hvbench::Goal kGoal = hvbench::AtMost(2.0);

long Count() { return hvbench::Size(1000000L, 10000L); }

std::string PropertyLoop(const char* object)
{
    return std::string("var o = ") + object + "; var s = 0;\n"
           "for (var i = 0; i < " + std::to_string(Count()) + "; i++) { s += o.value; }\n"
           "if (s !== 3 * " + std::to_string(Count()) + ") throw new Error('wrong sum ' + s);\n";
}

std::string MethodLoop(const char* object)
{
    return std::string("var o = ") + object + "; var s = 0;\n"
           "for (var i = 0; i < " + std::to_string(Count()) + "; i++) { s = o.add(s, 1); }\n"
           "if (s !== " + std::to_string(Count()) + ") throw new Error('wrong sum ' + s);\n";
}

// The object a plain binding reaches: its value and its sum.
struct Plain {
    int value = 3;
    double Add(double a, double b) const { return a + b; }
};

Plain* PlainThis(duk_context* ctx)
{
    duk_push_this(ctx);
    duk_get_prop_literal(ctx, -1, DUK_HIDDEN_SYMBOL("o"));
    auto* plain = static_cast<Plain*>(duk_get_pointer(ctx, -1));
    duk_pop_2(ctx);
    if (!plain)
        (void)duk_type_error(ctx, "not a plain object");
    return plain;
}

duk_ret_t PlainValue(duk_context* ctx)
{
    duk_push_int(ctx, PlainThis(ctx)->value);
    return 1;
}

duk_ret_t PlainAdd(duk_context* ctx)
{
    Plain* plain = PlainThis(ctx);
    duk_push_number(ctx, plain->Add(duk_require_number(ctx, 0), duk_require_number(ctx, 1)));
    return 1;
}

/// The plain side: a heap with `plain` (getter "value", method "add" on its prototype).
void RunPlain(const std::string& source)
{
    static Plain object;
    duk_context* ctx = duk_create_heap_default();
    duk_push_object(ctx); // the prototype
    duk_push_literal(ctx, "value");
    duk_push_c_function(ctx, &PlainValue, 0);
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_SET_CONFIGURABLE);
    duk_push_c_function(ctx, &PlainAdd, 2);
    duk_put_prop_literal(ctx, -2, "add");
    duk_push_object(ctx); // the object
    duk_dup(ctx, -2);
    duk_set_prototype(ctx, -2);
    duk_push_pointer(ctx, &object);
    duk_put_prop_literal(ctx, -2, DUK_HIDDEN_SYMBOL("o"));
    duk_put_global_literal(ctx, "plain");
    duk_pop(ctx);
    if (duk_peval_lstring(ctx, source.data(), source.size()) != 0) {
        std::fprintf(stderr, "plain side failed: %s\n", duk_safe_to_string(ctx, -1));
        std::abort();
    }
    duk_destroy_heap(ctx);
}

/// The binding side: the counter of the test classes, set to 3 first.
void RunBinding(const std::string& source)
{
    zvscripting::vellscript::ScriptRunRequest request;
    request.source = "TestCounter.value = 3;\n" + source;
    request.fileName = "bench.js";
    request.settings.timeLimit = std::chrono::seconds(600);
    const auto outcome = zvscripting::vellscript::RunScript(request);
    if (!outcome.succeeded) {
        std::fprintf(stderr, "binding side failed: %s\n", outcome.error.c_str());
        std::abort();
    }
}

void Compare(benchmark::State& state, const std::string& binding, const std::string& plain, const char* goal)
{
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run([&] { RunBinding(binding); }, [&] { RunPlain(plain); });
    if (pairs.PairCount()) {
        state.counters["binding_ns_per_op"] = pairs.MedianA() * 1e9 / double(Count());
        state.counters["plain_ns_per_op"] = pairs.MedianB() * 1e9 / double(Count());
    }
    hvbench::Judge(state, pairs, goal, kGoal);
}

void PropertyReads(benchmark::State& state)
{
    Compare(state, PropertyLoop("TestCounter"), PropertyLoop("plain"), "script_property");
}

void MethodCalls(benchmark::State& state)
{
    Compare(state, MethodLoop("TestCounter"), MethodLoop("plain"), "script_method");
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    zvcore::threads::RegisterMainThread();
    zvscripting::InitializeScripting();

    hvbench::Expect("script_property", kGoal);
    hvbench::Expect("script_method", kGoal);
    hvbench::RegisterPairs("PropertyReads", PropertyReads, 9, benchmark::kMillisecond);
    hvbench::RegisterPairs("MethodCalls", MethodCalls, 9, benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);

    zvscripting::TerminateScripting();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
    return hvbench::Finish();
}
