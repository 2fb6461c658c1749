// The file that a fuzz target hands to a file loader: in the temporary folder, so that running a
// target leaves nothing in the working folder.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

inline std::string FuzzTempPath(const char* name)
{
    const char* dir = getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

// Writes the bytes to the file; false when it cannot be created.
inline bool WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    if (size > 0)
        fwrite(data, 1, size, file);
    fclose(file);
    return true;
}
