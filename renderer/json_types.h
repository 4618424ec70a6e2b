// The types of the renderers' JSON documents: RapidJSON's, on a heap that
// throws std::bad_alloc when memory runs out.
#pragma once

#include <rapidjson/document.h>

#include <cstdlib>
#include <new>

// RapidJSON's own heap hands back null when memory runs out, and RapidJSON
// writes through it: into its parse stacks, into the chunks of a document's
// pool. This one throws instead. The parser's stacks and the pool free their
// blocks in their destructors, so the exception leaves nothing behind on its
// way out of a parse.
class JsonHeap {
public:
    static const bool kNeedFree = true;

    void* Malloc(size_t size) {
        if (size == 0) return nullptr;
        void* block = std::malloc(size);
        if (block == nullptr) throw std::bad_alloc();
        return block;
    }
    void* Realloc(void* block, size_t, size_t newSize) {
        if (newSize == 0) {
            std::free(block);
            return nullptr;
        }
        void* grown = std::realloc(block, newSize);
        if (grown == nullptr) throw std::bad_alloc();  // the block stays the caller's
        return grown;
    }
    static void Free(void* block) { std::free(block); }
};

using JsonPool = rapidjson::MemoryPoolAllocator<JsonHeap>;
using JsonValue = rapidjson::GenericValue<rapidjson::UTF8<>, JsonPool>;
// A document: its root JsonValue, with the pool it is kept in and a parse stack.
using JsonTree = rapidjson::GenericDocument<rapidjson::UTF8<>, JsonPool, JsonHeap>;
using JsonReader = rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, JsonHeap>;
