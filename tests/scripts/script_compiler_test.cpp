#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "script_test_util.h"

namespace {

// A LOOP function around the statements.
std::string Loop(const std::string& body) { return "void LOOP()\n{\n" + body + "\n}\n"; }

// Several bodies hold traps for a keyword search: "diff" contains "if", "pointerCount" contains
// "int", and the '=' in "a=b" stands inside a call's string. None of these may change the kind of
// record made.
TEST(ScriptCompiler, StatementsCompileToTheirRecords) {
  // The number after END is the nesting depth, with loops counted: the if inside while (1) closes
  // as END2i though it is the only if. The 'i' marks an if closed without a brace of its own. An
  // else goes to the nearest if still open: in "if (a) if (b) x=1; else y=2;" it joins b and both
  // ifs end after y=2, while in "if (a) while (b) x--; else y=2;" the while has already closed, so
  // it joins a.
  struct Case {
    const char* body;
    const char* records;
  } cases[] = {
      {"x = 1;", "x=1"},
      {"x==y;", "x=y"},
      {"i++;\nj--;\nk += 2;\nl -= 3;", "i++ j-- k+=2 l-=3"},
      {"if (a) if (b) x=1; else y=2;", "IF(a) IF(b) x=1 ELSE y=2 END2i END1i"},
      {"if (a) while (b) x--; else y=2;", "IF(a) WHILE(b) x-- ENDWHILE(b) ELSE y=2 END1i"},
      {"if (x) return 1;\ny = 2;", "IF(x) RET(1) END1i y=2"},
      {"if (a) { x=1; } else { y=2; }", "IF(a) x=1 ELSE y=2 END1"},
      {"if (a)\n{\nx=1;\n} else {\ny=2;\n}", "IF(a) x=1 ELSE y=2 END1"},
      {"if (a) break; y=2;", "IF(a) BREAK END1i y=2"},
      {"for (i=0;i<4;i++) sum+=i;", "FOR(i=0;i<4;++) sum+=i NEXT(i)"},
      {"for (i = 9; i >= 0; --i)\n{\nsum += i;\n}", "FOR(i=9;i>=0;--) sum+=i NEXT(i)"},
      {"while (n > 0) { n--; }", "WHILE(n>0) n-- ENDWHILE(n>0)"},
      {"while (n > 0) n--;", "WHILE(n>0) n-- ENDWHILE(n>0)"},
      {"switch (k) {\ncase 1:\nx=1;\nbreak;\ncase 2:\nx=2;\n}", "SWITCH(k) CASE(1) x=1 BREAK CASE(2) x=2 ENDSWITCH"},
      {"return;", "RET()"},
      {"return x + 1;", "RET(x+1)"},
      {"return(x);", "RET(x))"},
      {"FIRE(1, \"a=b\");", "CALL(FIRE(1, \"a=b\");)"},
      {"if (a > 1) { if (b) { x=1; } }", "IF(a>1) IF(b) x=1 END2 END1"},
      {"x = 1; # comment\n# whole line\ny = 2;", "x=1 y=2"},
      {"diff = 1;\nTHIS.life = 2;\nx = pointerCount;", "diff=1 THIS.life=2 x=pointerCount"},
      {"while (1) { k++; if (k > 3) break; }\ng = k;", "WHILE(1) k++ IF(k>3) BREAK END2i ENDWHILE(1) g=k"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // A new program for each case, so the entryLoop examined can only come from this body.
    CScriptProgram program;
    EXPECT_TRUE(CompileScript(program, Loop(c.body)));
    // ASSERT rather than EXPECT, because ShowStatements is handed this pointer on the next line.
    ASSERT_NE(program.entryLoop, nullptr);
    EXPECT_EQ(ShowStatements(program.entryLoop), c.records);
  }
}

// A '}' that finds only brace-less bodies open closes them and ends the function: read on, the
// lines after it would be compiled into the function.
TEST(ScriptCompiler, BraceAfterABraceLessBodyEndsTheFunction) {
  CScriptProgram program;
  // The only '}' after "if (a)" has to do two jobs: close the if, giving END1i, and end LOOP. Only
  // then are g and f read at file level and counted below.
  EXPECT_TRUE(CompileScript(program, "void LOOP()\n{\nif (a)\n}\nint g;\nint f()\n{\nreturn 1;\n}\n"));
  ASSERT_NE(program.entryLoop, nullptr);
  EXPECT_EQ(ShowStatements(program.entryLoop), "IF(a) END1i");
  EXPECT_EQ(program.globalCount, 1);
  // LOOP is reached through entryLoop and is not part of this count, so f alone makes it 1.
  EXPECT_EQ(program.FunctionCount(), 1);
}

TEST(ScriptCompiler, StatementTextKeepsItsFirst255Characters) {
  CScriptProgram program;
  // The statement is 304 characters long: "F(" and ");" around 300 digits. It must still compile
  // to one record, with the last 49 characters cut off.
  const std::string longCall = "F(" + std::string(300, '1') + ");";
  EXPECT_TRUE(CompileScript(program, Loop(longCall)));
  ASSERT_EQ(program.entryLoop->statementCount, 1);
  EXPECT_EQ(strlen(program.entryLoop->statements[0].text), 255u);
}

TEST(ScriptCompiler, GlobalDeclarations) {
  CScriptProgram program;
  EXPECT_TRUE(CompileScript(program,
                            "int a, b, c;\n"
                            "int d = 1, e;\n"
                            "float table[3] = {1.5, 2, 3};\n"
                            "vector v = {1, 2};\n"
                            "char* s = \"hello\";\n"
                            "float f = 2.5;\n"
                            "x = pointerCount;\n"
                            "int pointerCount;\n"
                            "matrix m;\n"
                            "int p[2], q[3];\n"));
  // Names of arrays declared together end at their '[' (as "p[2]" no expression could name them).
  const char* names[] = {"a", "b", "c", "d", "table", "v", "s", "f", "pointerCount", "m", "p", "q"};
  // Twelve, because two things in the text declare nothing: e, which follows the initialiser of d,
  // and the line "x = pointerCount;", whose "int" is only part of a name. The indexes used below
  // depend on this order.
  ASSERT_EQ(program.globalCount, 12);
  for (int i = 0; i < 12; ++i) EXPECT_STREQ(program.globals[i].name, names[i]);
  EXPECT_EQ(program.globals[11].kind, SCRIPT_VAR_INT_ARRAY);
  EXPECT_EQ(program.globals[11].dataBytes, 8);
  EXPECT_EQ(program.globals[3].intInit, 1);
  EXPECT_EQ(program.globals[4].kind, SCRIPT_VAR_FLOAT_ARRAY);
  EXPECT_FLOAT_EQ(program.globals[4].floatData[0], 1.5f);
  EXPECT_FLOAT_EQ(program.globals[4].floatData[2], 3.0f);
  // A vector is an instance of built-in struct type 0, and the matrix further down of type 1. Its
  // initialiser has two values for three floats, and the one left out reads as 0.
  EXPECT_EQ(program.globals[5].kind, SCRIPT_VAR_STRUCT);
  EXPECT_EQ(program.globals[5].structIndex, 0);
  EXPECT_FLOAT_EQ(program.globals[5].floatData[0], 1);
  EXPECT_FLOAT_EQ(program.globals[5].floatData[1], 2);
  EXPECT_FLOAT_EQ(program.globals[5].floatData[2], 0);
  EXPECT_STREQ(program.globals[6].stringValue, "hello");
  EXPECT_FLOAT_EQ(program.globals[7].floatInit, 2.5f);
  EXPECT_EQ(program.globals[9].structIndex, 1);
}

// A global declaration without its separator fails, so a '}' on its line still ends the block
// and "int a , float b" names its parameters without the blank after them.
TEST(ScriptCompiler, DeclarationWithoutSeparatorLeavesItsLineToEndTheBlock) {
  CScriptProgram program;
  // The '}' closes the block that holds the whole program, so reading stops there and b is not
  // declared either. Compiling still counts as successful.
  EXPECT_TRUE(CompileScript(program, "int a }\nint b;\n"));
  EXPECT_EQ(program.globalCount, 0);
  CScriptFunction f;
  // Init comes before the parameters are read and Release after the last look at them, since this
  // function belongs to no program that would do it.
  f.Init();
  EXPECT_TRUE(ReadParameterList(&f, "int a , float b "));
  ASSERT_EQ(f.paramCount, 2);
  EXPECT_STREQ(f.params[0].name, "a");
  EXPECT_STREQ(f.params[1].name, "b");
  f.Release();
}

TEST(ScriptCompiler, StructTypesFunctionsAndParameters) {
  CScriptProgram program;
  EXPECT_TRUE(CompileScript(program,
                            "struct T\n{\nfloat x;\nint n;\nint list[4];\nfloat y;\n}\n"
                            "struct T t;\n"
                            "struct T many[3];\n"
                            "int add(int a, float b, vector c)\n{\nreturn a;\n}\n"
                            "void print()\n{\nx=1;\n}\n"
                            "void LOOPING()\n{\nx=2;\n}\n"));
  // Two built-in types come first, so T is the third and has index 2, which is also what t refers
  // to below.
  ASSERT_EQ(program.structTypeCount, 3);
  const ScriptStructType& t = program.structTypes[2];
  EXPECT_STREQ(t.name, "T");
  ASSERT_EQ(t.memberCount, 4);
  EXPECT_EQ(t.memberKinds[2], SCRIPT_VAR_INT_ARRAY);
  // Member offsets count four-byte slots, while size counts bytes. Here x is at 0, n at 1, list at
  // 2 to 5 and y at 6, which makes seven slots, or 28 bytes.
  EXPECT_EQ(t.memberOffsets[3], 6);
  EXPECT_EQ(t.size, 28);
  ASSERT_EQ(program.globalCount, 2);
  EXPECT_EQ(program.globals[0].structIndex, 2);
  EXPECT_STREQ(program.globals[1].name, "many");

  // Functions are linked in the order of their definitions: add, then print.
  CScriptFunction* add = program.functions;
  ASSERT_NE(add, nullptr);
  EXPECT_STREQ(add->name, "add");
  EXPECT_EQ(add->resultKind, 1);
  ASSERT_EQ(add->paramCount, 3);
  EXPECT_EQ(add->params[0].kind, SCRIPT_VAR_INT);
  EXPECT_EQ(add->params[1].kind, SCRIPT_VAR_FLOAT);
  EXPECT_EQ(add->params[2].kind, SCRIPT_VAR_STRUCT);
  EXPECT_STREQ(add->params[2].name, "c");
  ASSERT_NE(add->next, nullptr);
  EXPECT_STREQ(add->next->name, "print");
  EXPECT_EQ(add->next->resultKind, 1);  // "print" contains "int"
  // The function is called LOOPING, yet it becomes the entry: a name that begins with LOOP is
  // enough.
  ASSERT_NE(program.entryLoop, nullptr);
  EXPECT_EQ(ShowStatements(program.entryLoop), "x=2");
}

TEST(ScriptCompiler, FreshProgramAndUnloadGiveTheSameRecords) {
  CScriptProgram program;
  // A program that has compiled nothing already knows vector (three floats, 12 bytes) and matrix
  // (sixteen slots, 64 bytes, the last at offset 15).
  EXPECT_EQ(program.structTypeCount, 2);
  EXPECT_EQ(program.structTypes[0].size, 12);
  EXPECT_EQ(program.structTypes[1].size, 64);
  EXPECT_EQ(program.structTypes[1].memberOffsets[15], 15);
  EXPECT_STREQ(program.structTypes[1].memberNames[4], "a21");
  EXPECT_EQ(program.globalCount, 0);

  const std::string source = "struct S\n{\nint a;\n}\nint g = 3;\nint f()\n{\nreturn 1;\n}\n" + Loop("x=1;");
  // The second round finds anything Unload leaves behind: a leftover struct, global or function
  // would raise the counts above those of the first round.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(CompileScript(program, source));
    EXPECT_EQ(program.structTypeCount, 3);
    EXPECT_EQ(program.globalCount, 1);
    EXPECT_EQ(program.FunctionCount(), 1);
    EXPECT_NE(program.entryLoop, nullptr);
    program.Unload();
    // Unload drops S but keeps the two built-in types, which later scripts need at indexes 0 and
    // 1.
    EXPECT_EQ(program.structTypeCount, 2);
    EXPECT_EQ(program.entryLoop, nullptr);
  }
}

TEST(ScriptCompiler, LocalArrayInitialiserNeverOverrunsItsArray) {
  CScriptProgram program;
  // One initialiser is too long and one too short. For t, two of the four values are kept, 8
  // bytes; for u, only the three values given are counted, 12 bytes of its 16.
  EXPECT_TRUE(CompileScript(program, Loop("int t[2] = {1, 2, 3, 4};\nfloat u[4] = {1.5, 2, 3};\nx = t[0];")));
  const CScriptFunction* f = program.entryLoop;
  ASSERT_EQ(f->localCount, 2);
  EXPECT_EQ(f->locals[0].initBytes, 8);
  EXPECT_EQ(((int*)f->locals[0].initData)[1], 2);
  EXPECT_EQ(f->locals[1].initBytes, 12);
  int mismatches = 0;
  // Adds 1 for each message that contains the text. Too many and too few values are both reported,
  // hence 2 in the end.
  for (const std::string& m : ReportedMessages()) mismatches += m.find("number of data do not match") != std::string::npos;
  EXPECT_EQ(mismatches, 2);
}

// Erroneous programs: whether compiling goes on, what the error log and the debug output hold.
TEST(ScriptCompiler, ErroneousProgramsGiveTheirMessagesAndLines) {
  std::string fiveParams = "int f(int a, int b, int c, int d, int e)\n{\nreturn a;\n}\n";
  std::string deep;
  // One block more than the 31 that may be nested. The blocks are left open, but the limit is met
  // before the end of the text.
  for (int i = 0; i < 32; ++i) deep += "if (a) {\n";
  std::string many;
  // Two statements more than the 768 a function may hold.
  for (int i = 0; i < 770; ++i) many += "x = 1;\n";
  std::string globals;
  // Sixty-six globals, of which g0 to g63 fit. The first one refused is g64, the name expected in
  // the log.
  for (int i = 0; i < 66; ++i) globals += "int g" + std::to_string(i) + ";\n";
  struct Case {
    std::string source;
    // True does not mean that nothing was reported: an unknown struct, a bad array size, a surplus
    // global or a switch without parentheses is logged and compiling goes on.
    bool ok;
    // In the texts below, "\xb0" is a literal of its own because a hex escape takes in every hex
    // digit that follows it. Written together with the "4" of the line number, it would be read as
    // one larger value.
    const char* log;      // expected in the error log (empty: nothing to check)
    const char* report;   // expected among the reported messages
  } cases[] = {
      {Loop("if x = 1;"), false, "LOOP::Warning ligne n\xb0" "4 [if x = 1;]\r\n", "syntax error..."},
      {Loop("x = 1;\nelse y = 2;"), false, "LOOP::Warning ligne n\xb0" "5 [else y = 2;] no if matching else", "no if matching else..."},
      {Loop("for (i=0;i<10;i+=2) x=1;"), false, "[for(i=0;i<10;i+=2)x=1;] pas de boucle autre que ++ ou --", "syntax error..."},
      {Loop("for i=0 x=1;"), false, "LOOP::Warning ligne n\xb0" "4 [fori=0x=1;]", "syntax error..."},
      {Loop("while x x=1;"), false, "Warning ligne n\xb0" "4 [whilexx=1;]", "syntax error..."},
      {"void LOOP()\n{\nif (a) {\nif (b) {\nx = 1;", false, "LOOP::Erreur d'accolade n\xb0", ""},
      {Loop("x = 1;\nvoid g() {"), false, "LOOP::Warning ligne n\xb0" "5 [void g() {]", "accolades missing ???"},
      {Loop("if (a) { x=1; } else if (b) { y=2; }"), false, "instruction perdue avant {", "syntax error..."},
      {Loop("if (a) if (b) { x=1; } else y=2;"), false, "[if (a) if (b) { x=1;] instruction perdue avant {", "syntax error..."},
      {fiveParams, false, "f::Erreur definition de la fonction [f]", "too many parameters..."},
      {Loop(deep), false, "plus de 31 blocs imbriques", "too many nested blocks..."},
      {Loop(many), false, "plus de 768 instructions", "too many statements..."},
      {globals + Loop("x=1;"), true, "Erreur trop de variables globales [g64]", "too many global variables..."},
      {"struct U u;\n" + Loop("x=1;"), true, "Erreur structure inconnue [U]", "unknown structure..."},
      {"int t[-3];\nint u[0];\n" + Loop("x=1;"), true, "Erreur taille de tableau [t] -3", "bad array size..."},
      {Loop("switch k\nx=1;"), true, "Warning ligne n\xb0" "4 [switchk] bad argument", "syntax error..."},
      {Loop("int x"), false, "LOOP::Erreur ligne n\xb0" "4", "error in definition..."},
      {Loop("struct Q {\nint a;\n}\nx=1;"), false, "", "structure definition inside function..."},
  };
  for (const Case& c : cases) {
    // Some sources run to hundreds of lines, so a failure shows only their start.
    SCOPED_TRACE(c.source.substr(0, 60));
    CScriptProgram program;
    EXPECT_EQ(CompileScript(program, c.source), c.ok);
    if (c.log[0]) {
      EXPECT_NE(strstr(g_ScriptErrorLog, c.log), nullptr) << g_ScriptErrorLog;
    }
    if (c.report[0]) {
      bool found = false;
      // The message may stand anywhere in the list, as one fault can be followed by others.
      for (const std::string& m : ReportedMessages()) found |= m.find(c.report) != std::string::npos;
      EXPECT_TRUE(found);
    }
  }
}

TEST(ScriptCompiler, MessagesCarryTheLineOfTheStatement) {
  CScriptProgram program;
  CompileScript(program, "int g;\n" + Loop("x = 1;\ny = 2;\nif modifier = 2;"));
  // The last message is the one examined, so nothing may be reported after the faulty if.
  const std::vector<std::string> reported = ReportedMessages();
  ASSERT_FALSE(reported.empty());
  // The line in the text: "{", "int g;", header, "{", "x = 1;", "y = 2;", then the fault.
  EXPECT_EQ(reported.back(), "In line 7, \"if modifier = 2;\" -> syntax error...");
}

TEST(ScriptCompiler, ErrorLogNeverOverflows) {
  std::string body;
  // A switch without parentheses is logged without ending the compilation, so the faults pile up
  // in the log. A fault that stopped the compiler would leave just one entry.
  for (int i = 0; i < 400; ++i) body += "switch k\n";
  CScriptProgram program;
  CompileScript(program, Loop(body));
  EXPECT_LT(strlen(g_ScriptErrorLog), (size_t)SCRIPT_ERROR_LOG_SIZE);
}

// A script block in a definition file reads the same with CR LF and LF line ends.
TEST(ScriptCompiler, ScriptBlockInDefinitionFileReadsTheSameWithCrLfAndLf) {
  // The script has an else on a line of its own and a statement split inside its parentheses, "bad
  // = (" and "1);", which must join into bad=(1). AFTER follows the script to show that the reader
  // leaves PROG at the right brace and goes on with the ordinary keywords.
  const std::string text =
      "NOM = x\n"
      "PROG\n{\n"
      "int count = 2;\n"
      "void LOOP()\n{\n"
      "if (THIS.x > 1)\n{\nTHIS.x -= 1;\n}\nelse\n{\nbad = (\n1);\n}\n"
      "for (i=0;i<3;i++) count++;\n"
      "}\n"
      "}\n"
      "AFTER {\nV=5\n}\n";
  std::string shown[2];
  std::string logs[2];
  for (int crlf = 0; crlf < 2; ++crlf) {
    std::string out;
    for (char ch : text) {
      if (ch == '\n' && crlf) out += '\r';
      out += ch;
    }
    // Binary mode, since text mode on Windows would write each '\n' as CR LF and the two files
    // would no longer differ as intended.
    FILE* f = fopen("prog.txt", "wb");
    fwrite(out.data(), 1, out.size(), f);
    fclose(f);
    // Set back to 0 in each round, so the 5 checked below has to be read from this round's file.
    int v = 0;
    DefinitionKeyword table[] = {
        {DEFKEY_SCRIPT, "PROG", nullptr, nullptr, nullptr, nullptr, nullptr},
        {DEFKEY_BLOCK, "AFTER", nullptr, nullptr, nullptr, nullptr, nullptr},
        {DEFKEY_INT, "V", nullptr, &v, nullptr, nullptr, nullptr},
        {DEFKEY_BLOCK_END, "", nullptr, nullptr, nullptr, nullptr, nullptr},
        {DEFKEY_END, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    CScriptProgram program;
    // The keyword table has no field filled in for the program, so the script block finds its
    // target through this global. It must be set before the file is read, and cleared afterwards
    // because program dies at the end of the round.
    g_CurrentScriptProgram = &program;
    EXPECT_TRUE(ReadDefinitionFile(table, "prog.txt"));
    g_CurrentScriptProgram = nullptr;
    ASSERT_NE(program.entryLoop, nullptr);
    EXPECT_EQ(program.globals[0].intInit, 2);
    EXPECT_EQ(v, 5);
    shown[crlf] = ShowStatements(program.entryLoop);
    // Appends the line of each statement, so a CR counted as a line end of its own would make the
    // two strings differ even with equal records.
    for (int i = 0; i < program.entryLoop->statementCount; ++i)
      shown[crlf] += " @" + std::to_string(program.entryLoop->statementLines[i]);
  }
  EXPECT_EQ(shown[0], shown[1]);
  // Equality alone would also hold if both readings went wrong in the same way, so one of them is
  // checked against the expected records.
  EXPECT_NE(shown[0].find("IF(THIS.x>1) THIS.x-=1 ELSE bad=(1) END1 FOR(i=0;i<3;++) count++ NEXT(i)"),
            std::string::npos)
      << shown[0];
}

}  // namespace

// A number written in a declaration is read whole or not at all: beyond its type's range, NaN or
// infinity, it is never stored wrapped or infinite but as 0, with one line naming the line.
TEST(ScriptCompiler, NumbersOutOfRangeOrNotFiniteAreSaidAndGiveZero) {
  struct Case {
    const char* source;  // a global declaration, the first global
    // Comparing an int as a float loses nothing with these values: -2147483648 is a power of two
    // and so exact. It is also the lowest int, which must be accepted without a message.
    float value;         // of its element `at` (an int stored as it is)
    // Points at the bad element or at its neighbour: in "{nan, 1.5}" element 1 must still be 1.5,
    // so a refused number keeps its place and does not end the list.
    int at;
    const char* said;  // the one line's text, or null when nothing is said
  } const cases[] = {
      {"int g = 99999999999;", 0, 0, "line 2: the number 99999999999 is out of range; 0 used"},
      {"int g = 4294967297;", 0, 0, "the number 4294967297 is out of range; 0 used"},
      {"int g = -2147483648;", -2147483648.0f, 0, nullptr},
      {"int g = nan;", 0, 0, "the number nan is not a number; 0 used"},
      {"float g = 2.5;", 2.5f, 0, nullptr},
      {"float g = nan;", 0, 0, "the number nan is not a number; 0 used"},
      {"float g = -inf;", 0, 0, "the number -inf is not a number; 0 used"},
      {"float g = 1e39;", 0, 0, "the number 1e39 is out of range; 0 used"},
      {"int g[2] = {7, 99999999999};", 0, 1, "the number 99999999999 is out of range"},
      {"float g[2] = {nan, 1.5};", 1.5f, 1, "the number nan is not a number"},
      {"vector g = {1, NaN, 3};", 0, 1, "the number NaN is not a number"},
      {"vector g = {1, 2, 3e40};", 0, 2, "the number 3e40 is out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    CScriptProgram program;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(CompileScript(program, std::string(c.source) + "\n" + Loop("x=1;")));
    // Ends the capture before the first ASSERT, which could otherwise leave the test with stderr
    // still redirected.
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_GE(program.globalCount, 1);
    const ScriptVariable& g = program.globals[0];
    // The kind decides which field holds the value. Float arrays and vectors both keep theirs in
    // floatData, so they share the last branch.
    const float stored = g.kind == SCRIPT_VAR_INT         ? (float)g.intInit
                         : g.kind == SCRIPT_VAR_FLOAT       ? g.floatInit
                         : g.kind == SCRIPT_VAR_INT_ARRAY ? (float)g.intData[c.at]
                                                            : g.floatData[c.at];
    EXPECT_EQ(stored, c.value);
    if (c.said) {
      // Exactly one line, so neither a second report of the same number nor an unrelated message
      // gets through.
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_NE(err.find(c.said), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

// An array size beyond the int range is refused as any bad size (it used to wrap: 4294967297
// made an array of one), and a size in a struct or a local struct instance likewise.
TEST(ScriptCompiler, ArraySizesBeyondTheIntRangeAreRefused) {
  // Cut to 32 bits, 4294967298 would be a believable size of 2. In the second source the bad size
  // belongs to a member, and g, declared from that struct, must be missing too.
  for (const char* source : {"int g[4294967297];\n", "struct S\n{\nint a[4294967297];\n}\nstruct S g;\n",
                             "struct S g[4294967298];\n"}) {
    SCOPED_TRACE(source);
    CScriptProgram program;
    testing::internal::CaptureStderr();
    CompileScript(program, std::string(source) + Loop("x=1;\nstruct S k[4294967297];"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("is out of range; 0 used"), std::string::npos) << err;
    EXPECT_EQ(program.globalCount, 0);
    // The refused local leaves LOOP itself compiled, so entryLoop is there to be read.
    EXPECT_EQ(program.entryLoop->localCount, 0);
  }
}

// An array (or array member) of 65,536 elements is declared; one more is refused.
TEST(ScriptCompiler, ArraysUpTo65536ElementsAreDeclared) {
  for (const char* count : {"65536", "65537"}) {
    const bool fits = std::string(count) == "65536";
    for (const std::string& source :
         {std::string("int g[") + count + "];\n" + Loop("x=1;"),
          std::string("struct S\n{\nint a[") + count + "];\n}\nstruct S g;\n" + Loop("x=1;"),
          Loop(std::string("int t[") + count + "];")}) {
      SCOPED_TRACE(source);
      CScriptProgram program;
      CompileScript(program, source);
      const int declared = program.globalCount + program.entryLoop->localCount;
      EXPECT_EQ(declared, fits ? 1 : 0);
    }
  }
}

// A struct instance of 64 MiB is declared (128 elements of 512 KiB); one element more is refused.
TEST(ScriptCompiler, StructInstancesUpTo64MiBAreDeclared) {
  for (const char* count : {"128", "129"}) {
    SCOPED_TRACE(count);
    CScriptProgram program;
    // Both members have the largest size an array may have, so only the number of elements takes
    // the instance over its own limit.
    CompileScript(program, std::string("struct S\n{\nint a[65536];\nint b[65536];\n}\nstruct S s[") + count +
                               "];\n" + Loop("x=1;"));
    ASSERT_EQ(program.globalCount, std::string(count) == "128" ? 1 : 0);
    if (program.globalCount) {
      // Two members of 65,536 ints at 4 bytes make 524,288 bytes, and 128 of those make
      // 67,108,864, which is 64 << 20.
      EXPECT_EQ(program.globals[0].dataBytes, 64 << 20);
    }
  }
}
