// Writes a picture of every screen and stage kind of the game as a player sees it, played by the
// real shell on the generated data set, and one contact sheet of them all: OUTPUT_DIR/<name>.png
// with what the tour knew of it in <name>.txt, the frames drawn again for the checks in
// references/<name>.<what>.png, and missed.txt naming every step the game did not take.
// Usage: ruvex_screens DATA_DIR OUTPUT_DIR [WIDTH HEIGHT]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "contact_sheet.h"
#include "foundation/png_writer.h"
#include "screen_tour.h"

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5) {
        fprintf(stderr, "usage: ruvex_screens DATA_DIR OUTPUT_DIR [WIDTH HEIGHT]\n");
        return 2;
    }
    const std::string data = std::filesystem::absolute(argv[1]).string();
    const std::string output = std::filesystem::absolute(argv[2]).string();
    const int width = argc == 5 ? atoi(argv[3]) : 1280;
    const int height = argc == 5 ? atoi(argv[4]) : 1024;
    if (width < 320 || height < 240 || width > 4096 || height > 4096) {
        fprintf(stderr, "ruvex_screens: a screen of %d x %d is not drawn\n", width, height);
        return 2;
    }
    // The pictures and facts of an earlier tour go; nothing else in the folder is touched.
    std::error_code error;
    std::filesystem::create_directories(output + "/references", error);
    for (const std::string& folder : { output, output + "/references" }) {
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".png" || extension == ".txt"))
                std::filesystem::remove(entry.path(), error);
        }
    }
    ContactSheet sheet;
    std::vector<std::string> missed;
    // Each picture's line says how long the tour took to reach it.
    auto last = std::chrono::steady_clock::now();
    const bool started = RunScreenTour(
        data.c_str(), width, height,
        [&](const TourShot& shot) {
            SavePngRgb((output + "/" + shot.name + ".png").c_str(), &shot.picture);
            std::ofstream facts(output + "/" + shot.name + ".txt");
            for (const std::string& fact : shot.facts)
                facts << fact << "\n";
            for (const auto& reference : shot.references)
                SavePngRgb((output + "/references/" + shot.name + "." + reference.first + ".png").c_str(),
                    &reference.second);
            sheet.Add(shot.picture, shot.title);
            const auto now = std::chrono::steady_clock::now();
            printf("%s/%s.png (%.1f s)\n", output.c_str(), shot.name.c_str(),
                std::chrono::duration<double>(now - last).count());
            fflush(stdout);
            last = now;
        },
        &missed);
    if (!started)
        return 1;
    std::ofstream missedFile(output + "/missed.txt");
    for (const std::string& step : missed)
        missedFile << step << "\n";
    sheet.Save((output + "/contact_sheet.png").c_str(), (data + "/gfx/fontes/fonte.png").c_str());
    printf("%s/contact_sheet.png\n", output.c_str());
    return 0;
}
