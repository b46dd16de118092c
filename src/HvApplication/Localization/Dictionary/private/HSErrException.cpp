/*
 * Renders a 32-bit error code as its four bytes, high byte first, so 0x41420043 reads
 * HSErrException 'AB?C'.
 */
#include "Localization/Dictionary/HSErrException.h"

#include <cstdio>

HSErrException::HSErrException(uint32_t code) : code_(code)
{
    char c[4];
    for (int i = 0; i < 4; ++i) {
        const unsigned char b = static_cast<unsigned char>(code >> (24 - 8 * i));
        c[i] = (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '?';
    }
    std::snprintf(text_, sizeof text_, "HSErrException '%c%c%c%c'", c[0], c[1], c[2], c[3]);
}
