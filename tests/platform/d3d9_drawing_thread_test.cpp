// Frames drawn by the tests are rasterised on the drawing thread: the software renderer's own
// rasteriser threads free a frame's fence while the last of them may still be unlocking it (see
// tests/common/test_environment.cpp), and a test program must never hand a fence between threads.
#include "d3d9_test_device.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The names of the process's threads whose name starts with `prefix`.
std::vector<std::string> ThreadsNamed(const std::string& prefix)
{
    std::vector<std::string> found;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name.compare(0, prefix.size(), prefix) == 0)
            found.push_back(name);
    }
    return found;
}

} // namespace

// The hand-over where the fence was freed under a rasteriser: a frame presented, and the next one
// started with a clear, many times over.
TEST_F(DeviceTest, FramesAreRasterisedOnTheDrawingThreadAlone)
{
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    for (int frame = 0; frame < 100; frame++) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        DrawRect(0, 0, SIZE, (float)(frame % SIZE + 1), 0xFF00FF00);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
    EXPECT_COLOUR(Pixel(0, 0), 0xFF00FF00u);
    const std::vector<std::string> rasterisers = ThreadsNamed("llvmpipe");
    EXPECT_TRUE(rasterisers.empty()) << rasterisers.size() << " rasteriser threads, the first " << rasterisers[0];
}
