#pragma once

// Glyph outlines of a system font flattened to polylines, for the triangulation tests and the
// triangulation benchmark. Coordinates are in ems (font units / units per em) in the plane
// z = 0; contours keep the font's turning (outlines clockwise with y up, holes the other way).

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdio>
#include <vector>

struct GlyphOutline {
    int glyphIndex;
    std::vector<std::vector<double>> contours; // x0, y0, x1, y1, ...
};

static constexpr const char* GLYPH_FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Appends the curve points after p0 (p0 itself is not written) up to and including p2.
inline void FlattenConic(std::vector<double>& out, double x0, double y0, double cx, double cy, double x2, double y2,
                         int steps)
{
    for (int i = 1; i <= steps; ++i) {
        const double t = (double)i / steps;
        const double u = 1.0 - t;
        out.push_back(u * u * x0 + 2 * u * t * cx + t * t * x2);
        out.push_back(u * u * y0 + 2 * u * t * cy + t * t * y2);
    }
}

inline void FlattenCubic(std::vector<double>& out, double x0, double y0, double c1x, double c1y, double c2x,
                         double c2y, double x3, double y3, int steps)
{
    for (int i = 1; i <= steps; ++i) {
        const double t = (double)i / steps;
        const double u = 1.0 - t;
        out.push_back(u * u * u * x0 + 3 * u * u * t * c1x + 3 * u * t * t * c2x + t * t * t * x3);
        out.push_back(u * u * u * y0 + 3 * u * u * t * c1y + 3 * u * t * t * c2y + t * t * t * y3);
    }
}

// One contour of an FT_Outline as a closed polyline (the first point is not repeated).
inline std::vector<double> FlattenContour(const FT_Outline& o, int first, int last, double scale, int steps)
{
    struct Point {
        double x, y;
        int tag;
    };
    // The points from an on-curve one (or from the implied midpoint of two conic controls).
    std::vector<Point> pts;
    int start = -1;
    for (int i = first; i <= last; ++i)
        if (FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_ON) {
            start = i;
            break;
        }
    if (start < 0) {
        pts.push_back(Point{(o.points[first].x + o.points[last].x) * scale / 2,
                            (o.points[first].y + o.points[last].y) * scale / 2, FT_CURVE_TAG_ON});
        start = first;
    }
    const int n = last - first + 1;
    for (int k = 0; k < n; ++k) {
        const int i = first + (start - first + k) % n;
        pts.push_back(Point{o.points[i].x * scale, o.points[i].y * scale, FT_CURVE_TAG(o.tags[i])});
    }
    const int m = (int)pts.size();
    auto at = [&](int i) { return i >= m ? pts[0] : pts[i]; };

    std::vector<double> out{pts[0].x, pts[0].y};
    Point cur = pts[0];
    int i = 1;
    while (i <= m) {
        const Point p = at(i);
        if (i == m || p.tag == FT_CURVE_TAG_ON) {
            out.push_back(p.x);
            out.push_back(p.y);
            cur = p;
            ++i;
        } else if (p.tag == FT_CURVE_TAG_CONIC) {
            const Point next = at(i + 1);
            const bool twoControls = i + 1 < m && next.tag == FT_CURVE_TAG_CONIC;
            const Point end = twoControls ? Point{(p.x + next.x) / 2, (p.y + next.y) / 2, FT_CURVE_TAG_ON} : next;
            FlattenConic(out, cur.x, cur.y, p.x, p.y, end.x, end.y, steps);
            cur = end;
            i += twoControls ? 1 : 2;
        } else {
            const Point c2 = at(i + 1);
            const Point end = at(i + 2);
            FlattenCubic(out, cur.x, cur.y, p.x, p.y, c2.x, c2.y, end.x, end.y, steps);
            cur = end;
            i += 3;
        }
    }
    // The walk ends back on the start point: drop the repeat.
    out.resize(out.size() - 2);
    return out;
}

// Every glyph of the font that has an outline with at least one contour.
inline std::vector<GlyphOutline> LoadGlyphOutlines(const char* path, int steps, int maxGlyphs = 1 << 30)
{
    std::vector<GlyphOutline> glyphs;
    FT_Library library;
    if (FT_Init_FreeType(&library)) return glyphs;
    FT_Face face;
    if (FT_New_Face(library, path, 0, &face)) {
        std::fprintf(stderr, "cannot open font %s\n", path);
        FT_Done_FreeType(library);
        return glyphs;
    }
    const double scale = 1.0 / face->units_per_EM;
    for (int g = 0; g < face->num_glyphs && (int)glyphs.size() < maxGlyphs; ++g) {
        if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING)) continue;
        if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) continue;
        const FT_Outline& o = face->glyph->outline;
        if (o.n_contours <= 0) continue;
        GlyphOutline glyph;
        glyph.glyphIndex = g;
        int first = 0;
        for (int c = 0; c < o.n_contours; ++c) {
            const int last = o.contours[c];
            glyph.contours.push_back(FlattenContour(o, first, last, scale, steps));
            first = last + 1;
        }
        glyphs.push_back(std::move(glyph));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return glyphs;
}
