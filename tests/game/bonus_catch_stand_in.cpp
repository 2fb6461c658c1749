// Until the game has its bonus module, a caught capsule's effect is this stand-in that does
// nothing, so the capsule tests link; once the module exists its own definition is used.
#if !__has_include("game/bonuses.h")
void ApplyBonusOrMalus(int, int) {}
#endif
