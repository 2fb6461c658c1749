// Our behaviour scripts against the same enemy frame in LuaJIT with its compiler switched off
// (the interpreter alone). Our side runs here too, so the ratio reads off one program.
#include <lua.hpp>
#include <luajit.h>

#include "bench/enemy_loop_sides.h"

void PrepareLuaState(lua_State* L) { luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF); }

namespace {

void BM_EnemyLoop_Ours(benchmark::State& state) { enemyloop::RunOurs(state); }
BENCHMARK(BM_EnemyLoop_Ours);

void BM_EnemyLoop_LuajitInterpreter(benchmark::State& state) { enemyloop::RunLua(state); }
BENCHMARK(BM_EnemyLoop_LuajitInterpreter);

}  // namespace

BENCHMARK_MAIN();
