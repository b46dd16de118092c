/*
 * Turns a result code into a short English phrase. The phrases are string literals, so the pointer
 * stays valid for the whole run and must not be freed. A code the switch does not list gives
 * "unknown error", not null.
 */
#include "tonewise/ResultCodes.h"

namespace tonewise {

const char* DescribeResult(int code)
{
    switch (code) {
    case kResult_NoError:
        return "no error";
    case kResult_ParamNotRecognized:
        return "the section takes no value for this parameter";
    case kResult_WriteRefused:
        return "the value could not be stored";
    case kResult_ValueNotRetrievable:
        return "no value is available";
    case kResult_ValueInconsistent:
        return "the effect's own settings no longer match";
    case kResult_ModelsDiffer:
        return "the clips hold different values";
    case kResult_OutOfRange:
        return "the value is out of range";
    case kResult_ReadOnly:
        return "the parameter is read-only";
    default:
        return "unknown error";
    }
}

} // namespace tonewise
