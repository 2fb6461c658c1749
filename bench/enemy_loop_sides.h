// The enemy frame of the behaviour-script benchmarks, shared by the program that measures it
// against Lua 5.4 and the one that measures it against LuaJIT's interpreter (the two Lua
// libraries export the same symbols, so each program links one). The including file includes
// its Lua headers first and defines PrepareLuaState(lua_State*).
//
// One frame of enemy behaviour (move, bounce off the field's edges, a fire timer and a native
// call) for 128 objects. Both sides start from the same state, with values exact in float and
// double, so the final states must agree exactly; the checksum is compared before timing.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "foundation/tools.h"
#include "scripts/definition_file.h"
#include "scripts/script_compiler.h"
#include "scripts/script_program.h"

void PrepareLuaState(lua_State* L);

namespace enemyloop {


constexpr int kObjects = 128;
constexpr float kDeltaT = 0.5f;

struct Enemy {
  float x, y, vx, vy, timer;
  int shots;
};

inline long g_Fired = 0;

inline Enemy StartState(int i) { return Enemy{(float)(i % 97), (float)((i * 37) % 89), (float)(i % 5 + 1), (float)(i % 3) - 1.5f, (float)(i % 7), 0}; }

// ---- ours ----

inline float g_ScriptDeltaT = kDeltaT;

inline int NativeFire(ScriptVariable* params) {
  g_Fired += (long)params[0].floatValue;
  return 1;
}

inline ScriptBinding g_Bindings[] = {
    {SCRIPT_BIND_FLOAT, "DELTA_T", nullptr, &g_ScriptDeltaT, nullptr, nullptr},
    {SCRIPT_BIND_END, nullptr, nullptr, nullptr, nullptr, nullptr},
    {SCRIPT_BIND_NATIVE, "int FIRE(float x)", nullptr, nullptr, NativeFire, nullptr},
    {SCRIPT_BIND_END, nullptr, nullptr, nullptr, nullptr, nullptr},
};
inline ScriptThisField g_ThisFields[] = {{2, "THIS.x"},  {2, "THIS.y"},     {2, "THIS.vx"}, {2, "THIS.vy"},
                                  {2, "THIS.timer"}, {1, "THIS.shots"}, {-1, nullptr}};

const char kScript[] =
    "{\n"
    "void LOOP()\n{\n"
    "THIS.x += THIS.vx * DELTA_T;\n"
    "THIS.y += THIS.vy * DELTA_T;\n"
    "if (THIS.x < 0) THIS.vx = -THIS.vx;\n"
    "if (THIS.x > 100) THIS.vx = -THIS.vx;\n"
    "if (THIS.y < 0) THIS.vy = -THIS.vy;\n"
    "if (THIS.y > 100) THIS.vy = -THIS.vy;\n"
    "THIS.timer -= DELTA_T;\n"
    "if (THIS.timer < 0)\n{\n"
    "THIS.timer += 3;\n"
    "THIS.shots += FIRE(THIS.x);\n"
    "}\n"
    "}\n"
    "}\n";

struct Ours {
  CScriptProgram program;
  Enemy enemies[kObjects];
  bool ok = false;

  Ours() {
    Tools stream;
    stream.OpenString(kScript);
    g_CurrentScriptProgram = &program;
    ok = ReadScriptBlock(&stream);
    g_CurrentScriptProgram = nullptr;
    stream.Close();
    ok = ok && program.Link(g_Bindings, g_ThisFields);
    for (int i = 0; i < kObjects; ++i) enemies[i] = StartState(i);
  }
  void Frame() {
    for (Enemy& e : enemies) program.entryLoop->ExecuteInt(&e, nullptr);
  }
  double Checksum() const {
    double sum = 0;
    for (const Enemy& e : enemies) sum += e.x + 3 * e.y + 7 * e.vx + 11 * e.vy + 13 * e.timer + 17 * e.shots;
    return sum;
  }
};

// ---- Lua ----

inline int LuaFire(lua_State* L) {
  g_Fired += (long)lua_tonumber(L, 1);
  lua_pushinteger(L, 1);
  return 1;
}

const char kLua[] =
    "function loop(o, dt)\n"
    "  o.x = o.x + o.vx * dt\n"
    "  o.y = o.y + o.vy * dt\n"
    "  if o.x < 0 then o.vx = -o.vx end\n"
    "  if o.x > 100 then o.vx = -o.vx end\n"
    "  if o.y < 0 then o.vy = -o.vy end\n"
    "  if o.y > 100 then o.vy = -o.vy end\n"
    "  o.timer = o.timer - dt\n"
    "  if o.timer < 0 then\n"
    "    o.timer = o.timer + 3\n"
    "    o.shots = o.shots + FIRE(o.x)\n"
    "  end\n"
    "end\n";

struct Lua {
  lua_State* L;
  int refs[kObjects];
  int loopRef;
  bool ok = false;

