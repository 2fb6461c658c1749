/*
 * Collects the generated files in a staging folder and then moves them into the data folder. The
 * write methods get their path from Stage, which checks and records the name; that list later
 * drives CommitStagedFiles, both for the moves and for deciding which old files to delete.
 * Failures while generating are thrown as SourceError, while the commit reports its own through
 * its return value.
 */
#include "tools/datagen/output.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/jpeg2000.h"
#include "foundation/png_writer.h"

namespace fs = std::filesystem;

// Column 0 means no column is known, and main then leaves it out of the message.
void FailSource(const std::string& file, int line, const std::string& message)
{
    throw SourceError{file, line, 0, message};
}

DataOutput::DataOutput(std::string sourceRoot, std::string stagingRoot)
    : sourceRoot_(std::move(sourceRoot)), stagingRoot_(std::move(stagingRoot))
{
}

// Call it once per file, before writing: a second call with the same name throws. Names are
// relative and use '/', the form in which CommitStagedFiles compares them.
std::string DataOutput::Stage(const std::string& name)
{
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                        c == '.' || c == '/';
        if (!ok)
            FailSource(__FILE__, __LINE__, "data file name not lower-case ASCII: " + name);
    }
    for (const std::string& n : names_)
        if (n == name)
            FailSource(__FILE__, __LINE__, "data file made twice: " + name);
    names_.push_back(name);
    const fs::path path = fs::path(stagingRoot_) / name;
    fs::create_directories(path.parent_path());
    return path.string();
}

void DataOutput::WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = Stage(name);
    FILE* f = fopen(path.c_str(), "wb");
    // Buffered bytes may reach the disk only in fclose, so its result counts as part of the write.
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0)
        FailSource(__FILE__, __LINE__, "cannot write " + path);
}

void DataOutput::WriteText(const std::string& name, const std::string& text)
{
    WriteBytes(name, std::vector<uint8_t>(text.begin(), text.end()));
}

void DataOutput::WritePng(const std::string& name, const Image& image)
{
    const std::string path = Stage(name);
    SavePngFile(path.c_str(), &image, image.hasAlpha ? 0 : 1);
    // The test for success is that the file is there.
    if (!fs::exists(path))
        FailSource(__FILE__, __LINE__, "cannot write " + path);
}

void DataOutput::WriteJp2(const std::string& name, const Image& image, int ratePercent)
{
    const std::string path = Stage(name);
    if (SaveJ2kFile(&image, path.c_str(), ratePercent) != 0)
        FailSource(__FILE__, __LINE__, "cannot write " + path);
}

// Binary mode hands over the bytes unchanged, line ends included.
std::string DataOutput::ReadSource(const std::string& name) const
{
    std::ifstream in(fs::path(sourceRoot_) / name, std::ios::binary);
    if (!in)
        FailSource(sourceRoot_ + "/" + name, 0, "missing source file");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Moves the files in the order of names, so the mark that main writes last also arrives last. The
// first failed move ends it with false. Regular files in dataRoot that are not in names get
// deleted, so the folder must hold nothing else worth keeping.
bool CommitStagedFiles(const std::string& stagingRoot, const std::string& dataRoot,
                       const std::vector<std::string>& names)
{
    std::error_code error;
    for (const std::string& name : names) {
        const fs::path to = fs::path(dataRoot) / name;
        fs::create_directories(to.parent_path(), error);
        // Replaces a file of the same name, and also reports a target folder that could not be
        // created.
        fs::rename(fs::path(stagingRoot) / name, to, error);
        if (error) {
            fprintf(stderr, "datagen: cannot move %s into %s: %s\n", name.c_str(), dataRoot.c_str(),
                    error.message().c_str());
            return false;
        }
    }
    fs::remove_all(stagingRoot, error);
    // Files an earlier version of the generator made and this one no longer does are removed, so
    // the folder holds exactly this run's data.
    std::vector<fs::path> stale;
    for (auto it = fs::recursive_directory_iterator(dataRoot, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (!it->is_regular_file())
            continue;
        // Forward slashes on every platform, to match the staged names.
        const std::string name = fs::relative(it->path(), dataRoot).generic_string();
        if (std::find(names.begin(), names.end(), name) == names.end())
            stale.push_back(it->path());
    }
    // Deleted only after the walk, so the iterator does not run over a changing folder. A file
    // that cannot be removed does not fail the commit.
    for (const fs::path& path : stale)
        fs::remove(path, error);
    return true;
}
