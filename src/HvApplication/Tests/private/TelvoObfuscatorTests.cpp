#include "Tests/TelvoObfuscatorTests.h"

#include <initializer_list>

#include "Telvo/Obfuscation.h"
#include "zvcore/utility/Guid.h"
#include "zvunittesting/UnitTesting.h"

namespace app {

namespace {

using zvcore::UTF16String;

// Five characters long, so it can never equal a ten-character text of a rule.
const UTF16String kOther = u"OTHER";
const UTF16String kSuffix = u" and some suffix";

// Ten characters of a new identifier: fresh texts keep the rules of every run apart, as rules are
// never removed.
UTF16String RandomText() { return zvcore::utility::Guid::Create().AsString().substr(0, 10); }

// Tests the length alone, so the hash's content is left open. A ten-character replacement cannot
// pass for it.
bool HasGuidLength(const UTF16String& text) { return text.size() == 36; }

// The text must not be empty, as size() - 1 would wrap. Ten characters become the first nine,
// which no longer begin with the rule's full text.
UTF16String Shortened(const UTF16String& text) { return text.substr(0, text.size() - 1); }
UTF16String Extended(const UTF16String& text) { return text + kSuffix; }

// One call of a case's table: what goes in, and whether the registered replacement comes out
// (else a hashed text of identifier length).
struct Call {
    UTF16String section;
    UTF16String key;
    UTF16String value;
    bool expectReplacement;
};

struct Rule {
    UTF16String section = RandomText();
    UTF16String key = RandomText();
    UTF16String value = RandomText();
    UTF16String replacement = RandomText();
};

// Runs a case's table; a failure is reported at `where`, the case's own place.
void CheckCalls(const Rule& rule, std::initializer_list<Call> calls, const zvunittesting::LocationInfo& where)
{
    // The first row that fails throws, so the rows after it are not run.
    for (const Call& call : calls) {
        const UTF16String obfuscatedValue = Obfuscate(call.section, call.key, call.value);
        if (call.expectReplacement && obfuscatedValue != rule.replacement)
            zvunittesting::ThrowTestFailure("obfuscatedValue == expectedObfuscatedValue", where);
        if (!call.expectReplacement && !HasGuidLength(obfuscatedValue))
            zvunittesting::ThrowTestFailure("HasGuidLength(obfuscatedValue)", where);
    }
}

} // namespace

zvunittesting::Test* TelvoObfuscatorTests::CreateSuite()
{
    using Case = zvunittesting::TestCase<TelvoObfuscatorTests>;
    auto* suite = new zvunittesting::TestSuite("TelvoObfuscatorTests");
    suite->AddTest(new Case("NoPrefixes", &TelvoObfuscatorTests::NoPrefixes));
    suite->AddTest(new Case("SectionPrefix", &TelvoObfuscatorTests::SectionPrefix));
    suite->AddTest(new Case("KeyPrefix", &TelvoObfuscatorTests::KeyPrefix));
    suite->AddTest(new Case("SectionAndKeyPrefix", &TelvoObfuscatorTests::SectionAndKeyPrefix));
    return suite;
}

void TelvoObfuscatorTests::NoPrefixes(zvunittesting::TestContext&)
{
    const Rule r;
    // The last two arguments are the section flag and the key flag, in that order. With both off,
    // changing any one of the three texts must lose the match, which the last three rows try in
    // turn.
    RegisterCustomObfuscation(r.section, r.key, r.value, r.replacement, false, false);
    CheckCalls(r,
               {
                   {r.section, r.key, r.value, true},
                   {kOther, r.key, r.value, false},
                   {r.section, kOther, r.value, false},
                   {r.section, r.key, kOther, false},
               },
               ZVUT_HERE);
}

void TelvoObfuscatorTests::SectionPrefix(zvunittesting::TestContext&)
{
    const Rule r;
    RegisterCustomObfuscation(r.section, r.key, r.value, r.replacement, true, false);
    // A section of the rule's ten characters plus the suffix must match, its first nine alone must
    // not. The key stays exact, so it fails both shortened and extended.
    CheckCalls(r,
               {
                   {Shortened(r.section), r.key, r.value, false},
                   {r.section, r.key, r.value, true},
                   {Extended(r.section), r.key, r.value, true},
                   {r.section, Shortened(r.key), r.value, false},
                   {r.section, Extended(r.key), r.value, false},
               },
               ZVUT_HERE);
}

void TelvoObfuscatorTests::KeyPrefix(zvunittesting::TestContext&)
{
    const Rule r;
    RegisterCustomObfuscation(r.section, r.key, r.value, r.replacement, false, true);
    CheckCalls(r,
               {
                   {r.section, Shortened(r.key), r.value, false},
                   {r.section, r.key, r.value, true},
                   {r.section, Extended(r.key), r.value, true},
                   {Shortened(r.section), r.key, r.value, false},
                   {Extended(r.section), r.key, r.value, false},
               },
               ZVUT_HERE);
}

void TelvoObfuscatorTests::SectionAndKeyPrefix(zvunittesting::TestContext&)
{
    const Rule r;
    RegisterCustomObfuscation(r.section, r.key, r.value, r.replacement, true, true);
    // Each part may run on past the rule's text, alone or together with the other, but one
    // shortened part is enough to lose the match.
    CheckCalls(r,
               {
                   {Shortened(r.section), Shortened(r.key), r.value, false},
                   {Shortened(r.section), r.key, r.value, false},
                   {r.section, Shortened(r.key), r.value, false},
                   {r.section, r.key, r.value, true},
                   {r.section, Extended(r.key), r.value, true},
                   {Extended(r.section), r.key, r.value, true},
                   {Extended(r.section), Extended(r.key), r.value, true},
               },
               ZVUT_HERE);
}

} // namespace app
