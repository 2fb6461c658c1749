/*
 * Writes facts as single lines of text and reads them back into the lists of TourFacts. The three
 * writers and Read share one field order, so a change to a format string needs the same change in
 * the parser. Free text stands last on its line, which lets it hold spaces.
 */
#include "tour_facts.h"

#include <cstdio>
#include <sstream>

std::string TextFact(const TourText& t)
{
    char head[256];
    snprintf(head, sizeof head, "text %s %d %.3f %.3f %.3f %.3f %.1f %.1f %.1f %.1f \"", t.set.c_str(), t.font, t.alpha,
        t.r, t.g, t.b, t.x, t.y, t.width, t.height);
    return head + t.text + "\"";
}

std::string BoxFact(const TourBox& box)
{
    char line[512];
    // The space before the name is written only with a name, so a nameless box ends at its last
    // number.
    snprintf(line, sizeof line, "box %s %.1f %.1f %.1f %.1f%s%s", box.kind.c_str(), box.x0, box.y0, box.x1, box.y1,
        box.name.empty() ? "" : " ", box.name.c_str());
    return line;
}

std::string PointFact(const std::string& name, float x, float y)
{
    char line[256];
    snprintf(line, sizeof line, "point %s %.1f %.1f", name.c_str(), x, y);
    return line;
}

// Appends to what the lists already hold and stops at the first bad line, keeping the facts read
// before it.
bool TourFacts::Read(const std::vector<std::string>& lines, std::string* error)
{
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        bool ok = true;
        if (kind == "text") {
            TourText t;
            in >> t.set >> t.font >> t.alpha >> t.r >> t.g >> t.b >> t.x >> t.y >> t.width >> t.height;
            // The first and the last quote bound the text, so quotes inside it need no escaping.
            // An empty text passes, as its two quotes stand side by side, while a lone quote fails
            // because both searches find the same one.
            const size_t open = line.find('"'), close = line.rfind('"');
            ok = !in.fail() && open != std::string::npos && close > open;
            if (ok) {
                t.text = line.substr(open + 1, close - open - 1);
                texts.push_back(t);
            }
        } else if (kind == "box") {
            TourBox b;
            in >> b.kind >> b.x0 >> b.y0 >> b.x1 >> b.y1;
            ok = !in.fail();
            if (ok) {
                // Takes the rest of the line, spaces included. The check was made before this, so
                // a box without a name still counts as read.
                std::getline(in >> std::ws, b.name);
                boxes.push_back(b);
            }
        } else if (kind == "point") {
            std::string name;
            float x = 0, y = 0;
            in >> name >> x >> y;
            ok = !in.fail();
            if (ok)
                points.push_back({ name, { x, y } });
        } else {
            // An empty line is skipped; an unknown kind, or a line of blanks only, is an error.
            ok = line.empty();
        }
        if (!ok) {
            *error = line;
            return false;
        }
    }
    return true;
}

std::vector<TourBox> TourFacts::BoxesOf(const std::string& kind) const
{
    std::vector<TourBox> found;
    for (const TourBox& box : boxes) {
        if (box.kind == kind)
            found.push_back(box);
    }
    return found;
}

