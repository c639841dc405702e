/*
 * Tests the archive cipher and the stored archive key. The cipher tests cover fixed key-stream
 * output, reversal by the opposite direction, the 256-character key limit, the empty-key error,
 * the step texts and the percentage progress, with a byte-at-a-time RC4 from the test support as
 * the reference. The key tests run under a temporary home and follow the key file through absent,
 * empty, saved and unreadable states.
 */
#include "archive/modEncrypt.h"
#include "FakeArchiveWindow.h"
#include "OldArchiveSupport.h"
#include "TestEnv.h"
#include "common/ProgramState.h"
#include "platform/vb/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <sys/stat.h>

using namespace modEncrypt;

namespace {

// RC4 combines its key stream with each byte by XOR, so ciphering zero bytes yields the stream
// itself; the name "f" only goes into the window's texts.
QByteArray keystream(const QString &key, int n)
{
    FakeArchiveWindow busy;
    QByteArray bytes(n, '\0');
    CryptBytes(bytes, key, "f", 1, busy);
    return bytes;
}

// The progress values the bar receives, computed byte by byte as the cipher's loop describes.
std::vector<int> referenceProgress(int size)
{
    // For size 3, u is 2 and the values are 0, 50, 100; for size 1, u is 0, the loop never runs
    // and only the first 0 is expected. nearbyint rounds halves to even, so for 201 bytes n = 1
    // gives 0.5 → 0 and n = 3 gives 1.5 → 2, and each percentage appears once.
    std::vector<int> values{0};
    int bar = 0;
    const int u = size - 1;
    for (int n = 0; n <= u && u > 0; ++n) {
        const int percent = int(std::nearbyint(double(n) / u * 100));
        if (percent != bar)
            values.push_back(bar = percent);
    }
    return values;
}

}  // namespace

// Checks the first 32 key-stream bytes of a five-byte key against fixed expected values.
TEST(modEncrypt, Rfc6229Key0102030405)
{
    const QString key = QString::fromLatin1("\x01\x02\x03\x04\x05");
    const QByteArray stream = keystream(key, 32);
    EXPECT_EQ(stream.left(16).toHex(), "b2396305f03dc027ccc3524a0a1118a8");
    EXPECT_EQ(stream.mid(16, 16).toHex(), "6982944f18fc82d589c403a47a0d0919");
}

TEST(modEncrypt, TwiceGivesTheBytesBackAndEachCallStartsAfresh)
{
    FakeArchiveWindow busy;
    const QByteArray plain = "The quick brown fox jumps over the lazy dog";
    QByteArray bytes = plain;
    CryptBytes(bytes, "QUIVERLY", "a", 1, busy);
    EXPECT_NE(bytes, plain);
    const QByteArray first = bytes;
    // Direction -1 undoes direction 1. The third call, on fresh plain text with another name,
    // repeats the first output, so no cipher state carries over between calls.
    CryptBytes(bytes, "QUIVERLY", "a", -1, busy);
    EXPECT_EQ(bytes, plain);
    QByteArray again = plain;
    CryptBytes(again, "QUIVERLY", "b", 1, busy);
    EXPECT_EQ(again, first);
}

TEST(modEncrypt, OnlyTheFirst256KeyCharactersCount)
{
    // Characters after the 256th change nothing, while changing the 256th changes the stream.
    QString longKey(256, 'k');
    EXPECT_EQ(keystream(longKey + "tail", 64), keystream(longKey, 64));
    EXPECT_NE(keystream(longKey.left(255) + "x", 64), keystream(longKey, 64));
}

TEST(modEncrypt, EmptyKeyFailsBeforeAnythingChanges)
{
    FakeArchiveWindow busy;
    QByteArray bytes = "secret";
    try {
        CryptBytes(bytes, QString(), "a", 1, busy);
        FAIL() << "an empty key must fail";
    } catch (const vb::Error &e) {
        EXPECT_EQ(e.number, vb::errInvalidCall);
    }
    EXPECT_EQ(bytes, "secret");
    EXPECT_TRUE(busy.calls.isEmpty());
    EXPECT_TRUE(busy.progressValues.empty());
}

