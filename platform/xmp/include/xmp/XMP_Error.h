#pragma once
// The failure every operation of the XMP packet model raises: a numeric id and a message.

#include <cstdint>
#include <exception>
#include <string>

enum {
    kXMPErr_Unknown = 0,
    kXMPErr_BadParam = 4,
    kXMPErr_BadValue = 5,
    kXMPErr_BadOptions = 103,
    kXMPErr_BadXML = 201,
    kXMPErr_BadRDF = 202,
    kXMPErr_BadXMP = 203,
    kXMPErr_TooLarge = 204,
};

class XMP_Error : public std::exception {
public:
    XMP_Error(int32_t id, std::string message) : id_(id), message_(std::move(message)) {}

    int32_t GetID() const { return id_; }
    const char* GetErrMsg() const { return message_.c_str(); }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    int32_t id_;
    std::string message_;
};
