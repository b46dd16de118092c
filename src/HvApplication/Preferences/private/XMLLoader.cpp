#include "Preferences/XMLLoader.h"

#include <atomic>
#include <iostream>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include "XMLParserPool.h"

namespace app::XMLLoader {

namespace {
// The library counts its initialisations; so does this, so that a nested load and unload leave it
// loaded and an unload without a load never reaches the library.
std::atomic<int> gLoadCount{0};
} // namespace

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
    ++gLoadCount;
    return true;
}

void Unload()
{
    int count = gLoadCount.load();
    do {
        if (count == 0)
            return;
    } while (!gLoadCount.compare_exchange_weak(count, count - 1));
    // The readers kept for later parses live in the library's memory: they go before it does.
    if (count == 1)
        detail::DropIdleXMLParsers();
    xercesc::XMLPlatformUtils::Terminate();
}

bool IsLoaded() { return gLoadCount.load() > 0; }

} // namespace app::XMLLoader
