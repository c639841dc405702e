/*
 * Keys the stream cipher, codes byte buffers in place and keeps the archive key in a file of its
 * own. CryptBytes keys a fresh CipherState through KeyedCipher and shows the step through
 * ShowCryptStep. It then hands crypt runs of bytes that end where the rounded percentage changes,
 * so the bar is set at most once per percent. CurrentArchiveKey caches the key loaded by
 * LoadArchiveKey in ProgramState and reloads it whenever the key file's stamp differs from the
 * stored one.
 */
#include "archive/modEncrypt.h"

#include "archive/ArchiveWindow.h"
#include "common/ProgramState.h"
#include "platform/fs/AtomicFile.h"
#include "platform/pathname/PathName.h"
#include "platform/vb/Error.h"
#include "platform/vb/Events.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace modEncrypt {

void CipherState::InitCipherState()
{
    for (int k = 0; k < 256; ++k)
        S[k] = uint8_t(k);
}

void CipherState::SetCipherKey(const QByteArray &key)
{
    InitCipherState();
    // Only the first 256 key bytes count. Each byte p fills slots p, p+n, p+2n and so on of K, so
    // a 3-byte key gives K = k0 k1 k2 k0 k1 k2 and so on.
    const int n = int(std::min<qsizetype>(key.size(), 256));
    for (int p = 0; p < n; ++p) {
        for (int q = p; q < 256; q += n)
            K[q] = uint8_t(key[p]);
    }
    uint8_t jj = 0;
    for (int ii = 0; ii < 256; ++ii) {
        jj = uint8_t(jj + S[ii] + K[ii]);
        std::swap(S[ii], S[jj]);
    }
    i = 0;
    j = 0;
}

void CipherState::crypt(char *data, int64_t n)
{
    // The permutation in full-width words while it runs: byte-wide loads and stores of the
    // same table stall each other on the common processors.
    uint32_t s[256];
    std::copy(S.begin(), S.end(), s);
    uint32_t ii = i;
    uint32_t jj = j;
    int64_t k = 0;
    if (n >= 8) {
        // Eight key stream bytes to a word, XORed with eight data bytes at once. The next
        // round's S[i] is loaded before this round's swap stores, which would otherwise hold it
        // back; when the swap writes that very slot, the written value is taken instead.
        uint32_t si = s[(ii + 1) & 0xff];
        const auto step = [&](uint64_t &stream, int shift) {
            ii = (ii + 1) & 0xff;
            jj = (jj + si) & 0xff;
            const uint32_t sj = s[jj];
            const uint32_t next = (ii + 1) & 0xff;
            uint32_t sn = s[next];
            s[jj] = si;
            s[ii] = sj;
            // The preloaded S[next] is stale exactly when next equals jj, because s[jj] was just
            // set to si. Next can never equal ii, since it is ii + 1.
            sn = next == jj ? si : sn;
            stream |= uint64_t(s[(si + sj) & 0xff]) << shift;
            si = sn;
        };
        for (; k + 8 <= n; k += 8) {
            uint64_t stream = 0;
            for (int b = 0; b < 8; ++b)
                step(stream, std::endian::native == std::endian::little ? 8 * b : 56 - 8 * b);
            uint64_t word;
            std::memcpy(&word, data + k, 8);
            word ^= stream;
            std::memcpy(data + k, &word, 8);
        }
    }
    for (; k < n; ++k) {
        ii = (ii + 1) & 0xff;
        const uint32_t si = s[ii];
        jj = (jj + si) & 0xff;
        const uint32_t sj = s[jj];
        s[ii] = sj;
        s[jj] = si;
        data[k] = char(uint8_t(data[k]) ^ uint8_t(s[(si + sj) & 0xff]));
    }
    std::copy(std::begin(s), std::end(s), S.begin());
    i = uint8_t(ii);
    j = uint8_t(jj);
}

QByteArray KeyBytes(const QString &key)
{
    return key.toLatin1();
}

namespace {

// The rounded percentage of byte n out of the upper bound u, halves to even.
int percentAt(int64_t n, int64_t u)
{
    return int(std::nearbyint(double(n) / double(u) * 100.0));
}

// The first index after n whose percentage differs from that of n (u + 1 when none does).
int64_t nextPercentChange(int64_t n, int64_t u)
{
    const int current = percentAt(n, u);
    // This is a first guess at the boundary: percentage p ends near (p + 0.5)·u/100, and the two
    // loops correct it for rounding. Example u = 199, n = 1: p = 1 and the guess is ceil(2.985) =
    // 3. Byte 2 still rounds to 1 and byte 3 to 2, so 3 is returned.
    int64_t m = int64_t(std::ceil((current + 0.5) * double(u) / 100.0));
    m = std::clamp<int64_t>(m, n + 1, u + 1);
    while (m > n + 1 && percentAt(m - 1, u) != current)
        --m;
    while (m <= u && percentAt(m, u) == current)
        ++m;
    return m;
}

}  // namespace

