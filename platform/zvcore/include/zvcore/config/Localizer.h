#pragma once
// The foundation library's localizer: where its own localisation requests go. The application
// derives from it; constructing the derived object installs it, destroying it uninstalls it.

#include "zvcore/UTF16String.h"

namespace zvcore::config {

class Localizer {
public:
    Localizer(const Localizer&) = delete;
    Localizer& operator=(const Localizer&) = delete;
    /// Uninstalls this localizer when it is the installed one.
    virtual ~Localizer();

    /// The text for a localisation key ("$$$/area/name=Default text").
    virtual UTF16String GetLocalizedString(const char* key) const = 0;
    /// Adds the dictionary file at `path` to what the localizer looks up.
    virtual void LoadDictionary(const UTF16String& path) = 0;

    /// The installed localizer. While none is, a built-in one that gives each key's default text
    /// (the key itself when it has none) and loads no dictionaries. Never null.
    static Localizer* Get();

protected:
    /// Installs this localizer; the newest one constructed is the installed one.
    Localizer();

private:
    struct BuiltIn;
    explicit Localizer(const BuiltIn*);
};

} // namespace zvcore::config
