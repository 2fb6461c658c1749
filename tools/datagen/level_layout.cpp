/*
 * Turns a text picture of a level into a level record, and a record back into text rows. Parsing
 * checks everything that needs only the text, and building then checks the bricks against the
 * loaded brick types, so those must be loaded before BuildLevelFromLayout runs. The picture is
 * stored by row, while the record's cells are stored by column, at index c * GRID_ROWS + r. The
 * first fault ends the work and is returned with its line and column.
 */
#include "tools/datagen/level_layout.h"

#include <cstring>
#include <sstream>

#include "game/level/brick_grid.h"
#include "game/level/brick_size.h"
#include "game/level/brick_types.h"

namespace {

constexpr char EMPTY = '.';
constexpr char COVERED = '+';

bool Fail(LayoutError* error, int line, int column, const std::string& reason)
{
    *error = {line, column, reason};
    return false;
}

// The type sits in bits 24 to 29, above the brick's id: 0x05000012 is type 5.
int CellTypeOf(uint32_t idAndType)
{
    return (int)((idAndType >> 24) & 63);
}

}  // namespace

bool ParseLevelLayout(const std::string& text, LevelLayout* layout, LayoutError* error)
{
    *layout = LevelLayout();
    layout->rows.assign(GRID_ROWS, std::string(GRID_COLUMNS, EMPTY));
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    bool inGrid = false;
    int row = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank lines and '#' comments are skipped only in the header. Below "grid" each line must
        // be a row jump or a full row, so an empty line there is a fault.
        if (!inGrid) {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream words(line);
            std::string key;
            words >> key;
            if (key == "grid") {
                inGrid = true;
            } else if (key == "boss") {
                if (!(words >> layout->bossNumber) || layout->bossNumber < 0)
                    return Fail(error, lineNumber, 0, "boss needs a number of 0 or more");
            } else if (key == "generator") {
                EnemyGenerator g{};
                // Words after the fifth value are not read, which lets a header line end in a
                // note.
                if (!(words >> g.x >> g.y >> g.dirX >> g.dirY >> g.enemyType))
                    return Fail(error, lineNumber, 0, "generator needs x y dirX dirY enemyType");
                if (g.x < 0 || g.x > 1 || g.y < 0 || g.y > 4 || (g.dirX == 0 && g.dirY == 0) || g.enemyType < 0)
                    return Fail(error, lineNumber, 0, "generator out of range");
                if ((int)layout->generators.size() == LEVEL_GENERATORS)
                    return Fail(error, lineNumber, 0, "more than 32 generators");
                layout->generators.push_back(g);
            } else if (key == "legend") {
                // Read as a string rather than a char, so that a symbol of two characters is
                // refused instead of being split.
                std::string symbol;
                LevelLayout::Legend l{};
                if (!(words >> symbol >> l.type >> l.value) || symbol.size() != 1)
                    return Fail(error, lineNumber, 0, "legend needs a character, a type and a value");
                l.symbol = symbol[0];
                // '@' is reserved because a grid row starting with it would be taken for a row
                // jump.
                if (l.symbol == EMPTY || l.symbol == COVERED || l.symbol == '@')
                    return Fail(error, lineNumber, 0, "legend character is reserved");
                // The type later indexes g_BrickSprites, so its range must be settled here.
                if (l.type < 0 || l.type >= BRICK_TYPE_COUNT || l.value < 1 || l.value > 65535)
                    return Fail(error, lineNumber, 0, "legend type or value out of range");
                for (const auto& other : layout->legend)
                    if (other.symbol == l.symbol)
                        return Fail(error, lineNumber, 0, "legend character defined twice");
                layout->legend.push_back(l);
            } else {
                return Fail(error, lineNumber, 0, "unknown header word \"" + key + "\"");
            }
            continue;
        }
        if (!line.empty() && line[0] == '@') {
            char* end = nullptr;
            const long to = strtol(line.c_str() + 1, &end, 10);
            // A jump may not go back over rows already written. After three rows, row is 3: "@3"
            // changes nothing, "@2" is a fault, and so is "@120", one past the last row.
            if (end == line.c_str() + 1 || *end != 0 || to < row || to >= GRID_ROWS)
                return Fail(error, lineNumber, 1, "row jump must name a later row below 120");
            row = (int)to;
            continue;
        }
        if (row >= GRID_ROWS)
            return Fail(error, lineNumber, 1, "more than 120 rows");
        if ((int)line.size() != GRID_COLUMNS)
            return Fail(error, lineNumber, (int)line.size() + 1, "a grid row holds exactly 40 characters");
        for (int c = 0; c < GRID_COLUMNS; c++) {
            const char ch = line[c];
            bool known = ch == EMPTY || ch == COVERED;
            for (const auto& l : layout->legend)
                known = known || l.symbol == ch;
            if (!known)
                return Fail(error, lineNumber, c + 1, std::string("character '") + ch + "' not in the legend");
        }
        layout->rows[row++] = line;
    }
    if (!inGrid)
        return Fail(error, lineNumber, 0, "no grid section");
    return true;
}

