// The presentation list: any bytes give a list within its limits or a one-line reason.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/shell/sequences/presentation_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PresentationList list;
    std::string error;
    if (ParsePresentationList(reinterpret_cast<const char*>(data), size, &list, &error)) {
        if (list.slides.size() > (size_t)PRESENTATION_SLIDE_CAPACITY || !IsSafeCompositionFolder(list.compositionFolder))
            abort();
        for (const std::string& page : list.pages) {
            if (page.empty() || page.size() > (size_t)PRESENTATION_TOKEN_MAX)
                abort();
        }
    } else if (error.empty() || error.find('\n') != std::string::npos) {
        abort();
    }
    return 0;
}
