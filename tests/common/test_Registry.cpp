/*
 * Tests the registry readers against values written with RegCreateKeyEx and RegSetValueEx. SetUp
 * sets the system-registry switch to 0; with it off, a system value such as ProductName reads as
 * "Error", and the tests that need the system view turn it on. GetRegString returns the literal
 * "Error" for a missing or oversized value and reports malformed paths through its callback.
 * GetClassesRootDefault returns the default value followed by NUL padding. After every read the
 * open-key count must be zero, including when a reader throws.
 */
#include "TestEnv.h"
#include "common/ModRegDefault.h"
#include "common/Registry.h"
#include "platform/vb/Error.h"

#include <QStringList>

using namespace win;

namespace {

class RegistryReadersTest : public hoxtest::TestEnv {
protected:
    void SetUp() override
    {
        TestEnv::SetUp();
        setEnv("HOXLEY_REGISTRY_SYSTEM", "0");
    }

    void setValue(HKEY root, const char *sub, const char *name, DWORD type, const QByteArray &data)
    {
        HKEY k = 0;
        ASSERT_EQ(RegCreateKeyEx(root, sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        RegSetValueEx(k, name, 0, type, reinterpret_cast<const BYTE *>(data.constData()),
                      DWORD(data.size()));
        RegCloseKey(k);
    }
    void setText(HKEY root, const char *sub, const char *name, const QByteArray &text)
    {
        // REG_SZ data carries its own terminator, so one '\0' is appended to the text before its
        // bytes are stored.
        setValue(root, sub, name, REG_SZ, text + '\0');
    }

    QString read(const QString &path, const QString &name)
    {
        // Every message the reader raises is collected in messages, which each case clears before
        // reading.
        return GetRegString(path, name, [this](const QString &t) { messages << t; });
    }

    QStringList messages;
};

const char kCurrentVersion[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION";

TEST_F(RegistryReadersTest, RootNamesAreExact)
{
    EXPECT_EQ(RootKeyFromName("HKEY_CLASSES_ROOT"), HKEY_CLASSES_ROOT);
    EXPECT_EQ(RootKeyFromName("HKEY_DYN_DATA"), HKEY_DYN_DATA);
    // A shortened root name and a lower-case root name both give 0, so matching is exact and
    // case-sensitive. SplitKeyPath splits at the first backslash into the root and the remaining
    // subkey.
    EXPECT_EQ(RootKeyFromName("HKEY_LOCAL_MACHIN"), 0u);
    EXPECT_EQ(RootKeyFromName("hkey_local_machine"), 0u);
    const KeyPathParts p = SplitKeyPath("HKEY_CURRENT_USER\\A\\B", {});
    EXPECT_EQ(p.root, HKEY_CURRENT_USER);
    EXPECT_EQ(p.subKey, "A\\B");
}

TEST_F(RegistryReadersTest, GetRegString)
{
    setText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "RegisteredOwner",
            "  Ada Owner ");
    // The 255-character value reads as "Error" while the 254-character value comes back whole, so
    // 254 is the longest value returned. The owner value, with two leading blanks and one trailing
    // blank, comes back with only the leading ones removed.
    setText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "Big",
            QByteArray(255, 'x'));
    setText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "Fits",
            QByteArray(254, 'x'));
    setText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "Empty", "");
    setText(HKEY_LOCAL_MACHINE, "", "AtRoot", "root value");
    struct Case {
        QString path, name, expected;
        bool message;
    } cases[] = {
        {kCurrentVersion, "RegisteredOwner", "Ada Owner ", false},
        {kCurrentVersion, "Fits", QString(254, 'x'), false},
        {kCurrentVersion, "Big", "Error", false},
        {kCurrentVersion, "Empty", "", false},
        {kCurrentVersion, "NoSuchValue", "Error", false},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\NoSuchKey", "x", "Error", false},
        {"HKEY_LOCAL_MACHINE", "AtRoot", "root value", false},
        {"HKEY_LOCAL_MACHIN\\SOFTWARE", "x", "", false},
        {"hkey_local_machine\\SOFTWARE", "x", "", true},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\", "x", "", true},
    };
    // A missing key or value gives "Error" with no message. Every case with a bad root or a
    // trailing backslash gives an empty string. Of those, the message appears only for the
    // lower-case root and the trailing backslash, not for the shortened root name.
    for (const Case &c : cases) {
        messages.clear();
        EXPECT_EQ(read(c.path, c.name), c.expected)
            << c.path.toStdString() << " " << c.name.toStdString();
        EXPECT_EQ(messages.size(), c.message ? 1 : 0) << c.path.toStdString();
        if (c.message && !messages.isEmpty()) {
            EXPECT_EQ(messages.first(), "Incorrect Format:\n\n" + c.path);
        }
        EXPECT_EQ(regOpenKeyCount(), 0);
    }
}

