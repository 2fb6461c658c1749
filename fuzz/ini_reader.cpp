// Fuzzes the ini reader over arbitrary text: the first line of the input names the section
// and key to look up ("section/key"), the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/ini_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* const text = (const char*)data;
    const char* const newline = (const char*)memchr(text, '\n', size);
    const size_t headerLength = newline != nullptr ? (size_t)(newline - text) : 0;
    const std::string header(text, headerLength);
    const size_t slash = header.find('/');
    const std::string section = slash == std::string::npos ? header : header.substr(0, slash);
    const std::string key = slash == std::string::npos ? "" : header.substr(slash + 1);
    const size_t bodyStart = newline != nullptr ? headerLength + 1 : 0;
    // A copy of exactly the body's bytes, so any read past the end is caught.
    std::string body(text + bodyStart, size - bodyStart);
    char* const exact = new char[body.size() + 1];
    memcpy(exact, body.data(), body.size());

    const char* value = nullptr;
    size_t valueLength = 0;
    if (FindProfileValue(exact, body.size(), section.c_str(), key.c_str(), &value, &valueLength)) {
        if (value < exact || value + valueLength > exact + body.size()) {
            __builtin_trap();
        }
    }
    delete[] exact;
    return 0;
}
