/*
 * Collects up to 128 item numbers and passes each one through up to four optional callbacks, after
 * which a final callback decides the result. Run leaves the list as it is, so the same items are
 * used again until Reset clears them together with the hooks.
 */
#include "renderer/render_pass_hooks.h"

void RenderPassHooks::AddItem(int value)
{
    if (itemCount >= 0 && itemCount < RENDER_PASS_HOOK_ITEMS) {
        items[itemCount++] = value;
    }
}

void RenderPassHooks::Reset()
{
    reserved0 = -1;
    reserved1 = -1;
    itemHook1 = itemHook2 = itemHook3 = itemHook4 = nullptr;
    finalHook = nullptr;
    for (int32_t& item : items) {
        item = 0;
    }
    itemCount = 0;
}

bool RenderPassHooks::Run(CRenderObject* object, int texture, int secondTexture, int level)
{
    const int count = itemCount < RENDER_PASS_HOOK_ITEMS ? itemCount : RENDER_PASS_HOOK_ITEMS;
    // All the hooks finish with one item before the next begins.
    for (int i = 0; i < count; ++i) {
        if (itemHook1 != nullptr) {
            itemHook1(object, items[i], texture);
        }
        if (itemHook2 != nullptr) {
            itemHook2(object, items[i], secondTexture);
        }
        if (itemHook3 != nullptr) {
            itemHook3(object, items[i], texture);
        }
        if (itemHook4 != nullptr) {
            itemHook4(object, items[i], secondTexture);
        }
    }
    return finalHook != nullptr ? finalHook(object, texture, secondTexture, level) : true;
}
