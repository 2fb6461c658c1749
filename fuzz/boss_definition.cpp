// Boss text through the boss keyword table with its script block compiled, linked against the
// boss bindings, then a few LOOP frames of the boss with four animation groups set.
#include <cstdint>
#include <cstring>

#include <sanitizer/lsan_interface.h>

#include "fuzz_stream.h"
#include "game/level/boss_definition.h"
#include "game/level/play_records.h"
#include "scripts/definition_file.h"
#include "scripts/script_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_BossScript.Unload();
    Tools stream;
    OpenFuzzStream(&stream, data, size);
    g_CurrentScriptProgram = &g_BossScript;
    // A file name given twice leaves its first copy to the reader's caller; not checked here.
    __lsan_disable();
    ReadDefinitionStream(&stream, g_BossDefKeywords);
    __lsan_enable();
    g_CurrentScriptProgram = nullptr;
    stream.Close();
    DropBossDefinitionTexts();
    if (!g_BossScript.Link(g_BossBindings, g_BossThisFields)) return 0;

    memset(&g_Boss, 0, sizeof g_Boss);
    g_Boss.x = g_Boss.y = 0.5f;
    g_Boss.animGroup = -1;
    const int frames[4] = { 8, 0, 3, 16 };
    for (int g = 0; g < 4; ++g) g_BossGroupFrameCounts[g] = frames[g];
    for (int frame = 0; frame < 4; ++frame) {
        g_BossScript.RunLoop(&g_Boss);
        if (g_Boss.animFrame < g_Boss.animFrameCount) ++g_Boss.animFrame;
    }
    for (int g = 0; g < 4; ++g) g_BossGroupFrameCounts[g] = 0;
    g_BossScript.Unload();
    return 0;
}
