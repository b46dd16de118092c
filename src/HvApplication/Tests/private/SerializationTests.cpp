#include "Tests/SerializationTests.h"

#include "Preferences/TestSettings.h"
#include "Preferences/XMLLoader.h"
#include "zvcore/UTF16String.h"
#include "zvunittesting/UnitTesting.h"

// The checks below quote their calls in the failure text as written here.
#define ZV_STR(text) u##text

namespace app {

namespace {

// Every Load the case makes is matched by an Unload, on every way out of it, so the XML library is
// left as the case found it.
class XMLLoadScope {
public:
    /// Takes over the outcome of one Load.
    bool Adopt(bool loaded) { return loaded_ = loaded; }
    ~XMLLoadScope()
    {
        if (loaded_)
            XMLLoader::Unload();
    }

private:
    bool loaded_ = false;
};

} // namespace

zvunittesting::Test* SerializationTests::CreateSuite()
{
    auto* suite = new zvunittesting::TestSuite("SerializationTests");
    suite->AddTest(new zvunittesting::TestCase<SerializationTests>("WriteAndReadTestSettings",
                                                                   &SerializationTests::WriteAndReadTestSettings));
    return suite;
}

void SerializationTests::WriteAndReadTestSettings(zvunittesting::TestContext&)
{
    XMLLoadScope xml;
    if (!xml.Adopt(app::XMLLoader::Load()))
        zvunittesting::ThrowTestFailure("app::XMLLoader::Load()", ZVUT_HERE);

    // A first run finds no file yet: only the read after the commit has to succeed.
    TestSettings::LoadPrefs();

    ZVUT_CHECK(app::TestSettings::SetValue(ZV_STR("Root.Prefs"), ZV_STR("MyKey1"), ZV_STR("MyValue1")));
    ZVUT_CHECK(app::TestSettings::SetValue(ZV_STR("Root.Prefs.MySection"), ZV_STR("MyKey2"), ZV_STR("MyValue2")));
    ZVUT_CHECK(app::TestSettings::SetValue(ZV_STR("Root.Prefs.MySection"), ZV_STR("MyKey3"), ZV_STR("MyValue3")));
    ZVUT_CHECK(app::TestSettings::SetValue(ZV_STR("Root.Prefs.MySection"), ZV_STR("MyKey4"), ZV_STR("MyValue4")));
    ZVUT_CHECK(app::TestSettings::SetValue(ZV_STR("Root.Prefs"), ZV_STR("MyKey5"), ZV_STR("MyValue5")));

    ZVUT_CHECK(app::TestSettings::CommitPrefs());
    ZVUT_CHECK(app::TestSettings::LoadPrefs());

    zvcore::UTF16String valueStr;
    ZVUT_CHECK(app::TestSettings::GetValue(ZV_STR("Root.Prefs"), ZV_STR("MyKey1"), valueStr) && valueStr == ZV_STR("MyValue1"));
    ZVUT_CHECK(app::TestSettings::GetValue(ZV_STR("Root.Prefs.MySection"), ZV_STR("MyKey2"), valueStr) && valueStr == ZV_STR("MyValue2"));
    ZVUT_CHECK(app::TestSettings::GetValue(ZV_STR("Root.Prefs.MySection"), ZV_STR("MyKey3"), valueStr) && valueStr == ZV_STR("MyValue3"));
    ZVUT_CHECK(app::TestSettings::GetValue(ZV_STR("Root.Prefs.MySection"), ZV_STR("MyKey4"), valueStr) && valueStr == ZV_STR("MyValue4"));
    ZVUT_CHECK(app::TestSettings::GetValue(ZV_STR("Root.Prefs"), ZV_STR("MyKey5"), valueStr) && valueStr == ZV_STR("MyValue5"));

    TestSettings::DebugRunTests();
}

} // namespace app