TEST_F(RegistryReadersTest, GetRegStringFromTheSystemView)
{
    setEnv("HOXLEY_REGISTRY_SYSTEM", "1");
    // With the switch on, system values can be read and contain no NUL. With it off, the same
    // value is not found, so the switch alone decides whether the system view is read.
    const QString product = read(kCurrentVersion, "ProductName");
    EXPECT_NE(product, "Error");
    EXPECT_FALSE(product.contains(QChar(0)));
    EXPECT_NE(read(kCurrentVersion, "VersionNumber"), "Error");
    setEnv("HOXLEY_REGISTRY_SYSTEM", "0");
    EXPECT_EQ(read(kCurrentVersion, "ProductName"), "Error");
}

TEST_F(RegistryReadersTest, GetClassesRootDefault)
{
    // Each expected result is the stored data as characters followed by NUL padding, for example
    // "Text Document" (13 characters) plus 3 NULs. The key name matches regardless of case. A
    // missing key, or one holding only a named value, gives 4697 NULs.
    setText(HKEY_CLASSES_ROOT, "txtfile", "", "Text Document");  // 13 characters
    setText(HKEY_CLASSES_ROOT, "emptyfile", "", "");
    setText(HKEY_CLASSES_ROOT, "namedfile", "Name", "first value has a name");
    setText(HKEY_CLASSES_ROOT, "maxfile", "", QByteArray(4695, 'm'));
    setValue(HKEY_CLASSES_ROOT, "numberfile", "", REG_DWORD, QByteArray("\x41\x42\x00\x00", 4));
    struct Case {
        const char *key;
        QString expected;
    } cases[] = {
        {"txtfile", "Text Document" + QString(3, QChar(0))},
        {"TXTFILE", "Text Document" + QString(3, QChar(0))},
        {"emptyfile", QString(2, QChar(0))},
        {"missingfile", QString(4697, QChar(0))},
        {"namedfile", QString(4697, QChar(0))},
        {"maxfile", QString(4695, 'm') + QString(3, QChar(0))},
        {"numberfile", "AB" + QString(4, QChar(0))},  // the bytes of any type
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GetClassesRootDefault(c.key), c.expected) << c.key;
        EXPECT_EQ(regOpenKeyCount(), 0) << c.key;
    }
}

TEST_F(RegistryReadersTest, OversizedDefaultRaisesSubscriptErrorAndClosesTheKey)
{
    // 4696 characters is one more than the 4695 accepted above, so GetClassesRootDefault throws
    // the subscript error. The key count afterwards shows the key was closed although the call
    // threw.
    setText(HKEY_CLASSES_ROOT, "hugefile", "", QByteArray(4696, 'h'));
    try {
        GetClassesRootDefault("hugefile");
        FAIL() << "no error raised";
    } catch (const vb::Error &e) {
        EXPECT_EQ(e.number, vb::errSubscript);
    }
    EXPECT_EQ(regOpenKeyCount(), 0);
}

TEST_F(RegistryReadersTest, SystemViewGivesTypeNamesForExtensions)
{
    setEnv("HOXLEY_REGISTRY_SYSTEM", "1");
    // A standard extension's type name must come back with the 3-NUL tail. It must be longer than
    // the padding alone and shorter than 88 characters.
    const QString type = GetClassesRootDefault("txtfile");
    ASSERT_TRUE(type.endsWith(QString(3, QChar(0))));
    EXPECT_LT(type.size(), 88);
    EXPECT_GT(type.size(), 3);
}

}  // namespace
