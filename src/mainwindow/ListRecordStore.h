#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <memory>
#include <vector>

// The listed records of the file list, back to back in chunks. A record is two numbers and four
// texts, each ending in 0x00 (name, created, original size, added). The three texts after the
// name are kept once when they repeat: a record whose text equals the same text of the record
// that last stored it refers to that one instead (a listing's entries mostly share their
// dates). The name is always stored whole, right after the numbers.
class ListRecordStore {
public:
    using Handle = uint32_t;

    // Stores a record's bytes: the numbers and the four texts (a text missing its terminator
    // ends with the record).
    Handle add(QByteArrayView record);
    // The record's bytes as they were added.
    QByteArray record(Handle at) const;
    // The record's name with its terminator, inside the store.
    const char *name(Handle at) const { return bytesAt(at) + NumbersSize; }
    void clear();

private:
    static constexpr int ChunkBits = 20;
    static constexpr uint32_t ChunkSize = 1u << ChunkBits;
    static constexpr int NumbersSize = 8;
    static constexpr int SharedTexts = 3;  // created, original size, added
    static constexpr int ReferenceSize = int(sizeof(Handle));

    const char *bytesAt(Handle at) const
    {
        return chunks_[at >> ChunkBits].get() + (at & (ChunkSize - 1));
    }
    char *reserve(uint32_t size);
    // The text of a record's field that starts at `p`, given whole or by reference, and the
    // place after it.
    const char *textAt(const char *p, bool referred, const char **next) const;

    std::vector<std::unique_ptr<char[]>> chunks_;
    uint32_t chunkUsed_ = 0;
    Handle lastText_[SharedTexts] = {};
    bool haveLast_ = false;
};