TEST(modEncrypt, StepTextFollowsTheDirection)
{
    FakeArchiveWindow busy;
    QByteArray bytes = "x";
    CryptBytes(bytes, "k", "/tmp/a.txt", 1, busy);
    CryptBytes(bytes, "k", "/tmp/b.txt", -1, busy);
    // Direction 0 records no step text.
    CryptBytes(bytes, "k", "/tmp/c.txt", 0, busy);
    EXPECT_EQ(busy.calls, (QStringList{"Step(Encrypting file (/tmp/a.txt))",
                                       "Step(Decrypting file (/tmp/b.txt))"}));
}

TEST(modEncrypt, ProgressMovesOnlyWhenThePercentageChanges)
{
    // 1 and 2 bytes give u = 0 and u = 1, the edges of the reference loop.
    for (int size : {1, 2, 3, 50, 201, 1001, 65537}) {
        SCOPED_TRACE(size);
        FakeArchiveWindow busy;
        QByteArray bytes(size, 'a');
        CryptBytes(bytes, "QUIVERLY", "f", 1, busy);
        EXPECT_EQ(busy.progressValues, referenceProgress(size));
        EXPECT_EQ(busy.progressMax, 100);
    }
    // 201 bytes: every percentage from 0 to 100 once.
    EXPECT_EQ(referenceProgress(201).size(), 101u);
}

TEST(modEncrypt, BlockwiseCipherMatchesTheByteLoop)
{
    // The tests' plain RC4 of the same key, one byte at a time, as the reference: the key
    // stream is what it makes of zero bytes.
    const QByteArray expected = oldkvl::rc4("QUIVERLY", QByteArray(70001, '\0'));
    // Over 70001 bytes, the block-wise stream must equal the reference.
    EXPECT_EQ(keystream("QUIVERLY", expected.size()), expected);
}

class ArchiveKeySetting : public hoxtest::TestEnv {};

TEST_F(ArchiveKeySetting, DefaultEmptyAndSavedKeys)
{
    const QString file = archivekey::ArchiveKeyPath();
    EXPECT_EQ(file, path("home/.config") + "/hoxley/archive-key");
    QFile::remove(file);
    // With no file the default key applies; an empty file gives an empty key rather than the
    // default, and a trailing newline is dropped.
    EXPECT_EQ(archivekey::LoadArchiveKey(), "QUIVERLY");

    writeFile("home/.config/hoxley/archive-key", "");
    EXPECT_EQ(archivekey::LoadArchiveKey(), "");

    writeFile("home/.config/hoxley/archive-key", "Other Key\n");
    EXPECT_EQ(archivekey::LoadArchiveKey(), "Other Key");

    // The saved file holds the key's Latin-1 bytes, one per character, and only its owner may read
    // or write it.
    ASSERT_TRUE(archivekey::SaveArchiveKey(QString::fromLatin1("N\xe9w")));
    EXPECT_EQ(readFile(file), QByteArray("N\xe9w"));
    EXPECT_EQ(archivekey::LoadArchiveKey(), QString::fromLatin1("N\xe9w"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The key in force follows the key file: the default while it is absent, its contents once it
// is there, the default again once it goes. A file that cannot be read gives the empty key.
TEST_F(ArchiveKeySetting, CurrentKeyFollowsTheFile)
{
    // One ProgramState serves every call, so each result must come from the file as it stands, not
    // from a value kept from an earlier call.
    ProgramState state;
    const QString file = archivekey::ArchiveKeyPath();
    QFile::remove(file);
    EXPECT_EQ(archivekey::CurrentArchiveKey(state), "QUIVERLY");

    writeFile("home/.config/hoxley/archive-key", "First");
    EXPECT_EQ(archivekey::CurrentArchiveKey(state), "First");
    writeFile("home/.config/hoxley/archive-key", "Second key\n");
    EXPECT_EQ(archivekey::CurrentArchiveKey(state), "Second key");

    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file));  // a folder where the file should be cannot be read
    EXPECT_EQ(archivekey::CurrentArchiveKey(state), "");
    QDir().rmdir(file);
    EXPECT_EQ(archivekey::CurrentArchiveKey(state), "QUIVERLY");
}
