/*
 * Turns the files of one moment back into memory: a PNG becomes packed RGB, a text file becomes
 * lines, and ReadShot joins both into a Shot. An empty picture is the one sign of failure a caller
 * has to test. The Shot keeps its folder so that Reference can load the hidden-part frames later,
 * on demand.
 */
#include "shot_files.h"

#include <cstdlib>
#include <fstream>

#include "foundation/image.h"
#include "foundation/png_reader.h"

Picture ReadPicture(const std::string& path)
{
    // Zeroed first, because the null test on pixels below is the only check made on the load.
    Image image = {};
    LoadPngFile(path.c_str(), &image, 0);
    Picture picture;
    if (image.pixels == nullptr || image.singleChannel)
        return picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgb.resize((size_t)image.width * image.height * 3);
    // Drops the fourth byte of each pixel: the green of pixel 2 moves from byte 9 to byte 7.
    for (size_t i = 0; i < (size_t)image.width * image.height; i++) {
        for (int c = 0; c < 3; c++)
            picture.rgb[i * 3 + c] = image.pixels[i * 4 + c];
    }
    free(image.pixels);
    return picture;
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

Picture Shot::Reference(const std::string& what) const
{
    return ReadPicture(folder + "/references/" + name + "." + what + ".png");
}

Shot ReadShot(const std::string& folder, const std::string& name, std::string* problem)
{
    Shot shot;
    shot.name = name;
    shot.folder = folder;
    shot.picture = ReadPicture(folder + "/" + name + ".png");
    std::string line;
    if (shot.picture.Empty()) {
        *problem = "no picture " + folder + "/" + name + ".png (make screens writes it)";
    } else if (!shot.facts.Read(ReadLines(folder + "/" + name + ".txt"), &line)) {
        *problem = name + ".txt: a line that does not read: " + line;
        // Facts that do not parse empty the picture too, so one Empty() test covers both failures.
        shot.picture = Picture();
    }
    return shot;
}
