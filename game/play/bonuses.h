// What a caught capsule does: bonuses 0..17 and maluses 1..13, and the row the brick malus fills.
#pragma once

constexpr int BONUS_FAMILY = 1;
constexpr int MALUS_FAMILY = 2;

// Plays the capsule's sound and applies its effect; any other family or an unknown number does
// nothing.
void ApplyBonusOrMalus(int kind, int family);
// The row just below the lowest brick in the left half of the grid (rows 1..119 are searched);
// 0 when there is none.
int FindLowestBrickRow();