bool BuildLevelFromLayout(const std::string& text, LevelData* level, LayoutError* error)
{
    LevelLayout layout;
    if (!ParseLevelLayout(text, &layout, error))
        return false;
    // The grid line of each row, for fault positions.
    std::vector<int> rowLine(GRID_ROWS, 0);
    {
        std::istringstream in(text);
        std::string line;
        int lineNumber = 0, row = 0;
        bool inGrid = false;
        while (std::getline(in, line)) {
            // The text has already passed the parser, so this walk checks nothing and only repeats
            // its row counting: a jump sets the row, a grid line takes the next one.
            ++lineNumber;
            if (!inGrid) {
                inGrid = line.rfind("grid", 0) == 0;
                continue;
            }
            if (!line.empty() && line[0] == '@') {
                row = atoi(line.c_str() + 1);
                continue;
            }
            if (row < GRID_ROWS)
                rowLine[row++] = lineNumber;
        }
    }
    memset(level, 0, sizeof *level);
    // An empty cell is marked by all bits set, not by zero, so clearing the record is not enough.
    for (BrickCell& cell : level->cells)
        cell.idAndType = 0xFFFFFFFFu;
    // The counter is global and would otherwise carry on from the level built before.
    g_NextBrickId = 1;
    std::vector<uint8_t> owned(GRID_CELLS, 0);  // 1 on a brick's top-left cell, 2 on its others
    for (int r = 0; r < GRID_ROWS; r++) {
        for (int c = 0; c < GRID_COLUMNS; c++) {
            const char ch = layout.rows[r][c];
            if (ch == EMPTY || ch == COVERED)
                continue;
            // This is never null after the loop, since the parser refused characters that the
            // legend lacks.
            const LevelLayout::Legend* l = nullptr;
            for (const auto& entry : layout.legend)
                if (entry.symbol == ch)
                    l = &entry;
            if (g_BrickSprites[l->type].slot != BRICK_TYPE_DEFINED_SLOT)
                return Fail(error, rowLine[r], c + 1, "brick type " + std::to_string(l->type) + " is not defined");
            const BrickSize size = BrickTypeSize(l->type, BRICK_SIZE_PLACE);
            if (size.widthCells < 1 || size.heightCells < 1)
                return Fail(error, rowLine[r], c + 1, "brick type " + std::to_string(l->type) + " has no size");
            if (c + size.widthCells > GRID_COLUMNS || r + size.heightCells > GRID_ROWS)
                return Fail(error, rowLine[r], c + 1, "brick runs past the grid");
            // The whole footprint is tested before the brick is placed. With a type b two cells
            // wide and one high, "b+" marks the cells 1 and 2, while in "bb" the second b lands on
            // a cell marked 2 and is reported as an overlap.
            for (int dc = 0; dc < size.widthCells; dc++)
                for (int dr = 0; dr < size.heightCells; dr++)
                    if (owned[(c + dc) * GRID_ROWS + r + dr] != 0)
                        return Fail(error, rowLine[r], c + 1, "brick overlaps another");
            PlaceBrick(level->cells, c, r, l->type, l->value);
            for (int dc = 0; dc < size.widthCells; dc++)
                for (int dr = 0; dr < size.heightCells; dr++)
                    owned[(c + dc) * GRID_ROWS + r + dr] = (dc == 0 && dr == 0) ? 1 : 2;
        }
    }
    // This needs a pass of its own after the placing, because a brick also covers cells in rows
    // below its top-left one. It checks both ways: '+' must stand on a cell marked 2, and a cell
    // marked 2 must be written '+'.
    for (int r = 0; r < GRID_ROWS; r++) {
        for (int c = 0; c < GRID_COLUMNS; c++) {
            const bool covered = layout.rows[r][c] == COVERED;
            if (covered != (owned[c * GRID_ROWS + r] == 2))
                return Fail(error, rowLine[r], c + 1,
                            covered ? "'+' cell not covered by a brick" : "cell covered by a brick must be '+'");
        }
    }
    // The parser's cap of LEVEL_GENERATORS bounds this index; the entries left over stay zero from
    // the clearing.
    for (size_t i = 0; i < layout.generators.size(); i++)
        level->generators[i] = layout.generators[i];
    level->generatorCount = (int32_t)layout.generators.size();
    level->bossNumber = layout.bossNumber;
    return true;
}

std::vector<std::string> LevelToRows(const LevelData& level, const LevelLayout& layout)
{
    std::vector<std::string> rows(GRID_ROWS, std::string(GRID_COLUMNS, EMPTY));
    std::vector<uint32_t> seen;
    for (int r = 0; r < GRID_ROWS; r++) {
        for (int c = 0; c < GRID_COLUMNS; c++) {
            const BrickCell& cell = level.cells[c * GRID_ROWS + r];
            if (cell.idAndType == 0xFFFFFFFFu)
                continue;
            // The top-left cell is met first in this row-then-column walk.
            const bool first = (r == 0 || level.cells[c * GRID_ROWS + r - 1].idAndType != cell.idAndType) &&
                               (c == 0 || level.cells[(c - 1) * GRID_ROWS + r].idAndType != cell.idAndType);
            if (!first) {
                rows[r][c] = COVERED;
                continue;
            }
            // The legend refuses a repeated symbol but not a repeated type and value. If two
            // symbols share both, the last one wins here, so the rows can differ from the layout
            // as written.
            char ch = '?';
            for (const auto& l : layout.legend)
                if (l.type == CellTypeOf(cell.idAndType) && l.value == cell.value)
                    ch = l.symbol;
            rows[r][c] = ch;
        }
    }
    return rows;
}
