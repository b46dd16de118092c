#include "Preferences/XMLLoader.h"

#include <atomic>
#include <iostream>
#include <memory>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

namespace app::XMLLoader {

namespace {
std::atomic<bool> gLoaded{false};
}

bool Load()
{
    try {
        xercesc::XMLPlatformUtils::Initialize();
    } catch (const xercesc::XMLException& e) {
        char* message = xercesc::XMLString::transcode(e.getMessage());
        std::cout << "Error during initialization of Xerces XML parser! :\n"
                  << "Exception message is: \n"
                  << (message ? message : "") << "\n";
        xercesc::XMLString::release(&message);
        return false;
    }
    gLoaded = true;
    return true;
}

void Unload()
{
    // The library counts its initialisations itself; each Load is matched by one Unload.
    xercesc::XMLPlatformUtils::Terminate();
    gLoaded = false;
}

bool IsLoaded() { return gLoaded; }

} // namespace app::XMLLoader
