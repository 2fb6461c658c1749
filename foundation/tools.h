#pragma once
// Text stream through which definition files, behaviour scripts and text tables are read: a
// file read whole into memory (plain or in a "zzz"/"zzw" packed container) or a copy of a
// string, handed out as lines, words and double-quoted strings with a running line count.
//
// Lines end at CR, LF or CR LF, so a file saved by a Linux editor reads the same as one
// written on Windows.

#include <cstdio>

struct Tools {
    int kind;              // 0 = not open, 1 = stdio file read as it goes, 2 = buffer in memory
    FILE* file;            // the file of kind 1
    char* data;            // the buffer of kind 2 (malloc, owned by the stream)
    unsigned int pos;      // read position in data
    unsigned int size;     // bytes of text in data
    int sourceLength;      // length of the string given to OpenString
    int lineCount;         // lines read so far
    unsigned int savedPos; // position and line count kept by SavePosition
    int savedLineCount;

    Tools();

    // Reads the file whole into memory; packed containers are unpacked and a UTF-8 byte-order
    // mark before the text is left out. On failure prints one line on stderr, leaves the stream
    // as it was and returns 0; returns 1 on success.
    int FileOpen(const char* path);
    // Makes the stream a memory stream over a copy of text, each LF turned into CR LF and a
    // zero byte after it that counts in size.
    void OpenString(const char* text);

    // Copies the next line (at most maxLength - 1 bytes, the rest of a longer line is lost).
    // At the end of the data the destination is left unchanged; the line count always rises.
    void ReadLine(char* destination, int maxLength);
    // Reads the next blank-separated word; at most capacity - 1 bytes are kept and the rest of
    // a longer word is skipped. Returns the new position, 0 when the stream was at its end.
    int ReadWord(char* destination, int capacity);
    template <int N> int ReadWord(char (&destination)[N]) { return ReadWord(destination, N); }
    // After ReadWord on a memory stream: counts the line end that ended the word (ReadWord
    // steps past it uncounted) and steps over the LF of a CR LF pair that ended it, so that what
    // is read next starts on the next line and is said by its line number in the file.
    void FinishWordLine();
    // Reads a double-quoted string that may span several words and lines into a new 512-byte
    // malloc buffer that the caller frees; "" at the end of the stream.
    char* ReadQuotedString();
    static bool HasSingleQuote(const char* text);

    void Close();
    int GetLineCount() const { return lineCount; }
    // A stdio stream is at its end when its end-of-file flag is set, a memory stream when the
    // position has reached the size; a stream that is not open is at its end.
    bool IsAtEnd() const;
    void SavePosition() {
        savedPos = pos;
        savedLineCount = lineCount;
    }
    void RestorePosition() {
        pos = savedPos;
        lineCount = savedLineCount;
    }
    // True when the byte at p ends a line for the line count: a CR, or an LF that does not
    // follow a CR (the LF of CR LF belongs to the CR).
    bool IsLineEndAt(unsigned int p) const;

private:
    void TakeBuffer(char* buffer, unsigned int length);
};

// The path with A to Z made lower case and backslashes made slashes, in one static buffer that
// the next call overwrites.
char* NormalizePath(const char* path);
