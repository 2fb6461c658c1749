#include "game/shell/sequences/presentation_list.h"

#include <cctype>
#include <cstdlib>

#include "platform/utf8_bom.h"

namespace {

struct TokenReader {
    const char* at;
    const char* end;
    bool tooLong = false;
    // What the count's token holds after its number: read as the next token.
    std::string pending;

    bool Next(std::string* token)
    {
        if (!pending.empty()) {
            token->swap(pending);
            pending.clear();
            return true;
        }
        while (at < end && std::isspace((unsigned char)*at))
            at++;
        if (at >= end || *at == '\0')
            return false;
        const char* start = at;
        while (at < end && *at != '\0' && !std::isspace((unsigned char)*at))
            at++;
        if (at - start > PRESENTATION_TOKEN_MAX) {
            tooLong = true;
            return false;
        }
        token->assign(start, (size_t)(at - start));
        return true;
    }
};

bool Fail(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

bool IsSafeCompositionFolder(const std::string& folder)
{
    if (folder.empty())
        return true;
    if (folder[0] == '/' || folder[0] == '\\' || folder.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= folder.size()) {
        size_t stop = folder.find_first_of("/\\", start);
        if (stop == std::string::npos)
            stop = folder.size();
        if (folder.compare(start, stop - start, "..") == 0)
            return false;
        start = stop + 1;
    }
    return true;
}

bool ParsePresentationList(const char* text, size_t size, PresentationList* list, std::string* error)
{
    *list = PresentationList();
    TokenReader reader{ text + Utf8BomLength(text, size), text + size, false, std::string() };
    std::string token;
    if (!reader.Next(&token))
        return Fail(error, reader.tooLong ? "a name is longer than 511 characters" : "the file is empty");
    char* stop = nullptr;
    const long count = std::strtol(token.c_str(), &stop, 10);
    if (stop == token.c_str())
        return Fail(error, "the slide count \"" + token.substr(0, 40) + "\" is not a number");
    // The count is read as "%d" reads it: what follows its digits is the next token.
    reader.pending = stop;
    if (count < 0)
        return Fail(error, "the slide count " + std::to_string(count) + " is below 0");
    // Every slide holds a screen-sized picture from the start on: past the capacity the names are
    // read and passed over, so that a count in the millions cannot take all memory, and the
    // folder and pages after them are still read.
    for (long i = 0; i < count; i++) {
        if (!reader.Next(&token))
            return Fail(error, reader.tooLong ? "a name is longer than 511 characters"
                                              : "it names fewer slides than its count says");
        if (i < PRESENTATION_SLIDE_CAPACITY)
            list->slides.push_back(token);
    }
    if (!reader.Next(&list->compositionFolder))
        return Fail(error, reader.tooLong ? "a name is longer than 511 characters" : "the composition folder is missing");
    if (!IsSafeCompositionFolder(list->compositionFolder))
        return Fail(error, "the composition folder \"" + list->compositionFolder.substr(0, 80) +
            "\" is not a relative folder inside the game's");
    for (std::string& page : list->pages) {
        if (!reader.Next(&page))
            return Fail(error, reader.tooLong ? "a name is longer than 511 characters" : "a page name is missing");
    }
    if (count > PRESENTATION_SLIDE_CAPACITY && error)
        *error = std::to_string(count) + " slides named; the first " + std::to_string(PRESENTATION_SLIDE_CAPACITY) +
            " are shown";
    return true;
}
