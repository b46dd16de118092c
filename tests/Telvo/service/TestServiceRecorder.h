#pragma once
// What the test usage-logging service saw. A test passes a TestServiceRecorder as the host pointer
// of the start; the service writes every call into it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hvtest {

struct ServiceStart {
    std::optional<std::string> family, product, version, build, language;
    uint32_t mode = 0;
    void* host = nullptr;
    std::optional<std::u16string> folder;
    std::optional<std::string> familyText;
    int32_t a = 0;
    std::optional<std::string> person, secondPerson;
    void* p = nullptr;
    int32_t b = 0;
    uint8_t c = 0;
    // Handed over before the start.
    int32_t displayNameMode = -1;
    uint32_t displayNameCount = 0;
    bool displayNamesNull = false;
    int32_t crashDetection = -1;
};

struct TestServiceRecorder {
    std::vector<ServiceStart> starts;
    int terminations = 0;
};

} // namespace hvtest
