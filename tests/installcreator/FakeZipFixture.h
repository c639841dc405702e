#pragma once

#include "FakeZipDll.h"
#include "TestEnv.h"
#include "ZipTestSupport.h"
#include "installcreator/zip/CodeModule.h"

#include <dlfcn.h>

namespace ziptest {

// The fake state of a library file, loaded as the call layer loads it.
inline FakeZipState *fakeStateOf(const QString &libraryPath)
{
    void *handle = dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    auto state = reinterpret_cast<FakeZipStateFn>(dlsym(handle, "fakeZipState"));
    return state ? state() : nullptr;
}

// Tests of the call layer and the classes over the fake libraries in the program folder.
class FakeZipTest : public hoxtest::TestEnv {
protected:
    FakePrompts prompts;
    CodeModule module{prompts};
    FakeZipState *zip = nullptr;
    FakeZipState *unzip = nullptr;

    void SetUp() override
    {
        TestEnv::SetUp();
        setEnv("HOXLEY_PROGRAM_DIR", FAKE_ZIP_DIR);
        zip = fakeStateOf(FAKE_ZIP_DIR "/ZIP32.dll");
        unzip = fakeStateOf(FAKE_ZIP_DIR "/unzip32.DLL");
        ASSERT_TRUE(zip && unzip);
        *zip = FakeZipState{};
        *unzip = FakeZipState{};
    }
};

}  // namespace ziptest
