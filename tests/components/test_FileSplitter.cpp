// FILESPLITTER.OCX through its C interface: the members by dispatch id, the part names beyond
// three digits, and a join that never writes through a link.
#include "TestEnv.h"
#include "components/FileSplitter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

namespace {

struct Control {
    FileSplitObject *(*create)();
    void (*release)(FileSplitObject *);
    int32_t (*putNumber)(FileSplitObject *, int32_t, int16_t);
    int32_t (*putText)(FileSplitObject *, int32_t, const char *);
    int32_t (*invoke)(FileSplitObject *, int32_t);
    const char *(*errorText)(const FileSplitObject *);
};

template<typename F>
void bind(void *handle, const char *name, F &f)
{
    f = reinterpret_cast<F>(dlsym(handle, name));
    ASSERT_TRUE(f) << name;
}

class FileSplitter : public hoxtest::TestEnv {
protected:
    void SetUp() override
    {
        TestEnv::SetUp();
        const QString path = qEnvironmentVariable("HOXLEY_PROGRAM_DIR") + "/"
                             + HOX_FILESPLITTER_LIBRARY_NAME;
        void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(handle) << dlerror();
        bind(handle, "FileSplitCreate", c.create);
        bind(handle, "FileSplitRelease", c.release);
        bind(handle, "FileSplitPutNumber", c.putNumber);
        bind(handle, "FileSplitPutText", c.putText);
        bind(handle, "FileSplitInvoke", c.invoke);
        bind(handle, "FileSplitErrorText", c.errorText);
        object = c.create();
    }
    void TearDown() override
    {
        if (object)
            c.release(object);
        TestEnv::TearDown();
    }
    int32_t split(const QString &file, int16_t count)
    {
        c.putText(object, FILESPLIT_DISPID_SPLITSOURCEFILE, QFile::encodeName(file));
        c.putNumber(object, FILESPLIT_DISPID_FRAGMENTCOUNT, count);
        return c.invoke(object, FILESPLIT_DISPID_SPLIT);
    }
    int32_t join(const QString &file)
    {
        c.putText(object, FILESPLIT_DISPID_JOINTARGETFILE, QFile::encodeName(file));
        return c.invoke(object, FILESPLIT_DISPID_JOIN);
    }

    Control c{};
    FileSplitObject *object = nullptr;
};

TEST_F(FileSplitter, RefusesWhatItDoesNotHaveAndWhatWasNotSet)
{
    EXPECT_EQ(c.invoke(object, FILESPLIT_DISPID_SPLIT), FILESPLIT_ERR_BAD_CALL);
    EXPECT_EQ(c.invoke(object, FILESPLIT_DISPID_JOIN), FILESPLIT_ERR_BAD_CALL);
    EXPECT_EQ(c.invoke(object, FILESPLIT_DISPID_FRAGMENTCOUNT), FILESPLIT_ERR_NO_MEMBER);
    EXPECT_EQ(c.putNumber(object, FILESPLIT_DISPID_SPLIT, 2), FILESPLIT_ERR_NO_MEMBER);
    EXPECT_EQ(c.putText(object, FILESPLIT_DISPID_FRAGMENTCOUNT, "x"), FILESPLIT_ERR_NO_MEMBER);
    EXPECT_STRNE(c.errorText(object), "");

    const QString file = writeFile("f.bin", "0123456789");
    struct Case { QString path; int16_t count; int32_t result; } cases[] = {
        {file, -3, FILESPLIT_ERR_BAD_VALUE},
        {path("missing.bin"), 2, FILESPLIT_ERR_FILE_NOT_FOUND},
        {root() + "/no/such/folder/f.bin", 2, FILESPLIT_ERR_PATH_NOT_FOUND},
        {root(), 2, FILESPLIT_ERR_PATH_ACCESS},  // a folder
        {file, 10, 0},
    };
    for (const Case &k : cases)
        EXPECT_EQ(split(k.path, k.count), k.result) << k.path.toStdString() << " " << k.count;
    EXPECT_STREQ(c.errorText(object), "");
    EXPECT_EQ(join(root() + "/no/such/folder/f.bin"), FILESPLIT_ERR_PATH_NOT_FOUND);
}

TEST_F(FileSplitter, PartsBeyondNineHundredNinetyNineKeepTheirOrder)
{
    QByteArray bytes;
    for (int i = 0; i < 1200; ++i)
        bytes += char(i * 7);
    const QString file = writeFile("many/data", bytes);
    ASSERT_EQ(split(file, 1200), 0) << c.errorText(object);
    EXPECT_EQ(readFile(file + ".999"), bytes.mid(998, 1));
    EXPECT_EQ(readFile(file + ".1000"), bytes.mid(999, 1));
    QFile::remove(file);
    ASSERT_EQ(join(file), 0) << c.errorText(object);
    EXPECT_EQ(readFile(file), bytes);
}

TEST_F(FileSplitter, JoinReplacesALinkInsteadOfWritingThroughIt)
{
    const QString file = writeFile("j/target", "abcdef");
    ASSERT_EQ(split(file, 2), 0);
    const QString elsewhere = writeFile("elsewhere", "not to be touched");
    QFile::remove(file);
    ASSERT_TRUE(QFile::link(elsewhere, file));
    ASSERT_EQ(join(file), 0) << c.errorText(object);
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    EXPECT_EQ(readFile(file), "abcdef");
    EXPECT_EQ(readFile(elsewhere), "not to be touched");
}

}  // namespace
