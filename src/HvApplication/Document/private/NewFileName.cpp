#include "Document/NewFileName.h"

#include <cstdint>
#include <string>

#include "Localization/LocString.h"

namespace app::utility {

namespace {
// Never stored: every run of the program starts again at 1.
uint32_t newFileNameCount = 1;
} // namespace

zvcore::UTF16String GetNewFileName()
{
    return zvcore::utility::ReplaceInString(GetLocString("$$$/app/NewFileNaming/DefaultFilename=Untitled @0"),
                                            zvcore::AsciiToUTF16(std::to_string(newFileNameCount)));
}

void IncrementNewFileNameCount() { ++newFileNameCount; }

} // namespace app::utility
