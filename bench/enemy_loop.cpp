// Our behaviour scripts against the same enemy frame in Lua 5.4.
#include <lua.hpp>

#include "bench/enemy_loop_sides.h"

void PrepareLuaState(lua_State*) {}

namespace {

void BM_EnemyLoop_Ours(benchmark::State& state) { enemyloop::RunOurs(state); }
BENCHMARK(BM_EnemyLoop_Ours);

void BM_EnemyLoop_Lua(benchmark::State& state) { enemyloop::RunLua(state); }
BENCHMARK(BM_EnemyLoop_Lua);

}  // namespace

BENCHMARK_MAIN();
