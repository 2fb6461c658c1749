// Small files the shell tests write into their working folder.
#pragma once

#include <string>

// Writes text to path, creating the folders on the way.
void WriteTextFile(const std::string& path, const std::string& text);
std::string ReadTextFile(const std::string& path);
// A menu-text file of `count` entries "<prefix> <n>" closed by "END"; line 58 reads "Player".
std::string MenuTextFile(const std::string& prefix, int count = 100);
// Moves into a new folder of this name under the current one.
void EnterNewFolder(const std::string& name);
