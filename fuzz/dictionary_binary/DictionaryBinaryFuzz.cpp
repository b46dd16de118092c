// The input is what follows the binary magic, so every run reaches the binary readers. Whatever
// it holds, the load fails cleanly or gives a dictionary that survives its binary form. The last
// input byte also decides whether the load lands in a store that already holds entries, so that
// merging is exercised (the first byte, the major version, is nearly always the same).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "DictionaryFuzzChecks.h"
#include "Localization/Dictionary/private/DictionaryImpl.h"

using dorvix_private::DictionaryImpl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(DictionaryImpl::kBinaryMagic);
    bytes.append(reinterpret_cast<const char*>(data), size);
    const auto* file = reinterpret_cast<const uint8_t*>(bytes.data());
    fuzzcheck::LoadAndCheck(file, bytes.size());

    if (size > 0 && (data[size - 1] & 1)) {
        DictionaryImpl filled(true);
        for (const char* key : {"a", "bb", "/app/x/Name"})
            filled.AddEntry(key, u"old", 3);
        std::istringstream in(bytes);
        filled.LoadFromStream(&in);
        filled.AddEntry("later", u"new", 3);
        fuzzcheck::CheckSurvivesBinaryForm(filled);
    }
    return 0;
}