  Lua() {
    L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "FIRE", LuaFire);
    ok = luaL_dostring(L, kLua) == 0;
    lua_getglobal(L, "loop");
    loopRef = luaL_ref(L, LUA_REGISTRYINDEX);
    for (int i = 0; i < kObjects; ++i) {
      const Enemy e = StartState(i);
      lua_createtable(L, 0, 6);
      lua_pushnumber(L, e.x), lua_setfield(L, -2, "x");
      lua_pushnumber(L, e.y), lua_setfield(L, -2, "y");
      lua_pushnumber(L, e.vx), lua_setfield(L, -2, "vx");
      lua_pushnumber(L, e.vy), lua_setfield(L, -2, "vy");
      lua_pushnumber(L, e.timer), lua_setfield(L, -2, "timer");
      lua_pushinteger(L, 0), lua_setfield(L, -2, "shots");
      refs[i] = luaL_ref(L, LUA_REGISTRYINDEX);
    }
  }
  ~Lua() { lua_close(L); }
  // The variant in use may switch its engine here (LuaJIT: interpreter only).
  void Prepare() { PrepareLuaState(L); }
  void Frame() {
    for (int i = 0; i < kObjects; ++i) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, loopRef);
      lua_rawgeti(L, LUA_REGISTRYINDEX, refs[i]);
      lua_pushnumber(L, kDeltaT);
      lua_call(L, 2, 0);
    }
  }
  double Field(int i, const char* name) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, refs[i]);
    lua_getfield(L, -1, name);
    const double v = lua_tonumber(L, -1);
    lua_pop(L, 2);
    return v;
  }
  double Checksum() {
    double sum = 0;
    for (int i = 0; i < kObjects; ++i)
      sum += Field(i, "x") + 3 * Field(i, "y") + 7 * Field(i, "vx") + 11 * Field(i, "vy") + 13 * Field(i, "timer") +
             17 * Field(i, "shots");
    return sum;
  }
};

// Both sides run the same frames from the same start and must end in the same state.
inline bool SameWork(std::string* why) {
  Ours ours;
  Lua lua;
  lua.Prepare();
  if (!ours.ok || !lua.ok) {
    *why = "a side did not build";
    return false;
  }
  g_Fired = 0;
  for (int f = 0; f < 1000; ++f) ours.Frame();
  const long firedOurs = g_Fired;
  g_Fired = 0;
  for (int f = 0; f < 1000; ++f) lua.Frame();
  const long firedLua = g_Fired;
  const double a = ours.Checksum(), b = lua.Checksum();
  if (a != b || firedOurs != firedLua) {
    char text[160];
    snprintf(text, sizeof text, "checksums differ: ours %.3f (fired %ld), Lua %.3f (fired %ld)", a, firedOurs, b, firedLua);
    *why = text;
    return false;
  }
  return true;
}


inline void RunOurs(benchmark::State& state) {
  std::string why;
  if (!SameWork(&why)) return state.SkipWithError(why.c_str());
  Ours ours;
  for (auto _ : state) ours.Frame();
  state.counters["checksum"] = ours.Checksum();
  state.SetItemsProcessed(state.iterations() * kObjects);
}

inline void RunLua(benchmark::State& state) {
  std::string why;
  if (!SameWork(&why)) return state.SkipWithError(why.c_str());
  Lua lua;
  lua.Prepare();
  for (auto _ : state) lua.Frame();
  state.counters["checksum"] = lua.Checksum();
  state.SetItemsProcessed(state.iterations() * kObjects);
}

}  // namespace enemyloop
