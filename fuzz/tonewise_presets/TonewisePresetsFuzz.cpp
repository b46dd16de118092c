// Whatever text a session holds, reading it either fails with an exception of the standard family
// (which the session handler catches) or gives a list that survives writing and reading again.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "Tonewise/SessionHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    app::Tonewise::SessionHandler::Presets presets;
    try {
        presets = app::Tonewise::SessionHandler::ParseConfigurations(text);
    } catch (const std::exception&) {
        return 0;
    }
    const std::string written = app::Tonewise::SessionHandler::FormatConfigurations(presets);
    try {
        if (app::Tonewise::SessionHandler::ParseConfigurations(written) != presets)
            std::abort();
    } catch (const std::exception&) {
        std::abort();
    }
    return 0;
}
