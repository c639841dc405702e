/*
 * Reads a 64-bit ELF file whole and returns the bytes of its first section named .verinfo. Every
 * header, table entry and section is checked against the file's bounds before it is read, and any
 * inconsistency or a missing section gives no value.
 */
#include "VersionInfo.h"

#include <QFile>
#include <cstring>
#include <elf.h>

namespace setup {

namespace {

template<typename T>
bool readAt(const QByteArray &file, quint64 offset, T &out)
{
    // The check subtracts offset from the size only after testing offset, so no sum can wrap.
    // Example: with a 100-byte file, offset 96 and an 8-byte T, 8 > 4 and the read is refused.
    if (offset > quint64(file.size()) || sizeof(T) > quint64(file.size()) - offset)
        return false;
    std::memcpy(&out, file.constData() + offset, sizeof(T));
    return true;
}

bool inside(const QByteArray &file, quint64 offset, quint64 size)
{
    return offset <= quint64(file.size()) && size <= quint64(file.size()) - offset;
}

}  // namespace

std::optional<QByteArray> versionBlock(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray file = in.readAll();
    Elf64_Ehdr header{};
    // e_shentsize must equal sizeof(Elf64_Shdr) so that the section table can be walked with that
    // stride.
    if (!readAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
        return std::nullopt;
    Elf64_Shdr names{};
    if (header.e_shstrndx >= header.e_shnum
        || !readAt(file, header.e_shoff + quint64(header.e_shstrndx) * sizeof(Elf64_Shdr), names)
        || !inside(file, names.sh_offset, names.sh_size))
        return std::nullopt;
    static const char wanted[] = ".verinfo";
    for (quint64 i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section{};
        if (!readAt(file, header.e_shoff + i * sizeof(Elf64_Shdr), section))
            return std::nullopt;
        // sizeof wanted is 9, the ending zero included, so the name must also end there:
        // ".verinfo2" does not match.
        if (section.sh_name >= names.sh_size
            || names.sh_size - section.sh_name < sizeof wanted
            || std::memcmp(file.constData() + names.sh_offset + section.sh_name, wanted,
                           sizeof wanted) != 0)
            continue;
        // A SHT_NOBITS section takes no room in the file, so it has no bytes to return.
        if (section.sh_type == SHT_NOBITS || !inside(file, section.sh_offset, section.sh_size))
            return std::nullopt;
        return file.mid(qsizetype(section.sh_offset), qsizetype(section.sh_size));
    }
    return std::nullopt;
}

}  // namespace setup
