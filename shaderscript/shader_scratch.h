// The pool of scratch texts in which the operand, expression and shape functions return their
// texts. It is reset before every statement; a text stays valid until then. Each text holds a
// whole statement (1,023 characters), so no operand or part of an expression can overrun one.
#pragma once

constexpr int SCRATCH_TEXT_COUNT = 1024;
constexpr int SCRATCH_TEXT_SIZE = 1024;

// Resets the pool and its exhaustion flag.
void ResetScratchTexts();
// The next free text (empty); once the pool is used up, a spare text and the exhaustion flag.
char* NextScratchText();
// The next text of a second pool of 64-byte texts whose counter no statement resets.
char* NextLastingScratchText();
// True when a statement asked for more texts than the pool holds since the last reset.
bool ScratchTextsExhausted();

// Formats into a scratch text (or any text of SCRATCH_TEXT_SIZE bytes); the arguments may be the
// destination itself.
void ScratchPrintf(char* destination, const char* format, ...) __attribute__((format(printf, 2, 3)));
