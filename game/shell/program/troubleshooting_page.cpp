// The page written when no graphics device can be created.
#include <cstdio>
#include <cstring>
#include <string>

#include "game/shell/program/game_main.h"
#include "platform/display_devices.h"
#include "platform/saved_file.h"

const char* GetDisplayAdapterName()
{
    static char name[128];
    memset(name, 0, sizeof name);
    DISPLAY_DEVICEA device;
    memset(&device, 0, sizeof device);
    device.cb = sizeof device;
    // The description fills its 128 bytes without an end when it is that long: the last byte of
    // the name stays 0 so the page never reads past it.
    if (EnumDisplayDevicesA(nullptr, 0, &device, 0))
        memcpy(name, device.DeviceString, sizeof name - 1);
    return name;
}

// The adapter name comes from the system: it goes into the page as text, never as markup.
static std::string EscapeHtml(const char* text)
{
    std::string out;
    for (const char* c = text; *c; c++) {
        switch (*c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += *c;
        }
    }
    return out;
}

// Saved as every file of the program is (a device, FIFO or link to a file that may not be
// replaced stays as it is); a failed save is said in one line.
void WriteTroubleshootingPage()
{
    const std::string adapter = EscapeHtml(GetDisplayAdapterName());
    const std::string page =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
        "<HTML><HEAD><TITLE>TroubleShooting</TITLE></HEAD><BODY>\n"
        "<H1>Trouble Shooting /  R&eacute;solution des probl&egrave;mes</H1>\n"
        "<P>The program met a problem while initialising the graphics card. The latest graphics driver or "
        "DirectX may be missing. Please update the driver of your graphics card and DirectX, and read the "
        "documentation of the game.</P>\n"
        "<P>Le programme a rencontr&eacute; un probl&egrave;me lors de l'initialisation de la carte graphique. "
        "Le dernier pilote graphique ou DirectX est peut-&ecirc;tre absent. Mettez &agrave; jour le pilote "
        "de votre carte graphique et DirectX, et consultez la documentation du jeu.</P>\n"
        "Your Computer Graphic Card : <I>" + adapter + "</I><BR>\n"
        "Votre Carte Graphique pr&eacute;sente sur votre ordinateur: <I>" + adapter + "</I><BR>\n"
        "<P><A HREF=\"https://www.nvidia.com/Download/index.aspx\">nVidia</A><BR>\n"
        "<A HREF=\"https://www.amd.com/en/support\">AMD</A><BR>\n"
        "<A HREF=\"https://www.intel.com/content/www/us/en/download-center/home.html\">Intel</A><BR>\n"
        "<A HREF=\"https://www.microsoft.com/en-us/download/details.aspx?id=8109\">DirectX End-User Runtimes "
        "(June 2010)</A><BR>\n"
        "(D3DX9_43.LIB or D3DCompiler_43.LIB missing)</P>\n"
        "</BODY></HTML>\n";
    SaveWholeFile("troubleshooting.html", page.data(), page.size());
}
