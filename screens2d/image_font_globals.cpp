// The game's six image fonts and where each one's strip, characters and pages come from. No
// string names the space: it advances by the font's space width and is never drawn.
#include "screens2d/image_font.h"

CImageFont g_FontMain;
CImageFont g_FontFile;
CImageFont g_FontGame;
CImageFont g_FontBig;
CImageFont g_FontMenu0;
CImageFont g_FontMenu1;

// The printable ASCII characters without the backquote, then degree, copyright, the two
// guillemets, the inverted question mark and the lower-case accented letters.
static const char MAIN_CHARACTERS[] =
    "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_abcdefghijklmnopqrstuvwxyz{|}~"
    "\260\251\253\273\277\340\341\342\343\344\345\346\347\350\351\352\353\354\355\356\357\360\361\362"
    "\363\364\365\366\371\372\373\374";
static const char FILE_CHARACTERS[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789,.:/*-+()=&'\351\350\340\371<>!?_"
    "\364";
static const char GAME_CHARACTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ:0123456789";
static const char BIG_CHARACTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!?:.'()/*-+,<>";
// Letters, digits, 30 signs, then the Latin-1 signs and accented capitals and small letters.
static const char MENU_CHARACTERS[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789~`!@#$%^&*()-_=+[{]};:'\",<.>/?"
    "\241\242\243\245\247\251\256\277\300\301\302\303\304\305\306\307\310\311\312\313\314\315\316\317"
    "\320\321\322\323\324\325\326\330\331\332\333\334\335\337\340\341\342\343\344\345\346\347\350\351"
    "\352\353\354\355\356\357\360\361\362\363\364\365\366\371\372\373\374";

const ImageFontSource g_ImageFontSources[6] = {
    { &g_FontMain, "data/gfx/fontes/fonte.png", MAIN_CHARACTERS, 500 },
    { &g_FontFile, "data/gfx/fontes/fonte_fichier.png", FILE_CHARACTERS, 1 },
    { &g_FontGame, "data/gfx/fontes/fonte_jeu.png", GAME_CHARACTERS, 218 },
    { &g_FontBig, "data/gfx/fontes/bigfonte.png", BIG_CHARACTERS, 155 },
    { &g_FontMenu0, "data/gfx/fontes/fontemenu0.png", MENU_CHARACTERS, 210 },
    { &g_FontMenu1, "data/gfx/fontes/fontemenu1.png", MENU_CHARACTERS, 214 },
};
