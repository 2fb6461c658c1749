// Every writer beneath the game says a failed save in the one line every save gives,
// "<file>: not saved: <reason>", and leaves the file as it was. This program is the lowest that
// links all of them: the models, the sphere trees and the images.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "foundation/image.h"
#include "foundation/png_writer.h"
#include "foundation/tga.h"
#include "mesh/object3d.h"
#include "model_fixtures.h"
#include "models/model3d.h"
#include "models/simple_mesh.h"
#include "solid/sphere_tree.h"

TEST(FailedSaves, EveryWriterSaysTheFileAndWhy)
{
    static uint8_t pixels[4 * 4] = {};
    static const Image image = { pixels, 2, 2, 1, 0 };
    const std::function<void(const char*)> writers[] = {
        [](const char* path) {
            CSphereTree tree;
            EXPECT_EQ(tree.Save(path), 0) << path;
        },
        [](const char* path) {
            CModel3D model;
            EXPECT_EQ(model.Save(path), 0) << path;
            model.Free();
        },
        [](const char* path) {
            CObject3D mesh;
            EXPECT_EQ(SaveSimpleMesh(mesh, path), -1) << path;
        },
        [](const char* path) { SaveTgaFile(path, &image); },
        [](const char* path) { SavePngFile(path, &image, 0); },
    };
    ASSERT_EQ(mkdir("failing", 0755), 0);
    for (const auto& write : writers) {
        const int n = (int)(&write - writers);
        // A file made read-only is refused whoever runs the test; a missing folder fails at the
        // temporary's creation.
        const std::string readOnly = "failing/kept" + std::to_string(n);
        FILE* file = fopen(readOnly.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fputs("old", file);
        fclose(file);
        ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
        const std::string missing = "failing/no_such_folder/file" + std::to_string(n);
        const std::pair<std::string, std::string> cases[] = {
            { readOnly, "it is read-only" },
            { missing, strerror(ENOENT) },
        };
        for (const auto& c : cases) {
            testing::internal::CaptureStderr();
            write(c.first.c_str());
            EXPECT_EQ(testing::internal::GetCapturedStderr(), c.first + ": not saved: " + c.second + "\n")
                << "writer " << n;
        }
        EXPECT_EQ(ReadText(readOnly), "old") << "writer " << n;
    }
}
