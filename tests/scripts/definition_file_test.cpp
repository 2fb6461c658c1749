#include "scripts/definition_file.h"

#include <gtest/gtest.h>

#include "scripts/script_messages.h"
#include "scripts/script_program.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Writes text to a file, with CR LF line ends when asked.
std::string WriteText(const char* name, const std::string& text, bool crlf) {
  std::string out;
  for (char c : text) {
    if (c == '\n' && crlf) out += '\r';
    out += c;
  }
  FILE* f = fopen(name, "wb");
  fwrite(out.data(), 1, out.size(), f);
  fclose(f);
  return name;
}

// Destinations of a table that uses every value kind.
struct AllKinds {
  char* title = nullptr;
  int count = -7;
  int count2 = -7;
  SpriteFrame sprite{};
  float vec4[4] = {9, 9, 9, 9};
  int list[32];
  float speed = -1;
  float pos[3] = {-1, -1, -1};
  float plane[4] = {-1, -1, -1, -1};
  SpriteFrame boxes[8]{};
  char* names[8] = {};
  int rows[8 * 32];
  int boxCapacity = 8;
  int other = -7;

  AllKinds() {
    for (int& i : list) i = 77;
    for (int& i : rows) i = 77;
  }
  ~AllKinds() {
    free(title);
    for (char* n : names) free(n);
  }
};

std::string AllKindsText() {
  return "# a comment line\n"
         "BLOC {\n"
         "  TITRE = \"Le titre\"   # comment\n"
         "  NBRE=12\n"
         "  NBRE2=13\n"
         "  CARRE=(0,0),(31,15)\n"
         "  COULEUR=(0.5,0.25,1,0.75)\n"
         "  VEC=(1,2,3,4)\n"
         "  LISTE=5,6,7\n"
         "  VITESSE=2.5\n"
         "  POS=(1, 2, 3)\n"
         "  PLAN=(4,3,2,1)\n"
         "  BOX:3\n"
         "  {\n"
         "    DEF=(2,4),(6,8)\n"
         "    NOM=\"trois\"\n"
         "    L=1,2\n"
         "  }\n"
         "  BOX\n"
         "  {\n"
         "    DEF=(0,0),(1,1)\n"
         "  }\n"
         "}\n"
         "AUTRE {\n VAL=4 }\n"
         "end\n";
}

