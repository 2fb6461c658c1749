// The list instances of the shader-script compiler: output lines, and the operand caches keyed by
// the operand text as written in the script.
#pragma once

#include "foundation/list.h"
#include "shaderscript/shader_text.h"

#include <cstdio>

// A resolved operand: kind 1 constant, 2 temporary of a variable, 3 vertex input, 4 output.
struct ResolvedOperand
{
    int kind;
    char text[128];
    unsigned char flag;

    // Copies a text into the operand's text (cut to fit).
    ResolvedOperand& Assign(const char* source)
    {
        snprintf(text, sizeof(text), "%s", source);
        return *this;
    }
};

using ShaderLineList = CList<ShaderLine>;
using ShaderLineNode = CListNode<ShaderLine>;
using OperandCache = CKeyedList<ResolvedOperand, KeyText>;

inline void OperandCacheClear(OperandCache* cache)
{
    cache->Clear();
}

// The resolved operand stored under a key, or null.
inline const ResolvedOperand* OperandCacheFind(OperandCache* cache, const char* key)
{
    const OperandCache::Node* node = cache->Find(key);
    return node != nullptr ? &node->value : nullptr;
}

inline void OperandCacheAdd(OperandCache* cache, const char* key, const ResolvedOperand& operand)
{
    cache->AddKey(key, operand);
}

// The last element whose resolved text (not the key) equals the text, or null.
inline const ResolvedOperand* OperandCacheFindByText(OperandCache* cache, const char* text)
{
    const ResolvedOperand* found = nullptr;
    for (const OperandCache::Node* node = cache->first; node != nullptr; node = node->next)
        if (TextEquals(node->value.text, text))
            found = &node->value;
    return found;
}
