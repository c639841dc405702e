#include "TestEnv.h"
#include "platform/registry/WinRegistry.h"

#include <QFile>
#include <QMimeDatabase>
#include <cstring>
#include <unistd.h>

using namespace win;

namespace {

class WinRegistryTest : public hoxtest::TestEnv {
protected:
    QString hiveFile() const { return qEnvironmentVariable("HOXLEY_REGISTRY_FILE"); }

    void setText(HKEY root, const char *sub, const char *name, const QByteArray &text)
    {
        HKEY k = 0;
        ASSERT_EQ(RegCreateKeyEx(root, sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        const QByteArray data = text + '\0';
        ASSERT_EQ(RegSetValueEx(k, name, 0, REG_SZ,
                                reinterpret_cast<const BYTE *>(data.constData()),
                                DWORD(data.size())),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }

    // The value's bytes, or the status code as text when the read fails.
    QByteArray query(HKEY root, const char *sub, const char *name, DWORD *type = nullptr)
    {
        HKEY k = 0;
        LONG rc = RegOpenKeyEx(root, sub, 0, KEY_READ, &k);
        if (rc != ERROR_SUCCESS)
            return "rc" + QByteArray::number(rc);
        BYTE buf[512];
        DWORD size = sizeof buf;
        rc = RegQueryValueEx(k, name, nullptr, type, buf, &size);
        RegCloseKey(k);
        if (rc != ERROR_SUCCESS)
            return "rc" + QByteArray::number(rc);
        return QByteArray(reinterpret_cast<char *>(buf), size);
    }
};

TEST_F(WinRegistryTest, TextValueRoundTripsWithItsTerminatorCounted)
{
    setText(HKEY_CLASSES_ROOT, "KvlFile\\shell\\open", "", "hoxley \"%1\"");
    DWORD type = 0;
    EXPECT_EQ(query(HKEY_CLASSES_ROOT, "kvlfile\\SHELL\\open", nullptr, &type),
              QByteArray("hoxley \"%1\"", 12));
    EXPECT_EQ(type, REG_SZ);
    // Parents exist, the stored case is kept, the file reads as REGEDIT4.
    EXPECT_EQ(query(HKEY_CLASSES_ROOT, "KVLFILE", "x"), "rc2");
    const QByteArray file = readFile(hiveFile());
    EXPECT_TRUE(file.startsWith("REGEDIT4\n"));
    EXPECT_TRUE(file.contains("[HKEY_CLASSES_ROOT\\KvlFile\\shell\\open]\n@=\"hoxley \\\"%1\\\"\"\n"));
    EXPECT_EQ(regOpenKeyCount(), 0);
}

TEST_F(WinRegistryTest, StatusCodes)
{
    HKEY k = 0;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "NoSuchKey", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(k, 0u);
    EXPECT_EQ(RegOpenKeyEx(0x1234, "", 0, KEY_READ, &k), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(0x1234), ERROR_INVALID_HANDLE);

    setText(HKEY_CLASSES_ROOT, ".kvl", "", "KvlFile");
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, ".KVL", 0, KEY_QUERY_VALUE, &k), ERROR_SUCCESS);
    BYTE small[4] = {'x', 'x', 'x', 'x'};
    DWORD size = sizeof small;
    EXPECT_EQ(RegQueryValueEx(k, "", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(memcmp(small, "xxxx", 4), 0);
    size = 0;
    EXPECT_EQ(RegQueryValueEx(k, nullptr, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(RegQueryValueEx(k, "Missing", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    const BYTE one[] = {'1', 0};
    EXPECT_EQ(RegSetValueEx(k, "x", 0, REG_SZ, one, 2), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
}

TEST_F(WinRegistryTest, EnumerationKeepsInsertionOrderAndChecksTheNameBuffer)
{
    setText(HKEY_CURRENT_USER, "Order", "Zeta", "z");
    setText(HKEY_CURRENT_USER, "Order", "", "default");
    setText(HKEY_CURRENT_USER, "Order", "zeta", "replaced");  // same value, other case
    HKEY k = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Order", 0, KEY_READ, &k), ERROR_SUCCESS);
    char name[16];
    BYTE data[64];
    DWORD nameSize = sizeof name, dataSize = sizeof data;
    ASSERT_EQ(RegEnumValue(k, 0, name, &nameSize, nullptr, nullptr, data, &dataSize),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "Zeta");
    EXPECT_EQ(nameSize, 4u);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(data), dataSize), QByteArray("replaced", 9));

    // A one-character name buffer holds only the empty name of a default value.
    nameSize = 1;
    dataSize = 40;
    EXPECT_EQ(RegEnumValue(k, 0, name, &nameSize, nullptr, nullptr, data, &dataSize),
              ERROR_MORE_DATA);
    EXPECT_EQ(dataSize, 40u);
    nameSize = 1;
    EXPECT_EQ(RegEnumValue(k, 1, name, &nameSize, nullptr, nullptr, data, &dataSize),
              ERROR_SUCCESS);
    EXPECT_EQ(dataSize, 8u);
    nameSize = sizeof name;
    EXPECT_EQ(RegEnumValue(k, 2, name, &nameSize, nullptr, nullptr, data, &dataSize),
              ERROR_NO_MORE_ITEMS);
    RegCloseKey(k);
}

TEST_F(WinRegistryTest, EveryValueFormSurvivesTheFile)
{
    HKEY k = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Forms", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &k, nullptr),
              ERROR_SUCCESS);
    struct Case {
        const char *name;
        DWORD type;
        QByteArray data;
    } cases[] = {
        {"plain", REG_SZ, QByteArray("a \\ \" b", 8)},
        {"noTerminator", REG_SZ, QByteArray("abc")},
        {"twoLines", REG_SZ, QByteArray("a\r\nb", 5)},
        {"number", REG_DWORD, QByteArray("\x0a\x00\x00\x00", 4)},
        {"binary", REG_BINARY, QByteArray("\x00\xff\x10", 3)},
        {"expand", REG_EXPAND_SZ, QByteArray("%HOME%", 7)},
    };
    for (const Case &c : cases) {
        RegSetValueEx(k, c.name, 0, c.type, reinterpret_cast<const BYTE *>(c.data.constData()),
                      DWORD(c.data.size()));
    }
    RegCloseKey(k);
    // Another instance rewrites the file: it is read anew, and what it says is found.
    const QByteArray file = readFile(hiveFile());
    writeFile("elsewhere.reg", file + "\n[HKEY_LOCAL_MACHINE\\Other]\n\"v\"=\"w\"\n");
    ASSERT_EQ(::rename(path("elsewhere.reg").toUtf8().constData(),
                       hiveFile().toUtf8().constData()), 0);
    for (const Case &c : cases) {
        DWORD type = 0;
        EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "Forms", c.name, &type), c.data) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
    EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "Other", "v"), QByteArray("w", 2));
}

TEST_F(WinRegistryTest, SystemViewStandsBehindTheFileAndCanBeSwitchedOff)
{
    const char *cv = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName("a.txt");
    ASSERT_FALSE(types.isEmpty());
    const QByteArray comment = types.first().comment().toUtf8() + '\0';

    EXPECT_EQ(query(HKEY_CLASSES_ROOT, "txtfile", ""), comment);
    EXPECT_FALSE(query(HKEY_LOCAL_MACHINE, cv, "ProductName").startsWith("rc"));
    EXPECT_FALSE(query(HKEY_LOCAL_MACHINE, cv, "RegisteredOwner").startsWith("rc"));
    EXPECT_TRUE(query(HKEY_LOCAL_MACHINE, cv, "ProductId").contains('-'));
    EXPECT_EQ(query(HKEY_LOCAL_MACHINE, cv, "Nothing"), "rc2");
    EXPECT_EQ(query(HKEY_CLASSES_ROOT, "nosuchextension42file", ""), "rc2");

    setText(HKEY_LOCAL_MACHINE, cv, "ProductName", "Mine");
    EXPECT_EQ(query(HKEY_LOCAL_MACHINE, cv, "productname"), QByteArray("Mine", 5));

    setEnv("HOXLEY_REGISTRY_SYSTEM", "0");
    EXPECT_EQ(query(HKEY_CLASSES_ROOT, "txtfile", ""), "rc2");
    EXPECT_EQ(query(HKEY_LOCAL_MACHINE, cv, "RegisteredOwner"), "rc2");
    EXPECT_EQ(query(HKEY_LOCAL_MACHINE, cv, "ProductName"), QByteArray("Mine", 5));
}

TEST_F(WinRegistryTest, RefusesLineBreaksInNames)
{
    HKEY k = 0;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "a\nb", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &k, nullptr),
              ERROR_INVALID_PARAMETER);
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "ok", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                             nullptr),
              ERROR_SUCCESS);
    const BYTE one[] = {'1', 0};
    EXPECT_EQ(RegSetValueEx(k, "x\ny", 0, REG_SZ, one, 2), ERROR_INVALID_PARAMETER);
    RegCloseKey(k);
}

TEST_F(WinRegistryTest, NeverReplacesAHiveItCannotRead)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    setText(HKEY_CLASSES_ROOT, ".Kvl", "", "KvlFile");
    const QByteArray before = readFile(hiveFile());
    QFile::setPermissions(hiveFile(), QFileDevice::WriteOwner);
    HKEY k = 0;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &k, nullptr),
              ERROR_ACCESS_DENIED);
    QFile::setPermissions(hiveFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readFile(hiveFile()), before);
}

}  // namespace
