// Whatever the input, the text readers load it or fail cleanly, and what they loaded survives
// the binary form.
#include <cstddef>
#include <cstdint>

#include "DictionaryFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzcheck::LoadAndCheck(data, size);
    return 0;
}
