#include <cstdlib>
#include <cstring>
#include "foundation/jpeg2000.h"

AllocationTracker g_CodecAllocations = {nullptr, nullptr, 0, 0};

static constexpr int32_t CODEC_TRACKER_START = 16384;

void CodecAllocInit()
{
    CodecFreeAll();
    g_CodecAllocations.pointers = static_cast<void**>(malloc(CODEC_TRACKER_START * sizeof(void*)));
    g_CodecAllocations.sizes = static_cast<size_t*>(malloc(CODEC_TRACKER_START * sizeof(size_t)));
    g_CodecAllocations.capacity = g_CodecAllocations.pointers && g_CodecAllocations.sizes ? CODEC_TRACKER_START : 0;
    g_CodecAllocations.count = 0;
}

// Makes room for one more entry; false when the tables cannot grow. A decode of a large picture
// makes more than 16,384 allocations: a table of fixed size would be written past its end.
static bool TrackerReserve()
{
    AllocationTracker& t = g_CodecAllocations;
    if (t.count < t.capacity)
        return true;
    if (t.capacity == 0 || t.capacity > INT32_MAX / 2)
        return false;
    const size_t capacity = size_t(t.capacity) * 2;
    void** pointers = static_cast<void**>(realloc(t.pointers, capacity * sizeof(void*)));
    if (!pointers)
        return false;
    t.pointers = pointers;
    size_t* sizes = static_cast<size_t*>(realloc(t.sizes, capacity * sizeof(size_t)));
    if (!sizes)
        return false;
    t.sizes = sizes;
    t.capacity = int32_t(capacity);
    return true;
}

void* CodecMalloc(size_t size)
{
    if (!TrackerReserve())
        return nullptr;
    void* block = malloc(size ? size : 1);
    if (!block)
        return nullptr;
    AllocationTracker& t = g_CodecAllocations;
    t.pointers[t.count] = block;
    t.sizes[t.count] = size;
    t.count++;
    return block;
}

void* CodecCalloc(size_t count, size_t size)
{
    // A product past the address space would wrap to a small block that the caller overruns.
    if (size && count > SIZE_MAX / size)
        return nullptr;
    void* block = CodecMalloc(count * size);
    if (block)
        memset(block, 0, count * size);
    return block;
}

// A recorded block moves to a new one of the new size (the last record of the pointer wins);
// an unknown pointer gets a fresh block and is left alone.
void* CodecRealloc(void* pointer, size_t size)
{
    AllocationTracker& t = g_CodecAllocations;
    for (int32_t i = t.count - 1; i >= 0; i--) {
        if (t.pointers[i] != pointer)
            continue;
        void* block = malloc(size ? size : 1);
        if (!block)
            return nullptr;
        memcpy(block, pointer, t.sizes[i] < size ? t.sizes[i] : size);
        free(pointer);
        t.pointers[i] = block;
        t.sizes[i] = size;
        return block;
    }
    return CodecMalloc(size);
}

void CodecFreeAll()
{
    AllocationTracker& t = g_CodecAllocations;
    for (int32_t i = 0; i < t.count; i++)
        free(t.pointers[i]);
    free(t.pointers);
    free(t.sizes);
    t.pointers = nullptr;
    t.sizes = nullptr;
    t.count = 0;
    t.capacity = 0;
}
