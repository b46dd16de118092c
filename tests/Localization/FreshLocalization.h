#pragma once
// The module keeps one dictionary and one current locale per process: each test of them starts
// with both empty and with folders of its own, and leaves them empty for the next.

#include "Localization/StringDictionaryInstance.h"
#include "Localization/private/LocaleState.h"
#include "TempFolders.h"

namespace hvtest {

class FreshLocalization : public IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        Forget();
    }
    void TearDown() override
    {
        Forget();
        IsolatedFolders::TearDown();
    }

private:
    static void Forget()
    {
        app::ResetStringDictionary(app::GetStringDictionaryInstance());
        app::localization::ForgetCurrentLocale();
    }
};

} // namespace hvtest