CipherState KeyedCipher(const QString &key)
{
    // This is checked before ShowCryptStep, so an empty key changes neither the bytes nor the busy
    // window.
    if (key.isEmpty())
        throw vb::Error(vb::errInvalidCall, "CryptBytes", "The archive key is empty");
    CipherState state;
    state.SetCipherKey(KeyBytes(key));
    return state;
}

void ShowCryptStep(const QString &label, int16_t cryptDirection, BusyProgress &busy)
{
    busy.SetBusyProgressMax(100);
    busy.SetBusyProgressValue(0);
    // Any other direction leaves the step text as it was.
    if (cryptDirection == 1)
        busy.SetBusyStepText("Encrypting file (" + label + ")");
    else if (cryptDirection == -1)
        busy.SetBusyStepText("Decrypting file (" + label + ")");
    vb::doEvents();
}

void CryptBytes(QByteArray &bytes, const QString &key, const QString &label,
                int16_t cryptDirection, BusyProgress &busy)
{
    CipherState state = KeyedCipher(key);
    ShowCryptStep(label, cryptDirection, busy);

    const int64_t u = int64_t(bytes.size()) - 1;
    if (u < 0)
        return;
    char *data = bytes.data();
    // With one byte u is 0 and percentAt would divide by zero, so the byte is coded without moving
    // the bar.
    if (u == 0) {
        state.crypt(data, 1);
        return;
    }
    for (int64_t n = 0; n <= u;) {
        const int64_t end = nextPercentChange(n, u);
        state.crypt(data + n, end - n);
        // The bar shows the percentage of the run's first byte. It is set after the run is coded,
        // and only when it differs from the value shown.
        const int percent = percentAt(n, u);
        if (percent != busy.BusyProgressValue())
            busy.SetBusyProgressValue(percent);
        n = end;
    }
}

}  // namespace modEncrypt

namespace archivekey {

QString ArchiveKeyPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + "/.config";
    return config + "/hoxley/archive-key";
}

QString LoadArchiveKey()
{
    QFile file(ArchiveKeyPath());
    if (!file.exists())
        return DefaultKey;
    // An unreadable file gives an empty key, which KeyedCipher rejects, rather than the default
    // key.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // At most 4096 bytes are read, and only one final CRLF or LF is dropped.
    QByteArray bytes = file.read(4096);
    if (bytes.endsWith("\r\n"))
        bytes.chop(2);
    else if (bytes.endsWith('\n'))
        bytes.chop(1);
    return QString::fromLatin1(bytes);
}

bool SaveArchiveKey(const QString &key)
{
    const QString path = ArchiveKeyPath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    return fs::replaceFileAtomically(path, modEncrypt::KeyBytes(key), 0600);
}

namespace {

// What tells one state of the key file from another: absent, or its identity, size and times.
QByteArray keyFileStamp(const QString &path)
{
    struct statx sx {};
    if (::statx(AT_FDCWD, pathname::toBytes(path).constData(), 0,
                STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME, &sx)
        != 0)
        return QByteArrayLiteral("absent");
    // Device and inode change when the file is replaced by a rename; size and times change when it
    // is rewritten in place. The nanosecond parts catch changes within one second.
    return QByteArray::number(quint64(sx.stx_dev_major)) + ':'
           + QByteArray::number(quint64(sx.stx_dev_minor)) + ':'
           + QByteArray::number(quint64(sx.stx_ino)) + ':' + QByteArray::number(sx.stx_size)
           + ':' + QByteArray::number(qint64(sx.stx_mtime.tv_sec)) + '.'
           + QByteArray::number(sx.stx_mtime.tv_nsec) + ':'
           + QByteArray::number(qint64(sx.stx_ctime.tv_sec)) + '.'
           + QByteArray::number(sx.stx_ctime.tv_nsec);
}

}  // namespace

const QString &CurrentArchiveKey(ProgramState &state)
{
    const QString path = ArchiveKeyPath();
    const QByteArray stamp = keyFileStamp(path);
    // Only a stamp that differs from the stored one reloads, and the key and its stamp are stored
    // together.
    if (stamp != state.ArchiveKeyStamp) {
        state.ArchiveKey = LoadArchiveKey();
        state.ArchiveKeyStamp = stamp;
    }
    return state.ArchiveKey;
}

}  // namespace archivekey
