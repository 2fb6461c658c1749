#include "page_layout.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/shell/presentation_list.h"
#include "platform/file_paths.h"
#include "screens2d/ui_composition.h"

std::vector<TourBox> PresentationPageTexts(int width, int height)
{
    std::string text;
    if (FILE* file = OpenDataFile(PRESENTATION_LIST_PATH, "rb")) {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, got);
        fclose(file);
    }
    PresentationList list;
    std::string error;
    if (!ParsePresentationList(text.data(), text.size(), &list, &error))
        return {};
    snprintf(g_CompositionFolder, sizeof g_CompositionFolder, "%s", list.compositionFolder.c_str());
    ResetCompositionCanvas();
    SetCompositionOutputSize(width, height);
    CUiComposition* page = CUiComposition::Load(list.pages[1].c_str());
    if (page == nullptr)
        return {};
    free(CUiComposition::Render(page));
    std::vector<TourBox> boxes;
    for (int i = 0; i < page->elementCount && i < COMPOSITION_TABLE_SIZE; i++) {
        const CompositionElement& e = page->elements[i];
        if (e.kind != COMPOSITION_TEXTE && e.kind != COMPOSITION_CTEXTE)
            continue;
        std::string words;
        for (const char16_t* c = e.text; c != nullptr && *c != 0; c++)
            words += *c < 128 ? (char)*c : '?';
        boxes.push_back(TourBox { "layout_text", (float)e.left, (float)e.top, (float)e.right, (float)e.bottom, words });
    }
    CUiComposition::Free(page);
    return boxes;
}
