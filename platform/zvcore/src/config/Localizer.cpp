#include "zvcore/config/Localizer.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace zvcore::config {

namespace {
std::atomic<Localizer*> gInstalled{nullptr};
} // namespace

struct Localizer::BuiltIn final : Localizer {
    BuiltIn() : Localizer(this) {}

    UTF16String GetLocalizedString(const char* key) const override
    {
        if (!key)
            return {};
        std::string_view k(key);
        if (k.starts_with("($$$/")) {
            k.remove_prefix(1);
            if (k.ends_with(")"))
                k.remove_suffix(1);
        }
        const size_t eq = k.find('=');
        return UTF8to16(eq == std::string_view::npos ? k : k.substr(eq + 1));
    }

    void LoadDictionary(const UTF16String&) override {}
};

Localizer::Localizer() { gInstalled.store(this); }

Localizer::Localizer(const BuiltIn*) {}

Localizer::~Localizer()
{
    Localizer* self = this;
    gInstalled.compare_exchange_strong(self, nullptr);
}

Localizer* Localizer::Get()
{
    if (Localizer* installed = gInstalled.load())
        return installed;
    static BuiltIn builtIn;
    return &builtIn;
}

std::size_t Localizer::LoadZVDictionaries(const UTF16String& folder)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(UTF16to8(folder), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(ec) && name.starts_with("vdictionary_ZV_") && name.ends_with(".dat"))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
        Get()->LoadDictionary(UTF8to16(file.string()));
    return files.size();
}

} // namespace zvcore::config

namespace zvcore {

UTF16String Vernil(const char* key, const UTF16String* arguments, std::size_t count)
{
    const UTF16String text = config::Localizer::Get()->GetLocalizedString(key);
    return count ? utility::ReplaceInString(text, arguments, count) : text;
}

} // namespace zvcore
