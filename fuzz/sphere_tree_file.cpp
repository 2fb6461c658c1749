// BALLSv1 sphere-tree reader over arbitrary file contents.
#include "fuzz_temp_file.h"
#include "solid/sphere_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_Path = FuzzTempPath("ruvex_fuzz_sphere_tree.balls");
    if (!WriteFuzzFile(s_Path, data, size))
        return 0;
    CSphereTree tree;
    if (tree.Load(1.5f, s_Path.c_str()) != 1)
        return 0;
    // Walk every child link so that an index outside the array shows up.
    volatile float sum = tree.value;
    for (int i = 0; i < tree.count; i++)
        for (int k = 0; k < 3; k++)
            if (tree.nodes[i].child[k] >= 0)
                sum = sum + tree.nodes[tree.nodes[i].child[k]].radius;
    // A loaded tree of unmerged leaves can be built on.
    if (tree.count > 0 && tree.count < 64)
        tree.BuildLevel(0, 1);
    return 0;
}
