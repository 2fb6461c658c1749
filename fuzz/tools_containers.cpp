// Tools::FileOpen over any file (plain, "zzz" or "zzw"), then every reader over what it holds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "foundation/tools.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char path[64];
    // The process id keeps fuzzers running side by side from overwriting each other's file.
    snprintf(path, sizeof path, "/tmp/fuzz_tools_%d.txt", static_cast<int>(getpid()));
    FILE* f = fopen(path, "wb");
    if (!f) return 0;
    fwrite(data, 1, size, f);
    fclose(f);

    Tools t;
    if (t.FileOpen(path)) {
        char line[256], word[64];
        int steps = 0;
        // RestorePosition can move the reader back again and again, so the end may never come; the
        // step cap ends the loop.
        while (!t.IsAtEnd() && steps++ < 100000) {
            // The loop condition has already raised steps, so the first pass sees 1 and reads a
            // word.
            switch (steps % 3) {
                case 0: t.ReadLine(line, sizeof line); break;
                case 1: t.ReadWord(word); break;
                default: free(t.ReadQuotedString()); break;
            }
            if (steps % 7 == 0) t.SavePosition();
            if (steps % 11 == 0) t.RestorePosition();
        }
        t.Close();
    }
    remove(path);
    return 0;
}
