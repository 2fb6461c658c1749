// The game's tests share one device (OpenGameDevice): every texture slot a test fills, through
// a fixture, a loader or by hand, is free again when the test ends, even when it stopped at a
// failed assertion. Slots a loader leaves filled by design (a level's unload keeps a few) do not
// reach the next test.
#include <gtest/gtest.h>

#include <vector>

#include "renderer/render_context.h"
#include "renderer/texture_manager.h"

namespace {

struct TextureSlotsPerTest : testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override
    {
        filled.assign(TEXTURE_SLOT_COUNT, false);
        for (int slot = 0; slot < TEXTURE_SLOT_COUNT; ++slot) filled[slot] = g_RenderContext.IsTextureValid(slot);
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        for (int slot = 0; slot < TEXTURE_SLOT_COUNT; ++slot) {
            if (!filled[slot] && g_RenderContext.IsTextureValid(slot)) g_RenderContext.FreeTexture(slot);
        }
    }

    std::vector<bool> filled;
};

const bool g_TextureSlotsListed =
    (testing::UnitTest::GetInstance()->listeners().Append(new TextureSlotsPerTest), true);

} // namespace
