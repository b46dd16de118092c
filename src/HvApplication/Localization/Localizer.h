#pragma once
// The module's localizer: the foundation library's localisation requests reach the module's one
// dictionary through it. The host constructs one during start-up, which installs it.

#include "zvcore/config/Localizer.h"

namespace app {

class Localizer : public zvcore::config::Localizer {
public:
    Localizer();
    ~Localizer() override;

    /// GetLocString of the key.
    zvcore::UTF16String GetLocalizedString(const char* key) const override;
    /// Loads the dictionary file when the path is not empty and a file is there; the result is
    /// not reported.
    void LoadDictionary(const zvcore::UTF16String& path) override;
};

} // namespace app
