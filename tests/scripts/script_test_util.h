// Helpers of the script tests: compile a block of source, show a function's statements.
#pragma once

#include <string>
#include <vector>

#include "foundation/tools.h"
#include "scripts/definition_file.h"
#include "scripts/script_compiler.h"
#include "scripts/script_messages.h"
#include "scripts/script_program.h"

// Compiles "{ source }" into the program, collecting reported messages as texts.
inline bool CompileScript(CScriptProgram& program, const std::string& source) {
  SetScriptDebugMode(2);
  OpenScriptDebugOutput(nullptr);
  Tools stream;
  // The opening brace has a line of its own, so the first line of source is the second line of the
  // stream, one further down than in the caller's text.
  stream.OpenString(("{\n" + source + "\n}\n").c_str());
  // ReadScriptBlock gets only the stream, so the target program is handed over through this
  // global, which must be set before the read. It goes back to null afterwards, so it never
  // outlives the caller's program.
  g_CurrentScriptProgram = &program;
  const bool ok = ReadScriptBlock(&stream);
  g_CurrentScriptProgram = nullptr;
  stream.Close();
  return ok;
}

// Copies the texts in the order of the First/Next walk. The walk takes no cursor argument, so two
// walks cannot be interleaved.
inline std::vector<std::string> ReportedMessages() {
  std::vector<std::string> out;
  for (const char* t = FirstScriptDebugText(); t; t = NextScriptDebugText()) out.push_back(t);
  return out;
}

// A null field shows as an empty string, since building a std::string from a null pointer is
// undefined.
inline std::string Text(const char* t) { return t ? t : ""; }

// One short form per statement, joined by blanks.
inline std::string ShowStatements(const CScriptFunction* f) {
  std::string out;
  for (int i = 0; i < f->statementCount; ++i) {
    const ScriptStatement& s = f->statements[i];
    std::string one;
    switch (s.kind) {
      case TYPE_OPERATION: one = Text(s.target) + Text(s.text) + Text(s.expression); break;
      case TYPE_CONDITION: one = "IF(" + Text(s.text) + ")"; break;
      case TYPE_RETOUR: one = "RET(" + Text(s.expression) + ")"; break;
      case TYPE_ACTION: one = "CALL(" + Text(s.text) + ")"; break;
      // The suffix i marks an implicit body: level 2 gives "END2", or "END2i" with the flag set.
      case TYPE_FINCONDITION: one = "END" + std::to_string(s.level) + (s.implicitBody ? "i" : ""); break;
      case TYPE_FOR:
        one = "FOR(" + Text(s.text) + "=" + Text(s.expression) + ";" + Text(s.extra) + ";" + Text(s.target) + ")";
        break;
      case TYPE_NEXT: one = "NEXT(" + Text(s.text) + ")"; break;
      case TYPE_SWITCH: one = "SWITCH(" + Text(s.text) + ")"; break;
      case TYPE_BREAK: one = "BREAK"; break;
      case TYPE_CASE: one = "CASE(" + Text(s.text) + ")"; break;
      case TYPE_ENDSWITCH: one = "ENDSWITCH"; break;
      case TYPE_ELSE: one = "ELSE"; break;
      case TYPE_WHILE: one = "WHILE(" + Text(s.text) + ")"; break;
      case TYPE_ENDWHILE: one = "ENDWHILE(" + Text(s.text) + ")"; break;
      // An unlisted kind still yields a word, so a comparison fails visibly instead of missing a
      // statement.
      default: one = "?"; break;
    }
    out += (out.empty() ? "" : " ") + one;
  }
  return out;
}
