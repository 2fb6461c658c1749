// A composition page using every element kind, with its font and bitmaps made in the working
// folder: the golden-picture test and the rendering benchmark draw it.
#pragma once

#include <string>

#include "tests/screens2d/composition_fixture.h"

constexpr const char* COMPOSITION_PAGE_PATH = "pres/page.txt";

// Writes pres/page.txt, the face and two bitmaps; the caller sets the canvas afterwards.
inline void WriteCompositionPage()
{
    CopyDejaVuSans("pres", "zov.ttf");
    // A checker with a soft alpha edge, and a colour ramp.
    WritePng("pres/damier.png", 100, 60, [](int x, int y) {
        const uint32_t alpha = x < 10 ? (uint32_t)(x * 25) : 255;
        return alpha << 24 | (((x / 10 + y / 10) % 2) ? 0xE0C040u : 0x3050A0u);
    });
    WritePng("pres/rampe.png", 120, 90, [](int x, int y) {
        return 0xFF000000u | (uint32_t)(x * 2) << 16 | (uint32_t)(y * 2) << 8 | 0x40u;
    });
    const std::string page = "FONTES\n{\n"
                             "\ttitre\n\t{\n\t\tFICHIER=\"zov.ttf\"\n\t\tSIZE=72\n\t\tOMBRAGE=(3,3)\n"
                             "\t\tDEGRADE=(255,220,40)/(200,40,0)\n\t\tOUTLINE=2\n\t}\n"
                             "\tcorps\n\t{\n\t\tFICHIER=\"zov.ttf\"\n\t\tSIZE=40\n"
                             "\t\tDEGRADE=(250,250,250)/(120,200,255)\n\t\tSINUS\n\t\tGRAS\n\t}\n"
                             "\tnoir\n\t{\n\t\tFICHIER=\"zov.ttf\"\n\t\tSIZE=40\n\t}\n"
                             "}\n"
                             "BITMAPS\n{\n"
                             "\tciel\n\t{\n\t\tCLOUDS=(90,140,255,64,64)\n\t}\n"
                             "\trampe\n\t{\n\t\tFICHIER=\"rampe.png\"\n\t}\n"
                             "\tdamier\n\t{\n\t\tFICHIER=\"damier.png\"\n\t\tOMBRAGE=(4,4)\n\t\tOUTLINE=1\n\t}\n"
                             "\tphoto\n\t{\n\t\tFICHIER=\"rampe.jpg\"\n\t}\n"
                             "}\n"
                             "COMPOSITION page\n{\n"
                             "\tETIRER=rampe (0,0)\n"
                             "\tMOSAIC=ciel (10,0)\n"
                             "\tCARREDEGRADE=COULEUR(30,90,40) (700,120) (460,300)\n"
                             "\tBITMAP=damier (120,520)\n"
                             "\tFBITMAP=photo (860,560)\n"
                             "\tONDE=(6,12)\n"
                             "\tTEXTE=titre (80,80) \"Bonjour le monde\"\n"
                             "\tCTEXTE=corps (640,400) \"Niveau $x$ 2\"\n"
                             "\tTEXTE=noir (760,200) \"lT\"\n"
                             "\tTEXTE=noir (760,260) \"\"\n"
                             "\tONDEOMBREE=(4,20) (300,200)\n"
                             "\tEMBOSS=(640,512,1100) (1,0,0)\n"
                             "}\n";
    WriteUtf16File(COMPOSITION_PAGE_PATH, U16(page));
}
