/*
 * Renders one page of the presentation list for its layout alone, then turns the rectangles of its
 * text elements into boxes that checks can hold against a picture.
 */
#include "page_layout.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/shell/sequences/presentation_pages.h"
#include "screens2d/ui_composition.h"

std::vector<TourBox> PresentationPageTexts(int width, int height, int pageIndex)
{
    // The index counts from 0, so the header's default of 1 takes the second entry.
    PresentationList list;
    if (!ReadPresentationList(&list) || pageIndex < 0 || pageIndex >= (int)(sizeof list.pages / sizeof list.pages[0]))
        return {};
    snprintf(g_CompositionFolder, sizeof g_CompositionFolder, "%s", list.compositionFolder.c_str());
    ResetCompositionCanvas();
    SetCompositionOutputSize(width, height);
    CUiComposition* page = CUiComposition::Load(list.pages[pageIndex].c_str());
    if (page == nullptr)
        return {};
    // The rendered result is freed at once: only the elements' rectangles, read below once
    // rendering is done, are wanted.
    free(CUiComposition::Render(page));
    std::vector<TourBox> boxes;
    for (int i = 0; i < page->elementCount && i < COMPOSITION_TABLE_SIZE; i++) {
        const CompositionElement& e = page->elements[i];
        if (e.kind != COMPOSITION_TEXTE && e.kind != COMPOSITION_CTEXTE)
            continue;
        std::string words;
        // Each UTF-16 unit past ASCII gives one '?', so a surrogate pair gives two; a null text
        // leaves the name empty.
        for (const char16_t* c = e.text; c != nullptr && *c != 0; c++)
            words += *c < 128 ? (char)*c : '?';
        boxes.push_back(TourBox { "layout_text", (float)e.left, (float)e.top, (float)e.right, (float)e.bottom, words });
    }
    CUiComposition::Free(page);
    return boxes;
}
