// Every writer beneath the game says a failed save in the one line every save gives,
// "<file>: not saved: <reason>", whichever step failed, and leaves the file as it was. This
// program is the lowest that links all of them: the models, the sphere trees and the images.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "foundation/image.h"
#include "foundation/jpeg2000.h"
#include "foundation/png_writer.h"
#include "foundation/tga.h"
#include "mesh/object3d.h"
#include "model_fixtures.h"
#include "models/model3d.h"
#include "models/simple_mesh.h"
#include "solid/sphere_tree.h"
#include "tests/common/file_size_limit.h"

namespace {

struct Writer {
    const char* name;
    std::function<bool(const char*)> save; // true when it says it saved (false when it says nothing back)
};

// A model of one object, so that every export has bytes to write.
bool WithOneObject(const std::function<int(CModel3D&)>& write)
{
    CModel3D model;
    CModelObject* object = model.objects.Append(1);
    object->name = strdup("o");
    const int result = write(model);
    model.Free();
    return result == 0;
}

const std::vector<Writer>& Writers()
{
    static uint8_t pixels[4 * 4] = {};
    static const Image image = { pixels, 2, 2, 1, 0 };
    static const std::vector<Writer> writers = {
        { "sphere tree", [](const char* path) { return CSphereTree().Save(path) == 1; } },
        { "model",
            [](const char* path) {
                CModel3D model;
                const int saved = model.Save(path);
                model.Free();
                return saved == 1;
            } },
        { "3ds export", [](const char* path) { return WithOneObject([&](CModel3D& m) { return m.Export3ds(path); }); } },
        { "ascii export",
            [](const char* path) { return WithOneObject([&](CModel3D& m) { return m.ExportAscii(path); }); } },
        { "x export", [](const char* path) { return WithOneObject([&](CModel3D& m) { return m.ExportX(path); }); } },
        { "simple mesh", [](const char* path) { return SaveSimpleMesh(CObject3D(), path) == 0; } },
        { "tga",
            [](const char* path) {
                SaveTgaFile(path, &image);
                return false;
            } },
        { "png",
            [](const char* path) {
                SavePngFile(path, &image, 0);
                return false;
            } },
        { "jpeg 2000", [](const char* path) { return SaveJ2kFile(&image, path, 100) == 0; } },
    };
    return writers;
}

// The names in folder that end in ".tmp".
int TemporariesIn(const std::string& folder)
{
    int count = 0;
    DIR* dir = opendir(folder.c_str());
    while (const dirent* entry = dir ? readdir(dir) : nullptr) {
        const std::string name = entry->d_name;
        count += name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
    }
    if (dir)
        closedir(dir);
    return count;
}

void WriteOld(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fputs("old", file);
    fclose(file);
}

} // namespace

TEST(FailedSaves, EveryWriterSaysTheFileAndWhy)
{
    ASSERT_EQ(mkdir("failing", 0755), 0);
    for (const Writer& writer : Writers()) {
        const std::string n = std::to_string(&writer - Writers().data());
        // At the begin: a file made read-only is refused whoever runs the test, a missing folder
        // fails the temporary's creation. At the commit: a folder in the file's place fails the
        // rename.
        const std::string readOnly = "failing/kept" + n, missing = "failing/no_such_folder/file" + n,
                          folder = "failing/folder" + n;
        WriteOld(readOnly);
        ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        const std::pair<std::string, std::string> cases[] = {
            { readOnly, "it is read-only" },
            { missing, strerror(ENOENT) },
            { folder, strerror(EISDIR) },
        };
        for (const auto& c : cases) {
            testing::internal::CaptureStderr();
            EXPECT_FALSE(writer.save(c.first.c_str())) << writer.name << ": " << c.first;
            EXPECT_EQ(testing::internal::GetCapturedStderr(), c.first + ": not saved: " + c.second + "\n")
                << writer.name;
        }
        EXPECT_EQ(ReadText(readOnly), "old") << writer.name;
    }
    EXPECT_EQ(TemporariesIn("failing"), 0);
}

TEST(FailedSaves, AWriteThatFailsAtTheCommitIsSaid)
{
    ASSERT_EQ(mkdir("full", 0755), 0);
    for (const Writer& writer : Writers()) {
        const std::string path = "full/kept" + std::to_string(&writer - Writers().data());
        WriteOld(path);
        // Every writer's file is longer than one byte, and small enough for the stream's buffer:
        // the temporary is made, and the bytes fail when the commit flushes them.
        const ChildSave child = RunWithFileSizeLimit([&] { return writer.save(path.c_str()); }, 1);
        EXPECT_TRUE(child.exited) << writer.name << ": " << child.err;
        EXPECT_FALSE(child.saysSaved) << writer.name;
        EXPECT_EQ(child.err, path + ": not saved: " + strerror(EFBIG) + "\n") << writer.name;
        EXPECT_EQ(ReadText(path), "old") << writer.name;
    }
    EXPECT_EQ(TemporariesIn("full"), 0);
}
