/*
 * Hands out fixed-size text entries from one heap block, with a flag for each entry; PoolFreeAll
 * clears only the flags, and the block stays until PoolFree.
 */
#include <cstdlib>
#include <cstring>

#include "scripts/script_codegen.h"

static char* s_Pool = nullptr;
static bool s_InUse[SCRIPT_POOL_COUNT];

void PoolInit() {
  if (!s_Pool) s_Pool = (char*)calloc(SCRIPT_POOL_COUNT, SCRIPT_POOL_ENTRY);
  PoolFreeAll();
}

void PoolFreeAll() { memset(s_InUse, 0, sizeof s_InUse); }

char* PoolTake() {
  if (!s_Pool) PoolInit();
  for (int i = 0; i < SCRIPT_POOL_COUNT; ++i)
    if (!s_InUse[i]) {
      s_InUse[i] = true;
      s_Pool[i * SCRIPT_POOL_ENTRY] = 0;
      return s_Pool + i * SCRIPT_POOL_ENTRY;
    }
  return nullptr;
}

// With all entries taken, it releases all of them at once, so pointers handed out earlier then
// share their entries with new text.
char* PoolTakeWrapping() {
  char* const p = PoolTake();
  if (p) return p;
  PoolFreeAll();
  return PoolTake();
}

void PoolFree() {
  free(s_Pool);
  s_Pool = nullptr;
}
