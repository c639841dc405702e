"""A reader and writer of Kvl archives, written from the format's description alone.

Layout: a 10-byte header (six-byte magic, then the 1-based position of the directory as a
32-bit little-endian number, 0 while empty), the entries' data blocks back to back from offset
10, then the directory up to the end of the file: per entry its data position (1-based), its
stored size, and four texts each ended by one zero byte (name, created, original size, added).
"""

import re
import struct
import zlib

KINDS = {
    "plain": b"KVL5.0",
    "compressed": b"KVL6.0",
    "encrypted": b"KVL7.0",
    "swap": b"KVL8.0",
}
KIND_OF_MAGIC = {magic: kind for kind, magic in KINDS.items()}

# The key every encrypted archive is written with unless the user set another one.
DEFAULT_KEY = b"QUIVERLY"
# The level the suite's settings file chooses for compressed archives.
LEVEL = 6

HEADER = 10
TEXT_LIMIT = 254


class FormatError(Exception):
    pass


class Entry:
    def __init__(self, name, position, block, created, original, added):
        self.name = name          # bytes, as stored
        self.position = position  # 1-based data position
        self.block = block        # the stored bytes
        self.created = created    # text
        self.original = original  # int
        self.added = added        # text

    def __repr__(self):
        return "Entry(%r, %d stored bytes)" % (self.name, len(self.block))


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 0xFF
        s[i], s[j] = s[j], s[i]
    out = bytearray(len(data))
    i = j = 0
    for n, byte in enumerate(data):
        i = (i + 1) & 0xFF
        j = (j + s[i]) & 0xFF
        s[i], s[j] = s[j], s[i]
        out[n] = byte ^ s[(s[i] + s[j]) & 0xFF]
    return bytes(out)


def encode_block(kind, data):
    """The data block that an archive of `kind` stores for a file holding `data`."""
    if kind == "compressed":
        return struct.pack("<i", len(data)) + zlib.compress(data, LEVEL)
    if kind == "encrypted":
        return rc4(DEFAULT_KEY, data)
    return bytes(data)


def decode_block(kind, entry):
    """The file's bytes that `entry` holds."""
    block = entry.block
    if kind == "compressed":
        if len(block) < 4:
            raise FormatError("%r: compressed block of %d bytes" % (entry.name, len(block)))
        (length,) = struct.unpack("<i", block[:4])
        data = zlib.decompress(block[4:])
        if length != len(data):
            raise FormatError("%r: block says %d bytes, stream holds %d"
                              % (entry.name, length, len(data)))
        return data
    if kind == "encrypted":
        return rc4(DEFAULT_KEY, block)
    return block


def _text(raw, at, what):
    end = raw.find(b"\0", at, at + TEXT_LIMIT + 1)
    if end < 0:
        raise FormatError("%s at offset %d has no terminator within %d bytes"
                          % (what, at, TEXT_LIMIT + 1))
    return raw[at:end], end + 1


def parse(raw):
    """(kind, entries) of an archive's bytes; a file that breaks the layout raises."""
    if len(raw) < HEADER:
        raise FormatError("%d bytes, shorter than the header" % len(raw))
    kind = KIND_OF_MAGIC.get(raw[:6])
    if kind is None:
        raise FormatError("magic %r" % raw[:6])
    (directory,) = struct.unpack("<i", raw[6:10])
    if directory == 0:
        if len(raw) != HEADER:
            raise FormatError("no directory, yet %d bytes" % len(raw))
        return kind, []
    entries = []
    next_position = HEADER + 1
    cursor = directory - 1
    while cursor < len(raw):
        if cursor + 8 > len(raw):
            raise FormatError("record at offset %d cut short" % cursor)
        position, stored = struct.unpack("<ii", raw[cursor:cursor + 8])
        cursor += 8
        name, cursor = _text(raw, cursor, "name")
        created, cursor = _text(raw, cursor, "created")
        original, cursor = _text(raw, cursor, "original size")
        added, cursor = _text(raw, cursor, "added")
        if position != next_position or stored < 1:
            raise FormatError("%r: data position %d, stored %d; expected position %d"
                              % (name, position, stored, next_position))
        if not original.isdigit():
            raise FormatError("%r: original size %r" % (name, original))
        block = raw[position - 1:position - 1 + stored]
        entries.append(Entry(name, position, block, created.decode("latin-1"),
                             int(original), added.decode("latin-1")))
        next_position += stored
    if next_position != directory:
        raise FormatError("directory at position %d, data ends before %d"
                          % (directory, next_position))
    return kind, entries


def read(path):
    with open(path, "rb") as f:
        return parse(f.read())


def build(kind, files, created="7/3/2001 17:5:9", added="07/03/2001 18:05:12"):
    """The bytes of an archive of `kind` holding `files`, a list of (name bytes, data)."""
    blocks = [encode_block(kind, data) for _, data in files]
    directory = HEADER + 1 + sum(len(b) for b in blocks)
    out = bytearray(KINDS[kind] + struct.pack("<i", directory if files else 0))
    for block in blocks:
        out += block
    position = HEADER + 1
    for (name, data), block in zip(files, blocks):
        out += struct.pack("<ii", position, len(block))
        for text in (name, created.encode(), str(len(data)).encode(), added.encode()):
            out += text + b"\0"
        position += len(block)
    return bytes(out)


def write(path, kind, files):
    with open(path, "wb") as f:
        f.write(build(kind, files))


CREATED = re.compile(r"^(\d{1,2})/(\d{1,2})/(\d{4}) (\d{1,2}):(\d{1,2}):(\d{1,2})$")


def created_fields(text):
    """(year, month, day, hour, minute, second) of a created text, None when malformed."""
    m = CREATED.match(text)
    if not m or any(len(g) > 1 and g.startswith("0") for g in m.groups()):
        return None
    day, month, year, hour, minute, second = (int(g) for g in m.groups())
    return year, month, day, hour, minute, second


if __name__ == "__main__":
    # The worked example: one plain entry "a.txt" holding "abc".
    sample = build("plain", [(b"a.txt", b"abc")])
    assert sample[:10] == b"KVL5.0\x0e\0\0\0" and len(sample) == 65, sample
    assert parse(sample)[1][0].block == b"abc"
    # RC4's published test vector.
    assert rc4(b"Key", b"Plaintext").hex() == "bbf316e8d940af0ad3"
    for k in KINDS:
        files = [(b"one", b"\0"), (b"two", b"hello" * 100)]
        got_kind, entries = parse(build(k, files))
        assert got_kind == k
        assert [decode_block(k, e) for e in entries] == [d for _, d in files]
    print("kvl self-check passed")
