// Per-batch callbacks that the object renderer runs, when installed on the render context,
// instead of binding a batch's effect textures itself.
#pragma once

#include <cstdint>

struct CRenderObject;

constexpr int RENDER_PASS_HOOK_ITEMS = 128;

typedef void (*RenderPassItemHook)(CRenderObject* object, int item, int texture);
typedef bool (*RenderPassFinalHook)(CRenderObject* object, int texture, int secondTexture, int level);

struct RenderPassHooks {
    int32_t reserved0;
    int32_t reserved1;
    RenderPassItemHook itemHook1;   // (object, item, texture)
    RenderPassItemHook itemHook2;   // (object, item, second texture)
    RenderPassItemHook itemHook3;   // (object, item, texture), after hook 2
    RenderPassItemHook itemHook4;   // (object, item, second texture), after hook 3
    RenderPassFinalHook finalHook;  // whether the batch is drawn
    int32_t items[RENDER_PASS_HOOK_ITEMS];
    int32_t itemCount;

    RenderPassHooks() { Reset(); }
    void SetItemHook1(RenderPassItemHook hook) { itemHook1 = hook; }
    void SetItemHook2(RenderPassItemHook hook) { itemHook2 = hook; }
    void SetItemHook3(RenderPassItemHook hook) { itemHook3 = hook; }
    void SetItemHook4(RenderPassItemHook hook) { itemHook4 = hook; }
    void SetFinalHook(RenderPassFinalHook hook) { finalHook = hook; }
    // Appends an item; items past the 128th are dropped.
    void AddItem(int value);
    void Reset();
    // Runs the item hooks for every item, then returns the final hook's answer (true without one).
    bool Run(CRenderObject* object, int texture, int secondTexture, int level);
};
