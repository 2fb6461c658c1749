// Presentation pictures: the start-up slides, the page the main menu opens, the closing page at
// exit, and a slideshow state whose list nothing fills. All are full-screen slides; the pages
// are compositions that wait for a click or Enter.
#pragma once

#include "game/shell/sequences/presentation_list.h"
#include "screens2d/slide_screen.h"

constexpr int PRESENTATION_PAGE_COUNT = 3;
constexpr int SLIDESHOW_CAPACITY = 16;

extern SlideScreen g_StartupSlides[PRESENTATION_SLIDE_CAPACITY];
extern int g_StartupSlideCount;
// Pages 1 (never shown), 2 (the menu's page) and 3 (the closing page).
extern SlideScreen g_PresentationPages[PRESENTATION_PAGE_COUNT];
// 0 when the list could not be read: the page screens then return at once.
extern int g_PresentationPagesLoaded;
extern SlideScreen g_SlideshowSlides[SLIDESHOW_CAPACITY];
extern int g_SlideshowCount;
extern int g_SlideshowCurrent;

// Reads data/scripts/presentation.txt; false, with one stderr line, when it is missing or damaged.
bool ReadPresentationList(PresentationList* list);
// Reads the list, builds every slide and page and sets the composition canvas. A missing or
// damaged list gives one stderr line, no slides and no pages.
void LoadPresentationList();
// After a change of screen size: the pages built again at the new size.
void ReloadPresentationPages();
// The start-up slides in turn, each until it ends; Escape or a closed window stops them. Every
// slide is then released.
void RunStartupSlides();
// One frame of the menu's page; 1 when it ended (the state is then the main menu again).
int PresentationPageScreen();
// One frame of the current slideshow slide; an empty list returns to the main menu.
void PresentationSlideshowScreen();
// The closing page in a loop of its own until the player ends it with a click or Enter, or the
// window is gone (closed now or before: then it is not shown). A quit of F12 taken here is
// dropped. The pages are released afterwards.
void ShowClosingPage();
