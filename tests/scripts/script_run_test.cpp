/*
 * Builds small scripts from source text, runs their LOOP against a Host record and checks what
 * they leave in globals, host fields and native functions. A script passes through CompileScript,
 * then Link with the binding and field tables below, and then RunLoop; RunProgram wraps these
 * steps for the table-driven tests, while others call single stages, or the coding and evaluating
 * functions, directly. The bound variables, the native call records and the runtime's fault count
 * outlive a program, so tests reset them or compare differences.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "script_test_util.h"
#include "scripts/code_text_utilities.h"
#include "scripts/script_codegen.h"
#include "scripts/script_runtime.h"
#include "scripts/script_tree.h"
#include "platform/gcc_false_positives.h"

namespace {

// The host record a script sees as THIS.
struct Host {
  // The fields stand in the order of g_ThisFields, with kind 2 beside each float and 1 beside the
  // int. That table carries no offsets, so a field added, moved or retyped here needs the same
  // change there.
  float x;
  float y;
  int life;
  float speed;
};

float g_DeltaT = 1.0f;
// A script's write to FLAG goes to this variable and outlasts its program. RunProgram does not
// reset it, so a case that reads FLAG must set it first or run before the cases that write it.
int g_Flag = 0;
// -1 stands for "not called"; the scripts here pass 3, 4 or 7, so a real call is told apart.
int g_HitArgument = -1;
std::string g_SeenText;
// The fraction .9 shows how a conversion to int works: cutting gives 2, rounding would give 3.
float g_FloatNativeResult = 2.9f;

// Leaves two traces, the recorded argument and a doubled result, so HIT(4) proves both the passing
// of the argument and the return value 8.
int NativeHit(ScriptVariable* params) {
  g_HitArgument = params[0].intValue;
  return params[0].intValue * 2;
}
float NativeHalf(ScriptVariable* params) { return params[0].floatValue / 2; }
float NativeFloat(ScriptVariable*) { return g_FloatNativeResult; }
int g_Ticks = 0;
// Counts before returning, so the first call after a reset to 0 yields 1 and the value tells how
// often a script has called it.
int NativeTick(ScriptVariable*) { return ++g_Ticks; }
int NativeName(ScriptVariable* params) {
  // The text is copied because the parameter's pointer is cleared once the call ends. The null
  // check is needed, as a std::string must not be built from a null pointer.
  g_SeenText = params[0].stringValue ? params[0].stringValue : "(null)";
  return 1;
}

// Holds two lists in one array, first variables and then native functions, each closed by its own
// SCRIPT_BIND_END. Int natives fill the fifth slot and float natives the sixth. The order of the
// natives matters: LinkAddsNativesAfterScriptFunctionsOnce looks them up by position.
ScriptBinding g_Bindings[] = {
    {SCRIPT_BIND_FLOAT, "DELTA_T", nullptr, &g_DeltaT, nullptr, nullptr},
    {SCRIPT_BIND_INT, "FLAG", &g_Flag, nullptr, nullptr, nullptr},
    {SCRIPT_BIND_END, nullptr, nullptr, nullptr, nullptr, nullptr},
    {SCRIPT_BIND_NATIVE, "int HIT(int n)", nullptr, nullptr, NativeHit, nullptr},
    {SCRIPT_BIND_NATIVE, "float HALF(float v)", nullptr, nullptr, nullptr, NativeHalf},
    {SCRIPT_BIND_NATIVE, "float FLOATY()", nullptr, nullptr, nullptr, NativeFloat},
    {SCRIPT_BIND_NATIVE, "int NAME(char* s)", nullptr, nullptr, NativeName, nullptr},
    {SCRIPT_BIND_NATIVE, "int TICK()", nullptr, nullptr, NativeTick, nullptr},
    {SCRIPT_BIND_END, nullptr, nullptr, nullptr, nullptr, nullptr},
};
ScriptThisField g_ThisFields[] = {{2, "THIS.x"}, {2, "THIS.y"}, {1, "THIS.life"}, {2, "THIS.speed"}, {-1, nullptr}};

// Link is reached only if compiling succeeded, and false does not tell which of the two failed.
bool Build(CScriptProgram& program, const std::string& source) {
  return CompileScript(program, source) && program.Link(g_Bindings, g_ThisFields);
}

// Returns a pointer into the program's own array, so it must not be used after the program is
// gone. An undeclared name gives nullptr; callers that dereference the result at once ask for
// names their source declares.
const ScriptVariable* Global(const CScriptProgram& p, const char* name) {
  for (int i = 0; i < p.globalCount; ++i)
    if (strcmp(p.globals[i].name, name) == 0) return &p.globals[i];
  return nullptr;
}

// Runs LOOP `runs` times and reads global g (as int and float) and the host.
struct Outcome {
  int g;
  float gf;
  Host host;
};

// Each call builds a fresh program, while its runs share it, so globals carry over from one run to
// the next. The names g, gf, i, j and k are already declared for the body; extra globals, structs
// and functions go in front of LOOP.
Outcome RunProgram(const std::string& globals, const std::string& body, int runs = 1) {
  CScriptProgram program;
  // Cases rely on these host values: THIS.life + 5 is 15 because life starts at 10, and THIS.x *
  // 10 + DELTA_T is 11 because x and DELTA_T are 1.
  Outcome out{0, 0, {1.0f, 2.0f, 10, 0.5f}};
  // EXPECT_TRUE rather than ASSERT_TRUE, which returns without a value and so cannot stand in a
  // function that returns an Outcome.
  EXPECT_TRUE(Build(program, "int g;\nfloat gf;\nint i;\nint j;\nint k;\n" + globals + "void LOOP()\n{\n" + body + "\n}\n"))
      << g_ScriptErrorLog;
  for (int r = 0; r < runs; ++r) program.RunLoop(&out.host);
  if (const ScriptVariable* v = Global(program, "g")) out.g = v->intValue;
  if (const ScriptVariable* v = Global(program, "gf")) out.gf = v->floatValue;
  return out;
}

// Only g is compared, so cases about floats, vectors or host fields first bring their result into
// g. Vector cases often weight the members: b - a - a is (2, 1, 0) and gives 2*100 + 1*10 + 0 =
// 210, which also proves that subtraction runs from left to right.
TEST(ScriptRun, ProgramsAgainstAHostRecordAndNatives) {
  // Traces of less obvious rows: g += 0.5 on an int 1 gives 1.5, is stored as 1, and so stays 1
  // after two adds. With a break at j == 1, each outer turn adds 1 and then 10, so three turns
  // give 33. With a break at i == 1, only the first turn counts, 2 + 10 = 12.
  struct Case {
    const char* globals;
    const char* body;
    // More traces: a malloc block holds unsigned bytes, so 200 + 100 wraps to 300 - 256 = 44, and
    // 200 * 100 + 44 is 20044. Dividing the smallest int by -1 overflows; that row demands only
    // that it does not select case 1, while the remainder must be 0 and select its case, giving 1
    // + 5 = 6.
    int g;
  } cases[] = {
      {"", "g = 12/2*3;", 2},                        // a / b * c is a / (b * c)
      {"", "g = 2*7/2;", 7},                         // "=" carries a float: 2 * 3.5
      {"", "g = 7 - 2 - 1;", 4},
      {"", "g = 8 - 2 + 1;", 7},
      {"", "g = 2 + 3 - 1;", 4},
      {"", "g = -7 % 3;", -1},
      {"", "g = 16777217;", 16777216},               // 2^24 + 1 through a float
      {"", "g = 16777216;\ng++;", 16777216},         // += sums in float
      {"", "if (0.2 == 0.7) g = 1;", 1},             // equality truncates to ints
      {"", "if (0.2 < 0.7) g = 1;", 1},
      {"", "g = 1;\ng += 0.5;\ng += 0.5;", 1},
      {"", "for (i=0;i<4;i++) g += i;", 6},
      {"", "for (i=3;i>0;i--) g += i;", 6},
      {"", "for (i=5;i<3;i++) g = 9;\ng += i;", 5},  // a false start runs no body
      {"", "while (k < 5) { k++; }\ng = k;", 5},
      {"", "while (k < 5) { k++; break; }\ng = k;", 5},  // a break never leaves a while
      {"", "for (i=0;i<3;i++) { while (1) { g++; break; } }", 1},  // but the for around it
      {"", "while (k < 2) { k++; for (i=0;i<1;i++) { while (1) { g++; break; } } }", 2},
      {"", "for (i=0;i<3;i++) { for (j=0;j<9;j++) { if (j == 1) break; g++; } g += 10; }", 33},
      {"", "for (i=0;i<3;i++) { if (i == 1) break; for (j=0;j<2;j++) { g++; } g += 10; }", 12},
      {"", "k = 1;\nswitch (k) {\ncase 1:\ng = 1;\nbreak;\nswitch (k) {\ncase 1:\ng = 2;\n}\ng = 3;\n}", 1},
      // One switch marker: the inner switch's end clears it, so the break leaves the for.
      {"", "k = 1;\nfor (i=0;i<3;i++) {\nswitch (k) {\ncase 1:\nswitch (k) {\ncase 1:\ng++;\n}\nbreak;\ncase 2:\ng += 100;\n}\ng += 10;\n}", 1},
      {"", "k = 2;\nfor (i=0;i<3;i++) {\nswitch (k) {\ncase 2:\ng++;\nbreak;\n}\ng += 10;\n}", 33},
      {"", "k = 7;\nswitch (k) {\ncase 1:\ng = 1;\n}\ng += 5;", 5},
      {"", "k = 1;\nswitch (k) {\ncase 1:\ng += 1;\ncase 2:\ng += 2;\n}", 3},
      {"", "i = 1;\nj = 0;\nif (i) if (j) g = 1; else g = 2;", 2},
      {"", "i = 0;\nif (i) { g = 1; } else { g = 3; }", 3},
      {"", "if (g == 0 && k == 0 || i == 5) g = 4;", 4},
      {"", "g = HIT(4);", 8},
      {"", "HIT(3);\ng = 1;", 1},
      {"", "gf = HALF(3);\ng = gf * 10;", 15},
      {"", "g = FLAG + 2;\nFLAG = 5;", 2},
      {"", "THIS.life = THIS.life + 5;\ng = THIS.life;", 15},
      {"", "THIS.life = 2.9;\ng = THIS.life;", 2},
      {"", "g = THIS.x * 10 + DELTA_T;", 11},
      {"int twice(int a)\n{\nreturn a * 2;\n}\n", "g = twice(5) + 1;", 11},
      {"int early(int a)\n{\nif (a > 1) return 1;\nreturn 2;\n}\n", "g = early(5) * 10 + early(0);", 12},
      {"int t[3] = {4, 5, 6};\n", "g = t[0] + t[2];\nt[1] = 9;\ng += t[1];", 19},
      {"float ft[2];\n", "ft[1] = 2.5;\ngf = ft[1];\ng = gf * 2;", 5},
      {"struct S\n{\nint a;\nfloat b[2];\n}\nstruct S s[2];\n", "s[1].a = 3;\ns[1].b[1] = 4;\ng = s[1].a + s[1].b[1];", 7},
      {"vector a = {1, 2, 3};\nvector b = {4, 5, 6};\nvector v;\n", "v = a + b;\ng = v.x + v.y + v.z;", 21},
      {"vector a = {1, 2, 3};\nvector b = {4, 5, 6};\n", "gf = a | b;\ng = gf;", 32},
      {"vector a = {1, 2, 3};\nvector v;\nmatrix m;\n", "m.Translation(10, 20, 30);\nv = a * m;\ng = v.x + v.y + v.z;", 66},
      {"vector a = {1, 2, 3};\nvector v;\nfloat two = 2;\n", "v = a * two;\ng = v.x + v.y + v.z;", 12},
      {"vector a = {1, 2, 3};\nvector b = {4, 5, 6};\nvector v;\n", "v = b - a - a;\ng = v.x * 100 + v.y * 10 + v.z;", 210},
      {"vector a = {1, 0, 0};\nvector b = {0, 1, 0};\nvector v;\n", "v = a ^ b;\ng = v.z;", 1},
      // In vector mode '/' and '%' divide nothing: "(two / 2)" is 0, "t[1] / 3" reads t[1].
      {"vector a = {1, 2, 3};\nvector v;\nfloat two = 2;\n", "v = a * (two / 2);\ng = v.x + v.y + v.z;", 0},
      {"vector a = {1, 2, 3};\nvector v;\nfloat t[2] = {0, 3};\n", "v = a * t[1] / 3;\ng = v.x + v.y + v.z;", 18},
      {"vector a = {1, 2, 3};\nvector v;\n", "v = a * abs(0 - 2) % 2;\ng = v.x + v.y + v.z;", 12},
      {"char* p;\n", "p = malloc(4);\np[0] = 200;\ng = p[0];\np[0] += 100;\ng = g * 100 + p[0];", 20044},
      {"char* p;\n", "p = malloc(262144);\np[262143] = 7;\ng = p[262143];\np = malloc(0);\ng += 10;", 17},
      {"vector a = {1.5, 2, 3};\nfloat getx(vector v)\n{\nreturn v.x * 2;\n}\n", "g = getx(a) * 10;", 30},
      {"int bump(vector v)\n{\nv.y = 7;\n}\nvector a;\n", "bump(a);\ng = a.y;", 7},
      {"vector v;\n", "v.Init(1, 2, 3);\nv.Zero();\ng = v.x + v.y + v.z + 1;", 1},
      // A member is numbered by the type of the variable the name reads: the local vector, not
      // the global struct of the same name (where x is member 2).
      {"struct S\n{\nint a;\nint b;\nfloat x;\n}\nstruct S pos;\n", "vector pos;\npos.Init(1, 2, 3);\ng = pos.x * 10 + pos.z;", 13},
      {"matrix m;\n", "m.Rotation(0, 0, 0);\ng = m.a11 + m.a22 + m.a33 + m.a44 + m.a12;", 4},
      {"", "g = ((2 + 3)) * 2;", 10},                                  // every enclosing pair goes
      {"int t[3] = {1, 5, 6};\n", "g = t[t[0]] * 10 + t[abs(0 - 2)];", 56},  // indices with parentheses
      {"int t[3] = {1, 5, 6};\nstruct S\n{\nint a;\nfloat b[2];\n}\nstruct S s;\n"
       "int pick()\n{\nreturn t[abs(0 - 2)] * 10 + s.b[t[0]];\n}\n",
       "s.b[1] = 4;\ng = pick();", 64},  // the same in a code text
      {"", "FLAG = 3;\ng = FLAG[0] * 2;", 6},                         // an int host read as an int
      {"", "switch ((0 - 2147483647 - 1) / (0 - 1)) {\ncase 1:\ng = 1;\n}\ng += 5;", 5},
      {"", "switch ((0 - 2147483647 - 1) % (0 - 1)) {\ncase 0:\ng = 1;\n}\ng += 5;", 6},
  };
  for (const Case& c : cases) {
    // All cases fail at the same line, so the script text is needed to tell which one did.
    SCOPED_TRACE(std::string(c.globals) + c.body);
    EXPECT_EQ(RunProgram(c.globals, c.body).g, c.g);
  }
}

// The loop runs the statements most scripts are made of (comparisons of plain leaves, stores and
// adds to THIS float fields) through records made with the code: every kind of leaf, operator
// and comparison, through a while and mixed with statements the general path runs, must leave
// the hosts and the globals as the general path leaves them.
TEST(ScriptRun, StatementShortcutsGiveTheResultsOfTheGeneralPath) {
  // The six comparisons add different powers of two, so the sum shows which ones held. With x = 1
  // and y = 2, the tests !=, <= and < hold, adding 2 + 8 + 32, and speed goes from 0.5 to 42.5.
  // The later statements feed these fields into each other, so an early difference can spread.
  const std::string source =
      "float gf = 0.5;\nint gi = 3;\n"
      "void LOOP()\n{\n"
      "if (THIS.x == THIS.y) THIS.speed += 1;\n"
      "if (THIS.x != THIS.y) THIS.speed += 2;\n"
      "if (THIS.x >= THIS.y) THIS.speed += 4;\n"
      "if (THIS.x <= THIS.y) THIS.speed += 8;\n"
      "if (THIS.x > THIS.y) THIS.speed += 16;\n"
      "if (THIS.x < THIS.y) THIS.speed += 32;\n"
      "THIS.x += THIS.speed * DELTA_T;\n"
      "THIS.y -= THIS.x;\n"
      "THIS.speed = THIS.x / THIS.y;\n"
      "THIS.speed += gi;\n"
      "THIS.y = THIS.life * gf;\n"
      "THIS.x++;\n"
      "THIS.y--;\n"
      "if (THIS.x < 0) THIS.x = 100;\n"
      "if (THIS.y > THIS.x) THIS.speed = gf;\n"
      "if (THIS.x >= 3) THIS.y = THIS.y + FLAG;\n"
      "if (THIS.y <= gf) THIS.x -= DELTA_T;\n"
      "if (THIS.x == THIS.y) THIS.speed = 7;\n"
      "if (THIS.life != FLAG) THIS.x = FLAG;\n"
      "while (THIS.x < 50) THIS.x += 7;\n"
      "THIS.life += 1;\n"
      "gf = gf + THIS.speed * 0.001;\n"
      "}\n";
  // Equal values, values equal once cut to ints, and values apart both ways.
  const Host starts[] = {{1.0f, 2.0f, 10, 0.5f}, {-3.5f, 0.0f, -2, 4.0f}, {2.9f, 2.1f, 3, -1.0f},
                         {1e30f, -1e30f, 2147483000, 1e-30f}, {3.0f, 3.0f, 1, 0.0f}, {-0.5f, 0.5f, 0, 0.0f}};
  constexpr int HOSTS = sizeof starts / sizeof starts[0];
  Host hosts[2][HOSTS];
  float globals[2];
  int classified = 0;
  // Pass 0 runs with the shortcuts, pass 1 without them; everything else must be the same in both.
  for (int pass = 0; pass < 2; ++pass) {
    // Set before Build and left alone through the runs, so the switch covers the making of the
    // code as well as its running.
    g_ScriptFastStatements = pass == 0;
    // A value other than 0 makes the statements that read FLAG change something. The script does
    // not write it, so both passes see 2.
    g_Flag = 2;
    CScriptProgram program;
    ASSERT_TRUE(Build(program, source)) << g_ScriptErrorLog;
    for (int h = 0; h < HOSTS; ++h) {
      hosts[pass][h] = starts[h];
      // Twenty runs feed each result into the next. The hosts share one program, and with it gf,
      // so their order is part of the result and has to match between the passes.
      for (int r = 0; r < 20; ++r) program.RunLoop(&hosts[pass][h]);
    }
    globals[pass] = Global(program, "gf")->floatValue;
    // Counts the statements that got a shortcut record, to be checked below; pass 1 has the
    // shortcuts switched off and would add nothing of interest.
    if (pass == 0)
      for (int i = 0; i < program.entryLoop->statementCount; ++i)
        classified += program.entryLoop->fastStatements[i].kind != SCRIPT_FAST_NONE;
  }
  // Both variables outlive this test, so later tests need them back at their starting values.
  g_ScriptFastStatements = true;
  g_Flag = 0;
  // Without this bound the test could pass with no shortcut in use, since both passes would then
  // take the general path.
  EXPECT_GE(classified, 20);
  // Compares bits instead of values: 0 and -0 count as different, and a NaN with the same bits
  // counts as equal, which a float comparison would refuse. Host is made of four-byte fields, so
  // no padding bytes get into the comparison.
  EXPECT_EQ(memcmp(hosts[0], hosts[1], sizeof hosts[0]), 0);
  EXPECT_EQ(memcmp(&globals[0], &globals[1], sizeof globals[0]), 0);
}

// The size of a block is evaluated once, and a new block replaces the old one, which is released
// (the sanitizer build reports the second block lost otherwise).
TEST(ScriptRun, AllocationEvaluatesItsSizeOnceAndReleasesTheOldBlock) {
  // The expected value counts calls from zero, so earlier ticks must be dropped.
  g_Ticks = 0;
  // The first malloc takes tick 1 and asks for 4 bytes, so the TICK in the last statement returns
  // 2, and 2 * 100 + 9 is 209. A size evaluated twice would give 309.
  const Outcome o = RunProgram("char* p;\n", "p = malloc(TICK() + 3);\np = malloc(8);\np[7] = 9;\ng = TICK() * 100 + p[7];");
  EXPECT_EQ(o.g, 209);
}

TEST(ScriptRun, LocalsStartFromTheirInitialValuesAtEveryCall) {
  // Each run brings n to 6 and t[0] to 11 and adds 17 to the global g, which does carry over: 51
  // after three runs. If the locals kept their values, the second run would add 7 + 21.
  const Outcome o = RunProgram("", "int n = 5;\nint t[2] = {1, 2};\nn++;\nt[0] += 10;\ng += n + t[0];", 3);
  EXPECT_EQ(o.g, 3 * (6 + 11));
}

TEST(ScriptRun, ReturnValuesUseTheCodeTextEvaluator) {
  CScriptProgram program;
  ASSERT_TRUE(Build(program,
                    "float h;\n"
                    "int a()\n{\nreturn 2*7/2;\n}\n"
                    "int b()\n{\nreturn 7/0;\n}\n"
                    "int c()\n{\nreturn 7%0;\n}\n"
                    "int d()\n{\nreturn 3--2;\n}\n"
                    "float e()\n{\nreturn h;\n}\n"
                    "int f()\n{\nreturn;\n}\n"
                    "int nothing()\n{\n}\n"
                    "void LOOP()\n{\nh = 2.5;\n}\n"));
  Host host{};
  // Must come before the calls below, because LOOP sets h to the 2.5 that e() returns.
  program.RunLoop(&host);
  // The list holds the functions in source order without LOOP, so each further next is the next
  // letter, and "nothing" follows f.
  CScriptFunction* f = program.functions;
  // The same return text depends on the context: 2*7/2 is 2*(7/2), which is 2*3 = 6 with ints and
  // 2*3.5 = 7 with floats.
  EXPECT_EQ(f->ExecuteInt(&host, nullptr), 6);
  EXPECT_FLOAT_EQ(f->ExecuteFloat(&host, nullptr), 7.0f);
  // Division by zero gives a fixed large number instead of a trap, and the remainder by zero below
  // gives 0.
  EXPECT_EQ(f->next->ExecuteInt(&host, nullptr), 99999999);
  EXPECT_EQ(f->next->next->ExecuteInt(&host, nullptr), 0);
  // A doubled minus is not read as minus a negative number, which would give 5.
  EXPECT_EQ(f->next->next->next->ExecuteInt(&host, nullptr), 1);
  EXPECT_EQ(f->next->next->next->next->ExecuteInt(&host, nullptr), 2);  // 2.5 in int context
  // A return without a value and, on the next line, a body without a return both yield 0.
  EXPECT_EQ(f->next->next->next->next->next->ExecuteInt(&host, nullptr), 0);
  EXPECT_EQ(f->next->next->next->next->next->next->ExecuteInt(&host, nullptr), 0);
  // A float native in int context truncates toward zero.
  CScriptFunction* floaty = program.functions;
  while (floaty && strcmp(floaty->name, "FLOATY") != 0) floaty = floaty->next;
  // The search above stops at the end of the list, so a missing native fails here instead of being
  // dereferenced.
  ASSERT_NE(floaty, nullptr);
  // A negative value tells cutting from rounding down: -2.9 becomes -2, where a floor would give
  // -3.
  g_FloatNativeResult = -2.9f;
  EXPECT_EQ(floaty->ExecuteInt(&host, nullptr), -2);
  // Also puts back the starting value that other scripts calling FLOATY would see.
  g_FloatNativeResult = 2.9f;
  EXPECT_EQ(floaty->ExecuteInt(&host, nullptr), 2);
}

TEST(ScriptRun, NativesSeeStringArgumentsAsPoolCopies) {
  CScriptProgram program;
  ASSERT_TRUE(Build(program, "char* s = \"hello\";\nvoid LOOP()\n{\nNAME(\"abc\");\n}\nint other()\n{\nNAME(s);\n}\n"));
  Host host{};
  program.RunLoop(&host);
  EXPECT_EQ(g_SeenText, "abc");
  // The head of the list is other(), although LOOP stands first in the source, since LOOP is kept
  // apart as entryLoop. This call passes a char* variable where LOOP passed a literal.
  program.functions->ExecuteInt(&host, nullptr);
  EXPECT_EQ(g_SeenText, "hello");
  CScriptFunction* name = program.functions;
  while (strcmp(name->name, "NAME") != 0) name = name->next;
  // The native's parameter record is empty again after the call, so a native that needs the text
  // later has to copy it.
  EXPECT_EQ(name->params[0].stringValue, nullptr);
}

// After a call no parameter record still points into the caller's struct or the string pool.
TEST(ScriptRun, ParameterRecordsLetGoOfTheirArgumentsAfterTheCall) {
  CScriptProgram program;
  ASSERT_TRUE(Build(program, "vector a;\nint bump(vector v, char* s)\n{\nv.y = 7;\n}\n"
                             "void LOOP()\n{\nbump(a, \"text\");\n}\n"));
  Host host{};
  program.RunLoop(&host);
  const CScriptFunction* bump = program.functions;
  ASSERT_STREQ(bump->name, "bump");
  // The write to v.y inside bump reached the caller's a: a struct argument is passed by reference,
  // and element 1 is y.
  EXPECT_FLOAT_EQ(Global(program, "a")->floatData[1], 7.0f);
  for (const ScriptVariable& p : {bump->params[0], bump->params[1]}) {
    EXPECT_EQ(p.intData, nullptr);
    EXPECT_EQ(p.floatData, nullptr);
    EXPECT_EQ(p.stringValue, nullptr);
  }
}

TEST(ScriptRun, ProgramsThatCannotRunAreReportedAndNeverRun) {
  CScriptProgram noLoop;
  // A script without LOOP still compiles; the missing entry is noticed by Link.
  EXPECT_TRUE(CompileScript(noLoop, "void OPEN()\n{\nx = 1;\n}\n"));
  EXPECT_FALSE(noLoop.Link(g_Bindings, g_ThisFields));
  Host host{};
  EXPECT_EQ(noLoop.RunLoop(&host), -1);

  CScriptProgram broken;
  EXPECT_FALSE(CompileScript(broken, "void LOOP()\n{\nif x = 1;\n}\n"));
  EXPECT_FALSE(broken.Link(g_Bindings, g_ThisFields));
  EXPECT_EQ(broken.RunLoop(&host), -1);

  CScriptProgram unlinked;
  EXPECT_TRUE(CompileScript(unlinked, "void LOOP()\n{\nif (a) x = 1;\n}\n"));
  EXPECT_EQ(unlinked.RunLoop(&host), -1);
  // Called directly, a function that was never linked does nothing (and does not loop).
  const int faults = g_ScriptFaultCount;
  // This goes around RunLoop and its -1 result: the direct call returns 0 and is counted as one
  // fault.
  EXPECT_EQ(unlinked.entryLoop->ExecuteInt(&host, nullptr), 0);
  EXPECT_EQ(g_ScriptFaultCount, faults + 1);
}

TEST(ScriptRun, LinkAddsNativesAfterScriptFunctionsOnce) {
  CScriptProgram program;
  ASSERT_TRUE(Build(program, "int three = 3;\nint f()\n{\nreturn 1;\n}\nvoid LOOP()\n{\nx = 1;\n}\n"));
  // One script function plus the five natives; LOOP is not counted.
  EXPECT_EQ(program.FunctionCount(), 6);
  // Slot 0 is f, so the natives start at slot 1 in the order of g_Bindings: HIT, HALF, then FLOATY
  // at slot 3, whose empty parentheses give no parameters.
  EXPECT_STREQ(program.functionTable[1]->name, "HIT");
  EXPECT_EQ(program.functionTable[1]->paramCount, 1);
  EXPECT_EQ(program.functionTable[3]->paramCount, 0);
  // Build alone has set the initial value; no LOOP has run yet.
  EXPECT_EQ(Global(program, "three")->intValue, 3);
  // Linking again must not append the natives a second time, which would make 11.
  program.Link(g_Bindings, g_ThisFields);
  EXPECT_EQ(program.FunctionCount(), 6);
}

// Out-of-range accesses and endless loops stop the call and are reported once per function.
TEST(ScriptRun, RuntimeFaultsStopTheCallAndAreReportedOnce) {
  // Each body faults before its "g = 9", so g stays 0 if the call really stops. The rows sit close
  // to the limits: malloc(262145) is one byte over the size that works in the first test, and the
  // loop with i-- in its body swings between 0 and -1 and does not reach 10.
  struct Case {
    const char* globals;
    const char* body;
  } cases[] = {
      {"int t[3];\n", "k = 5;\nt[k] = 1;\ng = 9;"},
      {"int t[3];\n", "k = -1;\ng = t[k];\ng = 9;"},
      {"struct S\n{\nint a;\n}\nstruct S s[2];\n", "k = 2;\ns[k].a = 1;\ng = 9;"},
      {"", "k = 1;\ng = FLAG[k];\ng = 9;"},
      {"char* p;\n", "p = malloc(8);\nmemset(p, 65, 8);\nmemset(p, 0, 100);\ng = 9;"},
      {"char* p;\nchar* q;\n", "p = malloc(4);\nq = malloc(64);\nmemcpy(p, q, 64);\ng = 9;"},
      {"", "while (1) { k++; }\ng = 9;"},
      {"char* p;\n", "p = malloc(262145);\ng = 9;"},
      {"char* p;\n", "p = malloc(0 - 1);\ng = 9;"},
      {"", "for (i=0;i<10;i++) i--;\ng = 9;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.globals) + c.body);
    const int faultsBefore = g_ScriptFaultCount;
    // The second run meets the same fault again, yet the count checked below may rise by one only.
    const Outcome o = RunProgram(c.globals, c.body, 2);
    EXPECT_EQ(o.g, 0);
    EXPECT_EQ(g_ScriptFaultCount, faultsBefore + 1);
  }
}

// A call may run a million statements and nest 63 script calls under LOOP; past either it stops.
TEST(ScriptRun, StatementBudgetAndCallDepthBothSides) {
  // The for costs 1 + 2 * 499999 = 999999 statements, just inside the budget. With 500000 turns
  // the last g++ is statement 1000000, so g still gets there, and the next statement is stopped.
  // In the calls, g counts the levels entered: the 63rd still runs, and the 64th is refused,
  // leaving g at 63 with one fault.
  struct Case {
    const char* globals;
    std::string body;
    int g;
    int faults;
  } cases[] = {
      {"", "for (i=0;i<499999;i++) g++;", 499999, 0},  // the for, then two statements a turn
      {"", "for (i=0;i<500000;i++) g++;", 500000, 1},
      {"int down()\n{\ng++;\nif (g < 63) down();\n}\n", "down();", 63, 0},
      {"int down()\n{\ng++;\nif (g < 64) down();\n}\n", "down();", 63, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.globals + c.body);
    const int faultsBefore = g_ScriptFaultCount;
    // Keeps the expected fault reports out of the test output; the captured text is dropped, as
    // the fault count is what gets checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunProgram(c.globals, c.body).g, c.g);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_ScriptFaultCount, faultsBefore + c.faults);
  }
}

TEST(ScriptRun, ARunawayLoopIsStoppedOnceAndThenNotRunUntilUnload) {
  CScriptProgram program;
  // HIT stands before the endless loop, so its recorded argument shows whether LOOP was entered at
  // all.
  ASSERT_TRUE(Build(program, "void LOOP()\n{\nHIT(7);\nwhile (1) { }\n}\n"));
  Host host{};
  testing::internal::CaptureStderr();
  g_HitArgument = -1;
  program.RunLoop(&host);
  EXPECT_EQ(g_HitArgument, 7);
  // Cleared after the first run, so any later entry into LOOP would show up as 7.
  g_HitArgument = -1;
  for (int i = 0; i < 100; ++i) EXPECT_EQ(program.RunLoop(&host), -1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_HitArgument, -1);  // not a statement of LOOP ran again
  // One line for all 101 runs together, so a stopped program does not flood the log on every turn.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

  // A program loaded again into the same record runs again.
  program.Unload();
  // Builds into the same object on purpose: Unload has to clear the stopped state, or RunLoop
  // would still return -1.
  ASSERT_TRUE(Build(program, "void LOOP()\n{\nHIT(3);\n}\n"));
  EXPECT_EQ(program.RunLoop(&host), 0);
  EXPECT_EQ(g_HitArgument, 3);
}

// The names sit close to known ones: DELTA_TT starts with the bound DELTA_T, and tt[1] stands
// beside the declared t, so a lookup that accepted a matching beginning would miss them.
TEST(ScriptRun, UnknownNamesGetOneLineEachWhateverTheDebugMode) {
  struct Case {
    const char* body;
    const char* name;
  } cases[] = {
      {"THIS.x = THIS.xdesti;", "THIS.xdesti"},
      {"g = DELTA_TT + 1;", "DELTA_TT"},
      {"g = t[k] + tt[1];", "tt[1]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    CScriptProgram program;
    // Capturing starts before Build, since the reports come from building; the program is not run
    // here.
    testing::internal::CaptureStderr();
    const bool linked = Build(program, std::string("int g;\nint k;\nint t[2];\nvoid LOOP()\n{\n") + c.body + "\n}\n");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(linked);  // the rest of the program still runs
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(c.name), std::string::npos) << err;
    EXPECT_NE(err.find("LOOP"), std::string::npos) << err;
  }
}

TEST(ScriptRun, RecursionIsBounded) {
  // Every level costs few statements, so the depth limit ends this and not the statement budget.
  // The fault also ends LOOP, so "g = 9" does not run.
  const Outcome o = RunProgram("int down(int n)\n{\nreturn down(n + 1);\n}\n", "g = down(0);\ng = 9;");
  EXPECT_EQ(o.g, 0);
}

// Trees and code texts give the same values on random expressions without zero divisors.
TEST(ScriptRun, TreesAndCodeTextsAgree) {
  CScriptProgram program;
  ASSERT_TRUE(Build(program, "int a = 3;\nint b = -4;\nfloat c = 1.5;\nfloat d = -2.25;\nvoid LOOP()\n{\nx = 1;\n}\n"));
  CScriptFunction* f = program.entryLoop;
  // The fixed seed yields the same 500 expressions on every run, so a failure can be repeated.
  std::mt19937 rng(1234);
  // Divisors are constants standing last in their product, so that no division by zero
  // occurs (the two evaluators differ there by design).
  const char* atoms[] = {"a", "b", "c", "d", "2", "7", "3.25", "1"};
  // A product after "/" belongs to the divisor, as 12/2*3 is 12/(2*3). A factor following the
  // constant could therefore make the divisor zero, as (a-3) would with a = 3.
  const char* divisors[] = {"2", "3", "7"};
  // Declared ahead of factor because the two call each other. It is empty until assigned below,
  // and calling it before then would throw.
  std::function<std::string(int)> expression;
  std::function<std::string(int)> factor = [&](int depth) -> std::string {
    // Depth 0 allows nothing but an atom, which ends the recursion; expression(3) thus nests at
    // most three levels of parentheses or abs.
    if (depth == 0 || rng() % 3 == 0) return atoms[rng() % 8];
    return rng() % 2 ? "(" + expression(depth - 1) + ")" : "abs(" + expression(depth - 1) + ")";
  };
  auto term = [&](int depth) {
    std::string t = factor(depth);
    // GCC 12 (-O3) warns of an overlap in "text" + std::string that cannot occur (GCC bug 105329).
    RUVEX_GCC_FALSE_POSITIVE_BEGIN("-Wrestrict")
    while (rng() % 3 == 0) t += "*" + factor(depth);
    RUVEX_GCC_FALSE_POSITIVE_END
    if (rng() % 3 == 0) t += std::string("/") + divisors[rng() % 3];
    return t;
  };
  expression = [&](int depth) -> std::string {
    std::string e = term(depth);
    // Each further term depends on an even chance, so an expression gets one extra term on
    // average.
    while (rng() % 2 == 0) {
      e += rng() % 2 ? '+' : '-';
      e += term(depth);
    }
    return e;
  };
  for (int n = 0; n < 500; ++n) {
    const std::string source = expression(3);
    const std::string code = CodeExpression(f, source);
    SCOPED_TRACE(source);
    ScriptExprNode* tree = f->BuildTree(code.c_str(), 0, (int)code.size());
    // The built tree has to be resolved before it is evaluated; every test here keeps this order.
    f->ResolveTree(tree);
    const float fromTree = f->EvaluateTree(tree);
    const float fromText = f->EvaluateFloat(code.c_str(), 0, (int)code.size());
    // False only for a NaN, which would not compare equal even if both evaluators produced it.
    if (fromTree == fromTree) {
      EXPECT_EQ(fromTree, fromText);
    }
    // Checked separately because int evaluation cuts intermediate values and is not the float
    // result cut at the end: 2*7/2 gives 6 one way and 7 the other.
    EXPECT_EQ(f->EvaluateTreeInt(tree), f->EvaluateInt(code.c_str(), 0, (int)code.size()));
    // The caller owns the tree. The checks above do not leave the loop when they fail, so each
    // tree is released.
    FreeTree(tree);
  }
}

TEST(ScriptRun, ExpressionCodes) {
  CScriptProgram program;
  ASSERT_TRUE(Build(program,
                    "float g;\nint t[4];\nint i;\nvoid LOOP()\n{\nfloat speed;\nvector pos;\nint t[4];\nx = 1;\n}\n"));
  CScriptFunction* f = program.entryLoop;
  // A variable is coded as V for a local or G for a global, followed by its number in declaration
  // order plus 128: speed is local 0, g is global 0.
  EXPECT_EQ(CodeExpression(f, "speed*2+g"), std::string("V\x80*2+G\x80", 7));
  // After "~" comes the member's number, coded the same way; x is member 0 of local 1.
  EXPECT_EQ(CodeExpression(f, "pos.x"), std::string("V\x81~\x80", 4));
  EXPECT_EQ(CodeExpression(f, "t[i+1]"), std::string("G\x81:(G\x82+1)", 9));
  EXPECT_EQ(CodeExpression(f, "t[i]"), std::string("V\x82:(G\x82)", 7));
  // Parentheses around a lone name are dropped, while those around a sum stay, as the next check
  // shows.
  EXPECT_EQ(CodeExpression(f, "(speed)"), std::string("V\x80", 2));
  EXPECT_EQ(CodeExpression(f, "(speed+1)"), std::string("(V\x80+1)", 6));
  // The literal is split because a hex escape takes in all hex digits that follow: in one piece,
  // "a3" would become part of \x80.
  EXPECT_EQ(CodeCondition(f, "g!=3"), std::string("G\x80" "a3", 4));
  // A bare value gets the letter of "!=" with nothing to its right, and so tests for nonzero.
  EXPECT_EQ(CodeCondition(f, "g"), std::string("G\x80" "a", 3));
  // ConvertCharLiterals also prints the character it converts; the capture keeps that out of the
  // test output and lets it be checked.
  testing::internal::CaptureStdout();
  EXPECT_EQ(ConvertCharLiterals("c=='A'"), "c==65");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), ">>>A<<<\n");
  // Int division by zero: 999999 through trees, 99999999 through code texts.
  ScriptExprNode* tree = f->BuildTree("7/0", 0, 3);
  f->ResolveTree(tree);
  EXPECT_EQ(f->EvaluateTreeInt(tree), 999999);
  EXPECT_EQ(f->EvaluateInt("7/0", 0, 3), 99999999);
  FreeTree(tree);
}

}  // namespace

namespace {

TEST(ScriptRun, StoresByCodeWithIntsAndIndexTreesAndTextVariables) {
  CScriptProgram program;
  ASSERT_TRUE(Build(program, "int n;\nfloat f;\nint t[4];\nchar* s = \"hey\";\nvoid LOOP()\n{\nx = 1;\n}\n"));
  CScriptFunction* f = program.entryLoop;
  const std::string n = CodeExpression(f, "n"), fl = CodeExpression(f, "f"), t = CodeExpression(f, "t[0]"),
                    text = CodeExpression(f, "s");
  f->StoreIntByCode(7, n.c_str());
  f->StoreIntByCode(3, fl.c_str());
  ScriptExprNode* two = f->BuildTree("2", 0, 1);
  f->ResolveTree(two);
  // The tree gives the index, not the [0] in the code: element 2 receives the 9.
  f->StoreIntByCodeIndexed(9, t.c_str(), two);
  // The target is an int array, so 4.9 is stored as 4.
  f->StoreFloatByCodeIndexed(4.9f, t.c_str(), nullptr);  // a null tree is element 0
  f->StoreFloatByCodeIndexed(5.5f, fl.c_str(), two);     // letter and number alone: not indexed
  FreeTree(two);
  EXPECT_EQ(Global(program, "n")->intValue, 7);
  EXPECT_FLOAT_EQ(Global(program, "f")->floatValue, 5.5f);
  EXPECT_EQ(Global(program, "t")->intData[2], 9);
  EXPECT_EQ(Global(program, "t")->intData[0], 4);
  EXPECT_TRUE(f->IsTextVariableCode(text.c_str()));
  EXPECT_FALSE(f->IsTextVariableCode(n.c_str()));
  EXPECT_STREQ(f->GetTextPointerByCode(text.c_str()), "hey");
  EXPECT_EQ(f->GetTextPointerByCode(CodeExpression(f, "THIS.x").c_str()), nullptr);
}

TEST(ScriptRun, CodeTextScannersAndUtilities) {
  const char* code = "(a+b)*c|d";
  // The numbers are a start and a count. The first five characters are "(a+b)", one enclosing pair
  // with a plus inside.
  EXPECT_EQ(ClassifyExpressionText(code, 0, 5),
            CODE_TEXT_ENCLOSED | CODE_TEXT_HAS_PLUS);
  // The whole text also begins with a parenthesis, but that one closes before the end, so the
  // enclosed flag must be missing. The "|" is the dot product.
  EXPECT_EQ(ClassifyExpressionText(code, 0, 9),
            CODE_TEXT_HAS_PLUS | CODE_TEXT_HAS_TIMES | CODE_TEXT_HAS_DOT);
  EXPECT_EQ(ClassifyConditionText("(x&y)", 0, 5), 1 | CODE_TEXT_HAS_AND);
  // The result counts from the beginning of the text, not from the start of the range, which would
  // give 3.
  EXPECT_EQ(FindCharInRange(code, 2, 7, '*'), 5);
  // The "*" stands at position 5, just past the five characters searched.
  EXPECT_EQ(FindCharInRange(code, 0, 5, '*'), -1);
  EXPECT_EQ(FindComparisonLetter("G\x80" "e3", 0, 4), 2);
  EXPECT_EQ(FindComparisonLetter("123", 0, 3), -1);
  EXPECT_TRUE(ParensBalanced("(a(b))", 0, 6));
  // Leaves out the last parenthesis, so one stays open.
  EXPECT_FALSE(ParensBalanced("(a(b))", 0, 5));
  EXPECT_EQ(ParseDecimalInt("x1234", 1, 4), 1234);
  EXPECT_FLOAT_EQ(ParseDecimalFloat("1.25", 0, 4), 1.25f);
  EXPECT_FLOAT_EQ(ParseDecimalFloat("1.", 0, 2), 1.0f);
  EXPECT_TRUE(StartsWithMalloc("malloc(4)", 0, 9));
  EXPECT_FALSE(StartsWithMalloc("malloc", 0, 5));
  EXPECT_STREQ(CopyTextRange("abcdef", 1, 3), "bcd");
  // Longer text is cut to 511 characters without an error, so a caller cannot count on getting the
  // whole range.
  EXPECT_EQ(strlen(CopyTextRange(std::string(600, 'x').c_str(), 0, 600)), 511u);
  // The lowest bit comes first: 6 is 2 + 4, so positions 1 and 2 are set, and the text is filled
  // up to 32 digits.
  EXPECT_STREQ(IntToBinaryText(6), "01100000000000000000000000000000");
  EXPECT_EQ(ScriptAbsInt(-5), 5);
  EXPECT_FLOAT_EQ(ScriptAbsFloat(-2.5f), 2.5f);
}

TEST(ScriptRun, ConditionTextsSourceFormsAndFloatLists) {
  CScriptProgram program;
  ASSERT_TRUE(Build(program, "int a = 3;\nfloat c = 1.5;\nvoid LOOP()\n{\nx = 1;\n}\n"));
  CScriptFunction* f = program.entryLoop;
  struct Case {
    const char* condition;
    bool result;
  } cases[] = {{"a==3", true}, {"a!=3", false}, {"c<2", true}, {"a>2&&c>2", false}, {"a>2||c>2", true}, {"a", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    const std::string code = CodeCondition(f, c.condition);
    // With a = 3 and c = 1.5, "a>2&&c>2" fails on its second half, while the same halves joined by
    // "||" pass on the first.
    EXPECT_EQ(f->TestConditionTextAll(code.c_str()), c.result);
  }
  EXPECT_EQ(f->EvaluateSourceInt("a*2+1"), 7);
  EXPECT_FLOAT_EQ(f->EvaluateSourceFloat("c*2"), 3.0f);
  float values[2] = {0, 0};
  const std::string list = CodeArguments(f, "a, c*2, 9");
  // The list has three values and the array room for two: the limit drops the 9, and the result is
  // the number stored.
  EXPECT_EQ(EvaluateFloatList(f, values, 2, list.c_str()), 2);
  EXPECT_FLOAT_EQ(values[1], 3.0f);
  // The pool has to be set up before the joining, and the joined text is compared before the pool
  // is freed.
  PoolInit();
  EXPECT_STREQ(PoolConcat("ab", "cd"), "abcd");
  PoolFreeAll();
}

}  // namespace
