#pragma once
// The one exception type of the dictionary library: a four-character code.

#include <cstdint>
#include <exception>

class HSErrException : public std::exception {
public:
    /// A caller's buffer is too small ('BUFF').
    static constexpr uint32_t kBufferTooSmall = 0x42554646;
    /// A string without a valid run ('PARM').
    static constexpr uint32_t kBadParameter = 0x5041524D;
    /// A conversion failed for another reason ('huh?').
    static constexpr uint32_t kConversionFailed = 0x6875683F;

    explicit HSErrException(uint32_t code);

    uint32_t Code() const noexcept { return code_; }
    /// "HSErrException 'XXXX'", the code spelt out (non-printable bytes as '?').
    const char* what() const noexcept override { return text_; }

private:
    uint32_t code_;
    char text_[24];
};
