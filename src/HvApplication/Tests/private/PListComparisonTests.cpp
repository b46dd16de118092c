/*
 * Checks the equality operators of PropList by building pairs of lists and comparing them both
 * ways round. The cases fill their lists with fixed values under random keys, or through
 * AddRandomValues with entries of many types, and pass them to one of three check helpers. A
 * helper throws at the first comparison that goes wrong, reporting the location its caller passed
 * in, so a failure points at the case rather than the helper.
 */
#include "Tests/PListComparisonTests.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "zvcore/proplist/PropList.h"
#include "zvcore/utility/Guid.h"
#include "zvunittesting/UnitTesting.h"

namespace app {

namespace {

using zvcore::UTF16String;
using zvcore::proplist::PropList;
using zvunittesting::LocationInfo;
using zvunittesting::ThrowTestFailure;

// The first ten characters of a new GUID's text: short, yet very unlikely to repeat, which the
// cases rely on when they expect two random keys to differ.
UTF16String RandomText() { return zvcore::utility::Guid::Create().AsString().substr(0, 10); }
std::string RandomKey() { return zvcore::UTF16to8(RandomText()); }

// A number drawn anew for every value; the generator is left unseeded, as it is the values' mix
// of types that matters, not their size.
long long RandomNumber() { return static_cast<long long>(std::rand()) * 1000; }

template <typename T>
T As(long long r)
{
    // RandomNumber gives a multiple of 1000 that is zero or more, so a bool is false only when
    // rand() returned 0. The remainder keeps 16-bit values in 0 to 65535: 70000 becomes 4464.
    // Larger numbers than a 32-bit type holds are cut by the cast: 5000000000 becomes 705032704 as
    // uint32_t.
    if constexpr (std::is_same_v<T, bool>)
        return r != 0;
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return static_cast<std::uint16_t>(r % 65536);
    else
        return static_cast<T>(r);
}

// Three single values of the type under three keys, then a list of three under a fourth.
template <typename T>
void AddValuesOfType(PropList& list)
{
    for (int i = 0; i < 3; ++i)
        list.SetValue(RandomKey(), As<T>(RandomNumber()));
    // For bool this is the packed std::vector<bool>, whose elements are not real bool objects, so
    // the list type takes its own path through the standard library.
    std::vector<T> values;
    for (int i = 0; i < 3; ++i)
        values.push_back(As<T>(RandomNumber()));
    list.SetValue(RandomKey(), values);
}

void AddRandomValues(PropList& list)
{
    // Four text entries come first, a single value and a list in both UTF-16 and UTF-8. The eight
    // types below add four entries each, which makes 36 in total as long as the random keys
    // differ.
    list.SetValue(RandomKey(), RandomText());
    list.SetValue(RandomKey(), std::vector<UTF16String>{RandomText(), RandomText()});
    list.SetValue(RandomKey(), zvcore::UTF16to8(RandomText()));
    list.SetValue(RandomKey(), std::vector<std::string>{zvcore::UTF16to8(RandomText()), zvcore::UTF16to8(RandomText())});
    AddValuesOfType<bool>(list);
    AddValuesOfType<std::uint16_t>(list);
    AddValuesOfType<std::uint32_t>(list);
    AddValuesOfType<std::int32_t>(list);
    AddValuesOfType<std::uint64_t>(list);
    AddValuesOfType<std::int64_t>(list);
    AddValuesOfType<float>(list);
    AddValuesOfType<double>(list);
}

// The four comparisons of two equal lists, both ways round, in order.
void CheckEqual(const PropList& p1, const PropList& p2, const LocationInfo& where)
{
    // Both operators are tested in both directions, so an operator!= that disagrees with
    // operator==, or a comparison that depends on which list stands on the left, is caught.
    if (!(p1 == p2))
        ThrowTestFailure("p1 == p2", where);
    if (p1 != p2)
        ThrowTestFailure("!(p1 != p2)", where);
    if (!(p2 == p1))
        ThrowTestFailure("p2 == p1", where);
    if (p2 != p1)
        ThrowTestFailure("!(p2 != p1)", where);
}

// The same for two lists that differ; `b` names the second list in the texts.
void CheckDiffer(const PropList& p1, const PropList& other, const std::string& b, const LocationInfo& where)
{
    // Passing here takes a difference seen from both sides; a comparison that only looked for the
    // left list's entries in the right one could miss some.
    if (!(p1 != other))
        ThrowTestFailure("p1 != " + b, where);
    if (p1 == other)
        ThrowTestFailure("!(p1 == " + b + ")", where);
    if (!(other != p1))
        ThrowTestFailure(b + " != p1", where);
    if (other == p1)
        ThrowTestFailure("!(" + b + " == p1)", where);
}

// The eight checks of a copy p2 and an unrelated p3 of p1, in the order the suite makes them.
void CheckCopyAndStranger(const PropList& p1, const PropList& p2, const PropList& p3, const LocationInfo& where)
{
    // p1 takes part in every comparison; p2 and p3 are not compared with each other.
    if (!(p1 == p2))
        ThrowTestFailure("p1 == p2", where);
    if (p1 != p2)
        ThrowTestFailure("!(p1 != p2)", where);
    if (!(p1 != p3))
        ThrowTestFailure("p1 != p3", where);
    if (p1 == p3)
        ThrowTestFailure("!(p1 == p3)", where);
    if (!(p2 == p1))
        ThrowTestFailure("p2 == p1", where);
    if (p2 != p1)
        ThrowTestFailure("!(p2 != p1)", where);
    if (!(p3 != p1))
        ThrowTestFailure("p3 != p1", where);
    if (p3 == p1)
        ThrowTestFailure("!(p3 == p1)", where);
}

} // namespace

zvunittesting::Test* PListComparisonTests::CreateSuite()
{
    using Case = zvunittesting::TestCase<PListComparisonTests>;
    auto* suite = new zvunittesting::TestSuite("PListComparisonTests");
    suite->AddTest(new Case("IdenticalLists", &PListComparisonTests::IdenticalLists));
    suite->AddTest(new Case("CopiedLists", &PListComparisonTests::CopiedLists));
    suite->AddTest(new Case("EmptyLists", &PListComparisonTests::EmptyLists));
    suite->AddTest(new Case("NonIdenticalLists", &PListComparisonTests::NonIdenticalLists));
    suite->AddTest(new Case("AllTypes", &PListComparisonTests::AllTypes));
    suite->AddTest(new Case("ConvolutedLists", &PListComparisonTests::ConvolutedLists));
    suite->AddTest(new Case("ArrayInList", &PListComparisonTests::ArrayInList));
    return suite;
}

void PListComparisonTests::IdenticalLists(zvunittesting::TestContext&)
{
    const std::string a = RandomKey();
    const std::string b = RandomKey();
    PropList p1, p2;
    // The lists are filled separately with the same keys and values, so equality has to come from
    // their contents and not from one being a copy of the other.
    for (PropList* p : {&p1, &p2}) {
        p->SetValue(a, 0.5f);
        p->SetValue(b, std::int32_t{1337});
    }
    CheckEqual(p1, p2, ZVUT_HERE);
}

void PListComparisonTests::CopiedLists(zvunittesting::TestContext&)
{
    PropList p1;
    p1.SetValue(RandomKey(), 0.5f);
    p1.SetValue(RandomKey(), std::int32_t{1337});
    PropList p2;
    // Assigns to an existing list, to exercise copy assignment; AllTypes and ConvolutedLists use
    // the copy constructor.
    p2 = p1;
    CheckEqual(p1, p2, ZVUT_HERE);
}

void PListComparisonTests::EmptyLists(zvunittesting::TestContext&)
{
    const PropList p1, p2;
    CheckEqual(p1, p2, ZVUT_HERE);
}

void PListComparisonTests::NonIdenticalLists(zvunittesting::TestContext&)
{
    const std::string a = RandomKey();
    const std::string b = RandomKey();
    PropList p1, p2, p3;
    p1.SetValue(a, 0.5f);
    p1.SetValue(b, std::int32_t{1337});
    // p2 has the keys of p1 with other values, and p3 the values of p1 under other keys. A
    // comparison that ignored either keys or values would fail one of the two checks.
    p2.SetValue(a, 1.0f);
    p2.SetValue(b, std::int32_t{2674});
    p3.SetValue(RandomKey(), 0.5f);
    p3.SetValue(RandomKey(), std::int32_t{1337});
    CheckDiffer(p1, p2, "p2", ZVUT_HERE);
    CheckDiffer(p1, p3, "p3", ZVUT_HERE);
}

void PListComparisonTests::AllTypes(zvunittesting::TestContext&)
{
    PropList p1;
    AddRandomValues(p1);
    const PropList p2(p1);
    PropList p3;
    // Filled by the same routine as p1, so it has the same mix of types in the same order but keys
    // and values of its own.
    AddRandomValues(p3);
    CheckCopyAndStranger(p1, p2, p3, ZVUT_HERE);
}

void PListComparisonTests::ConvolutedLists(zvunittesting::TestContext&)
{
    const std::string s = RandomKey();
    PropList p1;
    AddRandomValues(p1);
    // NewSubList returns the nested list inside p1, which is filled in place. This has to come
    // before the copy below, so that p2 receives the filled sub-list.
    AddRandomValues(*p1.NewSubList(s));
    const PropList p2(p1);
    PropList p3;
    AddRandomValues(p3);
    AddRandomValues(*p3.NewSubList(RandomKey()));
    CheckCopyAndStranger(p1, p2, p3, ZVUT_HERE);

    PropList* sub = p1.GetSubList(s);
    ZVUT_CHECK(sub != nullptr);
    // Only the nested list of p1 changes here. If p2 shared it instead of holding its own, both
    // would change together and still compare equal, so this also checks that the copy is deep.
    sub->Clear();
    AddRandomValues(*sub);
    CheckDiffer(p1, p2, "p2", ZVUT_HERE);
}

void PListComparisonTests::ArrayInList(zvunittesting::TestContext&)
{
    std::vector<std::int32_t> a{1337, 1338};
    // A separate vector with equal elements, so the arrays have to be compared element by element.
    std::vector<std::int32_t> b(a.begin(), a.end());
    const std::string k = RandomKey();
    PropList p1, p2;
    p1.SetValue(k, a);
    p2.SetValue(k, b);
    CheckEqual(p1, p2, ZVUT_HERE);

    // The arrays are now 1337, 1338, 1339 and 1337, 1338, 1340: equal in length and different only
    // in the last element, which a comparison of sizes or first elements would miss.
    a.push_back(1339);
    b.push_back(1340);
    // Set under the same key again, so the new array has to replace the old one; if the first
    // arrays stayed, the lists would still be equal and the check below would fail.
    p1.SetValue(k, a);
    p2.SetValue(k, b);
    CheckDiffer(p1, p2, "p2", ZVUT_HERE);
}

} // namespace app
