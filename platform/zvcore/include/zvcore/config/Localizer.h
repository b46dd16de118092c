#pragma once
// The foundation library's localizer: where its own localisation requests go. The application
// derives from it; constructing the derived object installs it, destroying it uninstalls it.

#include <cstddef>
#include <type_traits>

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

    /// Hands the foundation's own dictionary files in `folder` ("vdictionary_ZV_*.dat" directly in
    /// it) to the installed localizer, in name order. The number of files handed over: none when
    /// the foundation's texts are the keys' built-in defaults, as they are when none is installed.
    static std::size_t LoadZVDictionaries(const UTF16String& folder);

protected:
    /// Installs this localizer; the newest one constructed is the installed one.
    Localizer();

private:
    struct BuiltIn;
    explicit Localizer(const BuiltIn*);
};

} // namespace zvcore::config

namespace zvcore {

/// The installed localizer's text for the key, with "@0", "@1" .. replaced by the arguments in
/// order (zvcore::utility::ReplaceInString): the one dictionary the application's own look-ups
/// read, so both give the same text for a key.
UTF16String Vernil(const char* key, const UTF16String* arguments, std::size_t count);
inline UTF16String Vernil(const char* key) { return Vernil(key, nullptr, 0); }
template <typename... Arguments>
    requires(sizeof...(Arguments) > 0 && (std::is_constructible_v<UTF16String, const Arguments&> && ...))
UTF16String Vernil(const char* key, const Arguments&... arguments)
{
    const UTF16String list[] = {UTF16String(arguments)...};
    return Vernil(key, list, sizeof...(Arguments));
}

} // namespace zvcore
