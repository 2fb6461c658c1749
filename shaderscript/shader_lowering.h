// Reading of the code sections of a script: statements joined, compound assignments written out,
// and if/else blocks lowered to straight-line arithmetic on two predicate components.
#pragma once

// Element of the flow-variable list: the values a variable takes in the two branches of an if
// block, or the jump that the block holds.
struct FlowVariable
{
    char* thenText;
    char* elseText;
    const char* breakTag;
    const char* continueTag;
    const char* discardTag;
    int branch;

    void Clear();
    void Release();
    void SetBreak();
    void SetContinue();
    void SetDiscard();
    void SetThenText(const char* text);
    void SetElseText(const char* text);
};

// Each returns a malloc'ed text that the caller frees; statements are separated by line feeds.
char* ReadCodeSection(const char* script, int* position);
char* ReadMacroSection(const char* script, int* position);
char* ExpandCompoundAssignments(const char* text);
char* BraceSingleIfs(const char* text);
char* LowerIfElse(const char* text);