DefinitionKeyword* MakeAllKindsTable(AllKinds& d) {
  static DefinitionKeyword table[24];
  int i = 0;
  table[i++] = {DEFKEY_BLOCK, "BLOC", nullptr, nullptr, nullptr, nullptr, nullptr};
  table[i++] = {DEFKEY_STRING, "TITRE", &d.title, nullptr, nullptr, nullptr, nullptr};
  table[i++] = {DEFKEY_INT, "NBRE", nullptr, &d.count, nullptr, nullptr, nullptr};
  table[i++] = {DEFKEY_KEY4, "IGNORE", nullptr, nullptr, nullptr, nullptr, nullptr};
  table[i++] = {DEFKEY_RECT, "CARRE", nullptr, nullptr, &d.sprite, nullptr, nullptr};
  table[i++] = {DEFKEY_COLOR, "COULEUR", nullptr, nullptr, &d.sprite, nullptr, nullptr};
  table[i++] = {DEFKEY_VEC4, "VEC", nullptr, nullptr, nullptr, d.vec4, nullptr};
  table[i++] = {DEFKEY_INT_LIST, "LISTE", nullptr, d.list, nullptr, nullptr, nullptr};
  table[i++] = {DEFKEY_FLOAT, "VITESSE", nullptr, nullptr, nullptr, nullptr, &d.speed};
  table[i++] = {DEFKEY_VEC3, "POS", nullptr, nullptr, nullptr, nullptr, d.pos};
  table[i++] = {DEFKEY_VEC4F, "PLAN", nullptr, nullptr, nullptr, nullptr, d.plane};
  table[i++] = {DEFKEY_SUBBLOCK, "BOX", nullptr, &d.boxCapacity, nullptr, nullptr, nullptr};
  table[i++] = {DEFKEY_RECT, "DEF", nullptr, nullptr, d.boxes, nullptr, nullptr};
  table[i++] = {DEFKEY_STRING, "NOM", d.names, nullptr, nullptr, nullptr, nullptr};
  table[i++] = {DEFKEY_INT_LIST, "L", nullptr, d.rows, nullptr, nullptr, nullptr};
  table[i++] = {DEFKEY_SUBBLOCK_END, "BOX", nullptr, nullptr, nullptr, nullptr, nullptr};
  table[i++] = {DEFKEY_BLOCK_END, "BLOC", nullptr, nullptr, nullptr, nullptr, nullptr};
  table[i++] = {DEFKEY_BLOCK, "AUTRE", nullptr, nullptr, nullptr, nullptr, nullptr};
  table[i++] = {DEFKEY_INT, "VAL", nullptr, &d.other, nullptr, nullptr, nullptr};
  table[i++] = {DEFKEY_BLOCK_END, "AUTRE", nullptr, nullptr, nullptr, nullptr, nullptr};
  table[i++] = {DEFKEY_END, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return table;
}

void ExpectAllKinds(const AllKinds& d) {
  ASSERT_NE(d.title, nullptr);
  EXPECT_STREQ(d.title, "Le titre");
  EXPECT_EQ(d.count, 12);  // NBRE2 does not match NBRE
  EXPECT_FLOAT_EQ(d.sprite.u0, 0);
  EXPECT_FLOAT_EQ(d.sprite.u1, 31);
  EXPECT_FLOAT_EQ(d.sprite.v1, 15);
  EXPECT_EQ(d.sprite.slot, 1);
  EXPECT_FLOAT_EQ(d.sprite.r, 0.5f);
  EXPECT_FLOAT_EQ(d.sprite.a, 0.75f);
  EXPECT_FLOAT_EQ(d.vec4[3], 4);
  EXPECT_EQ(d.list[0], 5);
  EXPECT_EQ(d.list[2], 7);
  EXPECT_EQ(d.list[3], -1);
  EXPECT_EQ(d.list[4], 77);
  EXPECT_FLOAT_EQ(d.speed, 2.5f);
  EXPECT_FLOAT_EQ(d.pos[2], 3);
  EXPECT_FLOAT_EQ(d.plane[0], 4);
  EXPECT_FLOAT_EQ(d.boxes[3].u0, 2);
  EXPECT_FLOAT_EQ(d.boxes[3].v1, 8);
  EXPECT_EQ(d.boxes[3].slot, 1);
  EXPECT_FLOAT_EQ(d.boxes[0].u1, 1);  // BOX without ':' is element 0
  ASSERT_NE(d.names[3], nullptr);
  EXPECT_STREQ(d.names[3], "trois");
  EXPECT_EQ(d.rows[3 * 32 + 0], 1);
  EXPECT_EQ(d.rows[3 * 32 + 1], 2);
  EXPECT_EQ(d.rows[3 * 32 + 2], -1);
  EXPECT_EQ(d.other, 4);
}

TEST(DefinitionFile, EveryValueKindReadsTheSameWithCrLfAndLf) {
  for (bool crlf : {true, false}) {
    SCOPED_TRACE(crlf ? "CR LF" : "LF");
    AllKinds d;
    DefinitionKeyword* table = MakeAllKindsTable(d);
    ASSERT_TRUE(ReadDefinitionFile(table, WriteText("allkinds.txt", AllKindsText(), crlf).c_str()));
    ExpectAllKinds(d);
  }
}

TEST(DefinitionFile, MissingFileChangesNothingAndFails) {
  AllKinds d;
  EXPECT_FALSE(ReadDefinitionFile(MakeAllKindsTable(d), "no/such/file.txt"));
  EXPECT_EQ(d.count, -7);
}

// Reads a one-block file into a table of one int, one int list and a sub-block of rects.
struct Small {
  int x = -7;
  int y = -7;
  int list[40];
  SpriteFrame boxes[4]{};
  int capacity = 4;
  char* name = nullptr;
  Small() {
    for (int& i : list) i = 77;
  }
  ~Small() { free(name); }
  void Read(const std::string& text) {
    DefinitionKeyword table[] = {
        {DEFKEY_BLOCK, "B", nullptr, nullptr, nullptr, nullptr, nullptr},
        {DEFKEY_INT, "X", nullptr, &x, nullptr, nullptr, nullptr},
        {DEFKEY_INT, "Y", nullptr, &y, nullptr, nullptr, nullptr},
        {DEFKEY_STRING, "S", &name, nullptr, nullptr, nullptr, nullptr},
        {DEFKEY_INT_LIST, "LIST", nullptr, list, nullptr, nullptr, nullptr},
        {DEFKEY_SUBBLOCK, "BOX", nullptr, &capacity, nullptr, nullptr, nullptr},
        {DEFKEY_RECT, "DEF", nullptr, nullptr, boxes, nullptr, nullptr},
        {DEFKEY_SUBBLOCK_END, "", nullptr, nullptr, nullptr, nullptr, nullptr},
        {DEFKEY_BLOCK_END, "", nullptr, nullptr, nullptr, nullptr, nullptr},
        {DEFKEY_END, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    ReadDefinitionFile(table, WriteText("small.txt", text, true).c_str());
  }
};

TEST(DefinitionFile, IntListForms) {
  struct Case {
    const char* value;
    int expect[4];
  } cases[] = {
      {"5", {77, 77, 77, 77}},
      {"5,6", {5, 6, -1, 77}},
      {"5,", {5, 77, -1, 77}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Small s;
    s.Read(std::string("B {\nLIST=") + c.value + "\n}\n");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.list[i], c.expect[i]) << i;
  }
}

TEST(DefinitionFile, LongIntListIsCutToItsRow) {
  std::string values;
  for (int i = 0; i < 40; ++i) values += std::to_string(i) + (i < 39 ? "," : "");
  Small s;
  s.Read("B {\nLIST=" + values + "\n}\n");
  EXPECT_EQ(s.list[30], 30);
  EXPECT_EQ(s.list[31], -1);
  EXPECT_EQ(s.list[32], 77);
}

TEST(DefinitionFile, SubBlockIndexOutsideTheDestinationIsIgnored) {
  Small s;
  s.Read("B {\nBOX:4\n{\nDEF=(1,1),(2,2)\n}\nBOX:-1\n{\nDEF=(1,1),(2,2)\n}\nBOX:2\n{\nDEF=(3,3),(4,4)\n}\nX=5\n}\n");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.boxes[i].slot, i == 2 ? 1 : 0) << i;
  EXPECT_EQ(s.x, 5);  // reading went on after the refused sub-blocks
}

TEST(DefinitionFile, BlockLinesAndValueForms) {
  struct Case {
    const char* text;
    int x, y;
  } cases[] = {
      {"B {\nX=1 }\nY=2\n}\n", 1, -7},                   // a '}' on an entry line ends the block after it
      {"B\n{\nX = 3\n}\n", 3, -7},                      // blanks around '=' and before a number
      {"B {\nX=1\n}\nB {\nY=2\n}\n", 1, 2},             // a block may come again
      {"#----\nB {\nX=4\n}\n", 4, -7},                  // a comment word ending its line eats nothing more
      {"# text B {\nB {\nX=5\n}\n", 5, -7},             // the rest of a comment line is skipped
      {"B {\nS=\"a } b\"\nX=6\n}\n", 6, -7},            // '}' inside quotes does not close the block
      {"B {\nX=7 # }\nY=8\n}\n", 7, 8},                 // nor does one inside a comment
      {"XBX {\nX=9\n}\n", 9, -7},                       // a word containing a keyword opens it
      {"B {\nX=1\n}\nY", 1, -7},                        // last word without a line end is not examined
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Small s;
    s.Read(c.text);
    EXPECT_EQ(s.x, c.x);
    EXPECT_EQ(s.y, c.y);
  }
}

// A value that does not read whole as its kind (an int beyond the int range, NaN or infinity,
// fewer numbers than its form) is not stored: one line names the file, the key and the value,
// and the destination keeps what it held. So do the other faults of a file: an over-long word, a
// sub-block index beyond the int range, a file that ends inside a block.
TEST(DefinitionFile, FaultyValuesKeepTheDestinationAndNameFileAndKey) {
  struct Case {
    const char* text;
    const char* line;  // what the one line says after the file's name
    int x;
    int boxSlot;  // of box 2
    int list0;
  };
  const Case cases[] = {
      {"B {\nX=99999999999\n}\n", "X 99999999999 is out of range; -7 kept", -7, 0, 77},
      {"B {\nX=2147483648\n}\n", "X 2147483648 is out of range; -7 kept", -7, 0, 77},
      {"B {\nX=-2147483648\n}\n", nullptr, -2147483647 - 1, 0, 77},
      {"B {\nX= nan\n}\n", "X nan is not a number; -7 kept", -7, 0, 77},
      {"B {\nX=-inf\n}\n", "X -inf is not a number; -7 kept", -7, 0, 77},
      {"B {\nX=\n}\n", "X (nothing) is not a number; -7 kept", -7, 0, 77},
      {"B {\nX=12abc\n}\n", nullptr, 12, 0, 77},
      {"B {\nBOX:2\n{\nDEF=(1,1),(2,nan)\n}\n}\n", "BOX:2 DEF (1,1),(2,nan) is not a number; ignored", -7, 0, 77},
      {"B {\nBOX:2\n{\nDEF=(1,1),(2,1e39)\n}\n}\n", "BOX:2 DEF (1,1),(2,1e39) is out of range; ignored", -7, 0, 77},
      {"B {\nBOX:2\n{\nDEF=(1,1),(2\n}\n}\n", "BOX:2 DEF (1,1),(2 is not of the form (n,n),(n,n); ignored", -7, 0,
       77},
      {"B {\nBOX:2\n{\nDEF=(1,1),(2,1e30)\n}\n}\n", nullptr, -7, 1, 77},
      {"B {\nLIST=5,99999999999\n}\n", "LIST 5,99999999999: the piece 99999999999 is out of range; the list is ignored",
       -7, 0, 77},
      {"B {\nBOX:99999999999\n{\nDEF=(1,1),(2,2)\n}\nX=1\n}\n", "BOX:99999999999 is out of range; ignored", 1, 0, 77},
      {"B {\nBOX:2\n{\nDEF=(1,1),(2,2)\n", "the file ends inside BOX:2 (no closing '}'); it may be cut short", -7, 1, 77},
      {"B {\nX=1\n", "the file ends inside B (no closing '}'); it may be cut short", 1, 0, 77},
      {"B {\nX=9999999999", "the file ends inside B (no closing '}'); it may be cut short", -7, 0, 77},
      {"B\n", "the file ends inside B (no '{'); it may be cut short", -7, 0, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Small s;
    testing::internal::CaptureStderr();
    s.Read(c.text);
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.line) {
      EXPECT_EQ(err, std::string("small.txt: ") + c.line + "\n");
    } else {
      EXPECT_EQ(err, "");
    }
    EXPECT_EQ(s.x, c.x);
    EXPECT_EQ(s.boxes[2].slot, c.boxSlot);
    EXPECT_EQ(s.list[0], c.list0);
  }
}

// The numbers before the first that does not match the form are stored, the rest keep their
// values; a rectangle is stored whole or not at all, so that its conversion is never applied to
// what it held before.
TEST(DefinitionFile, NumbersBeforeAMismatchAreStored) {
  AllKinds d;
  d.sprite.u1 = 6;
  const std::string text =
      "BLOC {\n POS=(1,2,x)\n COULEUR=(0.5,0.25\n PLAN=(4,3\n VEC=(7\n CARRE=(1,2),(3\n}\n";
  testing::internal::CaptureStderr();
  ASSERT_TRUE(ReadDefinitionFile(MakeAllKindsTable(d), WriteText("partial.txt", text, false).c_str()));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 5) << err;
  const float pos[3] = {1, 2, -1}, plane[4] = {4, 3, -1, -1}, vec4[4] = {7, 9, 9, 9};
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(d.pos[i], pos[i]) << i;
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(d.plane[i], plane[i]) << i;
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(d.vec4[i], vec4[i]) << i;
  EXPECT_FLOAT_EQ(d.sprite.r, 0.5f);
  EXPECT_FLOAT_EQ(d.sprite.g, 0.25f);
  EXPECT_FLOAT_EQ(d.sprite.b, 0);
  EXPECT_FLOAT_EQ(d.sprite.u0, 0);
  EXPECT_FLOAT_EQ(d.sprite.u1, 6);
  EXPECT_EQ(d.sprite.slot, 0);
}

TEST(DefinitionFile, StringWithoutTwoQuotesIsRefused) {
  Small s;
  s.Read("B {\nS=\"open\nX=1\n}\n");
  EXPECT_EQ(s.name, nullptr);
  EXPECT_EQ(s.x, 1);
}

// A string given again replaces the text before it, which is freed (the leak check of the
// sanitizer build sees a lost first copy), in one record and in a block that comes again.
TEST(DefinitionFile, StringGivenAgainReplacesTheFirst) {
  Small s;
  s.Read("B {\nS=\"one\"\nS=\"two\"\n}\n");
  ASSERT_NE(s.name, nullptr);
  EXPECT_STREQ(s.name, "two");
  s.Read("B {\nS=\"three\"\n}\n");
  ASSERT_NE(s.name, nullptr);
  EXPECT_STREQ(s.name, "three");
}

TEST(DefinitionFile, OverLongWordIsSkippedWithALineNamingTheFile) {
  Small s;
  testing::internal::CaptureStderr();
  s.Read(std::string(600, 'B') + " {\nX=1\n}\nB {\nY=2\n}\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "small.txt: a word of more than 511 characters is skipped\n");
  EXPECT_EQ(s.x, -7);  // the long word holds the keyword but is refused; its block is not read
  EXPECT_EQ(s.y, 2);
}

TEST(DefinitionFile, LongerKeywordWinsAndRectangleSettingsApply) {
  int a = 0, b = 0;
  DefinitionKeyword table[] = {
      {DEFKEY_BLOCK, "BRIQUES", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_INT, "V", nullptr, &a, nullptr, nullptr, nullptr},
      {DEFKEY_BLOCK_END, "", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_BLOCK, "BRIQUES3D", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_INT, "V", nullptr, &b, nullptr, nullptr, nullptr},
      {DEFKEY_BLOCK_END, "", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_END, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  ReadDefinitionFile(table, WriteText("order.txt", "BRIQUES3D {\nV=3\n}\nXBRIQUESX {\nV=4\n}\n", false).c_str());
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 3);

  SpriteFrame sprite{};
  DefinitionKeyword rect[] = {
      {DEFKEY_BLOCK, "R", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_RECT, "DEF", nullptr, nullptr, &sprite, nullptr, nullptr},
      {DEFKEY_BLOCK_END, "", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_END, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  g_DefRectEndOffsetX = 1;
  g_DefRectEndOffsetY = 1;
  g_DefRectScale = 255;
  ReadDefinitionFile(rect, WriteText("rect.txt", "R {\nDEF=(0,0),(256,256)\n}\n", false).c_str());
  g_DefRectEndOffsetX = g_DefRectEndOffsetY = 0;
  g_DefRectScale = 1;
  EXPECT_FLOAT_EQ(sprite.u1, 1.0f);
  EXPECT_FLOAT_EQ(sprite.v1, 1.0f);
  // A scale of 0 leaves the corners unscaled rather than infinite.
  g_DefRectScale = 0;
  ReadDefinitionFile(rect, WriteText("rect.txt", "R {\nDEF=(0,0),(32,16)\n}\n", false).c_str());
  g_DefRectScale = 1;
  EXPECT_FLOAT_EQ(sprite.u1, 32.0f);
  EXPECT_FLOAT_EQ(sprite.v1, 16.0f);
}

}  // namespace

namespace {

TEST(DefinitionFile, PathsAreMatchedWithoutRegardToCase) {
  FILE* f = fopen("casefile.txt", "wb");
  fputs("B {\nX=3\n}\n", f);
  fclose(f);
  int x = 0;
  DefinitionKeyword table[] = {
      {DEFKEY_BLOCK, "B", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_INT, "X", nullptr, &x, nullptr, nullptr, nullptr},
      {DEFKEY_BLOCK_END, "", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_END, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  EXPECT_TRUE(ReadDefinitionFile(table, "CaseFile.TXT"));
  EXPECT_EQ(x, 3);
}

}  // namespace

TEST(DefinitionFile, SubBlockKeywordWithoutCapacityIsReportedAndWritesNothing) {
  SpriteFrame boxes[2] = {};
  int x = 0;
  DefinitionKeyword table[] = {
      {DEFKEY_BLOCK, "B", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_INT, "X", nullptr, &x, nullptr, nullptr, nullptr},
      {DEFKEY_SUBBLOCK, "BOX", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_RECT, "DEF", nullptr, nullptr, boxes, nullptr, nullptr},
      {DEFKEY_SUBBLOCK_END, "", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_BLOCK_END, "", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_END, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  const std::string path =
      WriteText("nocap.txt", "B {\nBOX:100\n{\nDEF=(1,1),(2,2)\n}\nBOX:0\n{\nDEF=(1,1),(2,2)\n}\nX=5\n}\n", true);
  testing::internal::CaptureStderr();
  ReadDefinitionFile(table, path.c_str());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("BOX"), std::string::npos);
  EXPECT_EQ(boxes[0].slot, 0);
  EXPECT_EQ(boxes[1].slot, 0);
  EXPECT_EQ(x, 5);
}

// A script block read with no program to compile into is compiled and dropped, so that its
// lines are not taken for keywords; the file goes on after it.
TEST(DefinitionFile, ScriptBlockWithoutAProgramIsDroppedAndReadingGoesOn) {
  int x = 0;
  DefinitionKeyword table[] = {
      {DEFKEY_SCRIPT, "PROG", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_BLOCK, "B", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_INT, "X", nullptr, &x, nullptr, nullptr, nullptr},
      {DEFKEY_BLOCK_END, "", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_END, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  g_CurrentScriptProgram = nullptr;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(ReadDefinitionFile(
      table, WriteText("noprog.txt", "PROG\n{\nint B;\nvoid LOOP()\n{\nX = 3;\n}\n}\nB {\nX=4\n}\n", false).c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "noprog.txt: script block PROG without a program; ignored\n");
  EXPECT_EQ(x, 4);
  EXPECT_EQ(g_CurrentScriptProgram, nullptr);
}

// The lines about a script read from a file name the file: a name its tables do not hold, when it
// is linked, and a fault while it runs.
TEST(DefinitionFile, ScriptLinesNameTheFile) {
  DefinitionKeyword table[] = {
      {DEFKEY_SCRIPT, "PROG", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_END, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  const std::string path = WriteText("prog.txt",
                                     "PROG\n{\nint t[3];\nvoid LOOP()\n{\nint k;\nk = NOSUCH;\nk = 5;\nt[k] = 1;\n}\n}\n", false);
  CScriptProgram program;
  g_CurrentScriptProgram = &program;
  ASSERT_TRUE(ReadDefinitionFile(table, path.c_str()));
  g_CurrentScriptProgram = nullptr;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(program.Link(nullptr, nullptr));
  const std::string linked = testing::internal::GetCapturedStderr();
  EXPECT_EQ(linked.rfind("prog.txt: script LOOP, line ", 0), 0u) << linked;
  EXPECT_NE(linked.find(": unknown name NOSUCH\n"), std::string::npos) << linked;
  int host[4] = {};
  testing::internal::CaptureStderr();
  program.RunLoop(host);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "prog.txt: script LOOP: index outside an array (5); the call is stopped\n");
}

// Every line about a script gives the line of the file the fault stands on, whether the script
// fills the file or follows a definition block, near its start or deep in it, with LF or CR LF.
// The form of each case's line holds %d where the line number goes; the fault stands on the
// line that holds the case's mark.
TEST(DefinitionFile, ScriptLinesGiveTheLineInTheFile) {
  int lives = 0;
  DefinitionKeyword table[] = {
      {DEFKEY_BLOCK, "DEF", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_INT, "VIE", nullptr, &lives, nullptr, nullptr, nullptr},
      {DEFKEY_BLOCK_END, "DEF", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_SCRIPT, "PROG", nullptr, nullptr, nullptr, nullptr, nullptr},
      {DEFKEY_END, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  const std::string header = "# a comment\n\nDEF\n{\n\tVIE=2\n\tTIR=3\n}\n";
  std::string deep;
  for (int i = 0; i < 60; ++i) deep += "\tk = k + 1;\n\n";
  struct Case {
    std::string text;
    const char* mark;
    const char* form;
  } const cases[] = {
      {"PROG\n{\nvoid LOOP()\n{\nk = NOSUCH;\n}\n}\n", "NOSUCH", "prog.txt: script LOOP, line %d: unknown name NOSUCH\n"},
      {header + "PROG\n{\nvoid LOOP()\n{\n\tint k;\n\tk = NOSUCH;\n}\n}\n", "NOSUCH",
       "prog.txt: script LOOP, line %d: unknown name NOSUCH\n"},
      {header + "PROG\n{\nint g;\n\nvoid LOOP()\n{\n\tint k;\n" + deep + "\tk = NOSUCH;\n}\n}\n", "NOSUCH",
       "prog.txt: script LOOP, line %d: unknown name NOSUCH\n"},
      {header + "PROG\n{\nvoid LOOP()\n{\n\tint k;\n" + deep + "\tif k = 1;\n}\n}\n", "if k",
       "In line %d, \" if k = 1;\" -> syntax error..."},
      {header + "PROG\n{\nvoid LOOP()\n{\n" + deep + "\tif k = 1;\n}\n}\n", "if k", "LOOP::Warning ligne n\xb0%d ["},
      {header + "PROG\n{\nint g = 99999999999;\nvoid LOOP()\n{\n}\n}\n", "9999",
       "prog.txt: script line %d: the number 99999999999 is out of range; 0 used\n"},
      {header + "PROG\n{\nvoid LOOP()\n{\n\tfloat t[3] = {1.5,\n\t\t2.5,\n\t\tnan};\n}\n}\n", "nan",
       "prog.txt: script line %d: the number nan is not a number; 0 used\n"},
      {header + "PROG\n{\nint g;\nvoid LOOP()\n{\n\tg = 1;\n\tg = 99999999999 + 1;\n}\n}\n", "9999",
       "prog.txt: script line %d: the number 99999999999 is out of range; 2147483647 used\n"},
      {header + "PROG\n{\nfloat f;\nvoid LOOP()\n{\n\tf = 2.0 * 1000000000000000000000000000000000000000.5;\n}\n}\n", "1000000000000000000000000000000000000000",
       "prog.txt: script line %d: the number 1000000000000000000000000000000000000000... is out of range; 3.40282e+38 used\n"},
  };
  for (const Case& c : cases) {
    const size_t at = c.text.find(c.mark);
    ASSERT_NE(at, std::string::npos);
    const int line = 1 + (int)std::count(c.text.begin(), c.text.begin() + (long)at, '\n');
    char expected[160];
    snprintf(expected, sizeof expected, c.form, line);
    for (bool crlf : {false, true}) {
      SCOPED_TRACE(c.text.substr(at > 40 ? at - 40 : 0, 60) + (crlf ? " (CR LF)" : " (LF)"));
      const std::string path = WriteText("prog.txt", c.text, crlf);
      SetScriptDebugMode(2);
      OpenScriptDebugOutput(nullptr);
      CScriptProgram program;
      g_CurrentScriptProgram = &program;
      testing::internal::CaptureStderr();
      ASSERT_TRUE(ReadDefinitionFile(table, path.c_str()));
      g_CurrentScriptProgram = nullptr;
      program.Link(nullptr, nullptr);
      std::string said = testing::internal::GetCapturedStderr() + g_ScriptErrorLog;
      for (const char* t = FirstScriptDebugText(); t; t = NextScriptDebugText()) said += t;
      EXPECT_NE(said.find(expected), std::string::npos) << "expected: " << expected << "\nsaid:\n" << said;
      FreeScriptDebugList();
      SetScriptDebugMode(0);
    }
  }
}
