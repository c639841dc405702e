#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// A file opened as Visual Basic's "Open ... For Binary": positions count from 1, a read past
// the end gives 0x00 bytes and never fails, a write past the end extends the file (the gap
// reads as zeros). Every open file is listed in a process-wide registry so that
// closeAllFiles() (VB's Close without a file number) can close them all.
//
// Errors (vb::Error): 53 missing file (read access), 76 missing folder, 75 no access (a file
// without write permission opened for writing, a folder), 52 use of a closed file, 63 a
// position below 1, 61 / 57 a failed write / read (see Faults.h).
struct stat;

namespace vb {

class BinaryFile {
public:
    enum class Access { ReadWrite, Read, Write };

    BinaryFile() = default;
    // Opens at once; see open().
    explicit BinaryFile(const QString &path, Access access = Access::ReadWrite);
    ~BinaryFile();
    BinaryFile(const BinaryFile &) = delete;
    BinaryFile &operator=(const BinaryFile &) = delete;

    // Opens the file. ReadWrite and Write create a missing file (as VB does); Read does not.
    void open(const QString &path, Access access = Access::ReadWrite);
    // Closes the file; closing a closed file does nothing.
    void close();
    bool isOpen() const { return fd_ >= 0; }
    QString path() const { return path_; }

    // LOF: the file's length in bytes.
    qint64 lof() const;
    // Seek: the position (1-based) that the next get/put without a position uses.
    void seek(qint64 position);
    // EOF: true once a read has reached or passed the end.
    bool eof() const { return eof_; }

    // Get: `count` bytes from the 1-based position (or the current one); past the end, zeros.
    QByteArray get(qint64 position, qint64 count);
    QByteArray get(qint64 count) { return get(pos_, count); }
    uint8_t getByte(qint64 position);
    int16_t getInteger(qint64 position);  // 2 bytes, little-endian
    int32_t getLong(qint64 position);     // 4 bytes, little-endian

    // Put: writes the bytes at the 1-based position (or the current one).
    void put(qint64 position, const QByteArray &bytes);
    void put(const QByteArray &bytes) { put(pos_, bytes); }
    void putInteger(qint64 position, int16_t value);
    void putLong(qint64 position, int32_t value);

    // Device and inode of the open file (for same-file tests); 0 when closed.
    quint64 device() const { return dev_; }
    quint64 inode() const { return ino_; }

private:
    void openForReading(const QString &path, const QByteArray &native);
    void adopt(int fd, const QString &path, const struct stat &opened);
    void requireOpen(const char *op) const;
    void checkPosition(qint64 position) const;

    int fd_ = -1;
    QString path_;
    qint64 pos_ = 1;
    bool eof_ = false;
    quint64 dev_ = 0;
    quint64 ino_ = 0;
};

// Close without a file number: closes every BinaryFile the program holds open.
void closeAllFiles();
// The number of BinaryFile objects open now.
int openFileCount();
// True when the program holds this path open (same device and inode).
bool isHeldOpen(const QString &path);

}  // namespace vb
