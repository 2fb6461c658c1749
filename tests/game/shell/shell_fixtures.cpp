#include "shell_fixtures.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

void WriteTextFile(const std::string& path, const std::string& text)
{
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

std::string ReadTextFile(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return "<missing>";
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    fclose(file);
    return text;
}

std::string MenuTextFile(const std::string& prefix, int count)
{
    std::string text;
    for (int i = 0; i < count; i++)
        text += i == 58 ? "\"Player\"\n" : "\"" + prefix + " " + std::to_string(i) + "\"\n";
    return text + "\"END\"\n";
}

void EnterNewFolder(const std::string& name)
{
    mkdir(name.c_str(), 0755);
    ASSERT_EQ(chdir(name.c_str()), 0);
}
