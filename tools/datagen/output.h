// Where the generator puts its files: every file goes first into a staging folder; only when the
// whole run succeeded are the files moved into the data folder, each by one rename, so a reader
// sees every file whole, and a failed run leaves the last good data in place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/image.h"

// A fault in a committed source file (or in the generator's own tables): which file, which line.
struct SourceError {
    std::string file;
    int line;
    int column;  // 0 when the fault is the line's
    std::string message;
};
[[noreturn]] void FailSource(const std::string& file, int line, const std::string& message);

class DataOutput {
public:
    DataOutput(std::string sourceRoot, std::string stagingRoot);
    const std::string& SourceRoot() const { return sourceRoot_; }
    // Full staging path of a data file (lower-case relative name, '/' separated); makes its folder.
    std::string Stage(const std::string& name);
    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes);
    void WriteText(const std::string& name, const std::string& text);
    void WritePng(const std::string& name, const Image& image);
    void WriteJp2(const std::string& name, const Image& image, int ratePercent);
    // Reads a committed source file whole; a missing one is a source error.
    std::string ReadSource(const std::string& name) const;
    const std::vector<std::string>& Names() const { return names_; }

private:
    std::string sourceRoot_;
    std::string stagingRoot_;
    std::vector<std::string> names_;
};

// Moves every staged file into the data folder (one rename each, in the order they were made) and
// removes the staging folder.
bool CommitStagedFiles(const std::string& stagingRoot, const std::string& dataRoot,
                       const std::vector<std::string>& names);
