// The level editor's boxes over the screen: the open box, the save box and the prompt before a
// save over an existing file.
#pragma once

void EditorOpenBox();
void EditorSaveBox();
void EditorOverwritePrompt();
