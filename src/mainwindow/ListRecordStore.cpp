/*
 * Packs file-list records back to back in 1 MiB chunks and hands out 32-bit handles whose top bits
 * pick the chunk and whose low 20 bits give the offset in it. add splits a record into its
 * numbers, its name and three texts. Each text that equals the last whole copy of that text is
 * written as a 4-byte handle to that copy, and a bit in a flag byte after the name marks it.
 * record walks the same layout back into the bytes as given. lastText_ and haveLast_ carry state
 * from one add to the next, and clear drops that state together with the chunks.
 */
#include "ListRecordStore.h"

#include <cstring>
#include <stdexcept>

namespace {

// The text at `p` up to its terminator, or to `end` when it has none.
QByteArrayView textFrom(const char *p, const char *end)
{
    // Searching only up to `end` keeps a text without a terminator from being read past the
    // record.
    const void *zero = std::memchr(p, 0, size_t(end - p));
    return QByteArrayView(p, zero ? static_cast<const char *>(zero) : end);
}

}  // namespace

char *ListRecordStore::reserve(uint32_t size)
{
    // A handle addresses bytes inside one chunk, so every record must fit whole in a single chunk.
    if (size > ChunkSize)
        throw std::length_error("ListRecordStore: record too long");
    // When the current chunk's rest is too small, a fresh chunk is started and that rest stays
    // unused. Earlier chunks never move, because only their owning pointers grow in the vector, so
    // old handles stay valid.
    if (chunks_.empty() || chunkUsed_ + size > ChunkSize) {
        chunks_.push_back(std::unique_ptr<char[]>(new char[ChunkSize]));
        chunkUsed_ = 0;
    }
    char *to = chunks_.back().get() + chunkUsed_;
    chunkUsed_ += size;
    return to;
}

ListRecordStore::Handle ListRecordStore::add(QByteArrayView record)
{
    if (record.size() < NumbersSize)
        throw std::invalid_argument("ListRecordStore: record too short");
    const char *end = record.data() + record.size();
    const char *p = record.data() + NumbersSize;
    const QByteArrayView name = textFrom(p, end);
    // std::min keeps `p` at `end` when the name has no terminator.
    p = std::min(p + name.size() + 1, end);
    QByteArrayView texts[SharedTexts];
    bool referred[SharedTexts];
    // The 2 counts the name's terminator and the flag byte.
    uint32_t size = uint32_t(NumbersSize + name.size() + 2);
    for (int i = 0; i < SharedTexts; ++i) {
        texts[i] = textFrom(p, end);
        p = std::min(p + texts[i].size() + 1, end);
        // Texts shorter than a reference are always stored whole. A 3-byte text costs 4 bytes
        // whole, the same as a handle, while a 4-byte text costs 5 whole but 4 as a reference.
        referred[i] = haveLast_ && texts[i].size() >= ReferenceSize
                      && texts[i] == QByteArrayView(bytesAt(lastText_[i]));
        size += referred[i] ? ReferenceSize : uint32_t(texts[i].size() + 1);
    }

    char *const start = reserve(size);
    // The reservation comes first, so the last chunk is the one that holds the record. Example:
    // chunk 2 at offset 100 gives the handle 0x200064.
    const Handle at = Handle(chunks_.size() - 1) << ChunkBits | (chunkUsed_ - size);
    std::memcpy(start, record.data(), NumbersSize);
    char *to = start + NumbersSize;
    std::memcpy(to, name.data(), name.size());
    to += name.size();
    *to++ = 0;
    char &flags = *to++;
    flags = 0;
    for (int i = 0; i < SharedTexts; ++i) {
        if (referred[i]) {
            flags = char(flags | 1 << i);
            std::memcpy(to, &lastText_[i], ReferenceSize);
            to += ReferenceSize;
            continue;
        }
        // Only a text stored whole becomes the new target of later references.
        lastText_[i] = at + Handle(to - start);
        std::memcpy(to, texts[i].data(), texts[i].size());
        to += texts[i].size();
        *to++ = 0;
    }
    haveLast_ = true;
    return at;
}

const char *ListRecordStore::textAt(const char *p, bool referred, const char **next) const
{
    if (!referred) {
        *next = p + std::strlen(p) + 1;
        return p;
    }
    Handle text;
    // memcpy reads the handle at any alignment.
    std::memcpy(&text, p, ReferenceSize);
    *next = p + ReferenceSize;
    return bytesAt(text);
}

QByteArray ListRecordStore::record(Handle at) const
{
    const char *start = bytesAt(at);
    const char *p = start + NumbersSize;
    p += std::strlen(p) + 1;
    const char flags = *p++;
    // Holds the numbers and the name with its terminator; the flag byte is left out, so the bytes
    // match the added record when all of its texts were terminated.
    QByteArray out(start, p - 1 - start);
    for (int i = 0; i < SharedTexts; ++i) {
        const char *text = textAt(p, flags & 1 << i, &p);
        out.append(text, qsizetype(std::strlen(text)) + 1);
    }
    return out;
}

void ListRecordStore::clear()
{
    chunks_.clear();
    chunkUsed_ = 0;
    // Resetting haveLast_ stops the next add from comparing against handles into chunks that are
    // gone.
    haveLast_ = false;
}
