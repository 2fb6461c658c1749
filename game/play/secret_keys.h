// The hidden stage-jump key sequence (three letters, then three digits) and the debug switches
// it unlocks (F1 frame rate, F2 bricks, F3 backdrop tiles).
#pragma once

// Reads the typed key; true when a stage number was completed (g_JumpStage holds it).
bool ReadSecretKeys();
// Toggles a debug switch for each held F1..F3 once the sequence has been typed.
void ReadDebugKeys();
