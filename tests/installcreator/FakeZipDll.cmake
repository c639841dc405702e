# Stand-ins for zip32.dll and Unzip32.dll, named in other cases, that record what the call
# layer hands them and call back as a test scripts; and a pair that exports no function.
function(hox_fake_zip_dll target folder fileName source)
    add_library(${target} MODULE ${source})
    string(REGEX MATCH "\\.[^.]*$" suffix ${fileName})
    string(REGEX REPLACE "\\.[^.]*$" "" base ${fileName})
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${base} SUFFIX ${suffix}
        LIBRARY_OUTPUT_DIRECTORY ${folder} CXX_VISIBILITY_PRESET hidden AUTOMOC OFF)
    target_compile_definitions(${target} PRIVATE HOXLEY_ZIPDLL_BUILD)
endfunction()
set(HOX_FAKE_ZIP_DIR ${CMAKE_BINARY_DIR}/tests/fakezip)
set(HOX_BARE_ZIP_DIR ${CMAKE_BINARY_DIR}/tests/fakezip-bare)
hox_fake_zip_dll(fake_zip32 ${HOX_FAKE_ZIP_DIR} ZIP32.dll ${CMAKE_CURRENT_LIST_DIR}/FakeZipDll.cpp)
hox_fake_zip_dll(fake_unzip32 ${HOX_FAKE_ZIP_DIR} unzip32.DLL
    ${CMAKE_CURRENT_LIST_DIR}/FakeZipDll.cpp)
hox_fake_zip_dll(bare_zip32 ${HOX_BARE_ZIP_DIR} zip32.dll
    ${CMAKE_CURRENT_LIST_DIR}/FakeZipDllBare.c)
hox_fake_zip_dll(bare_unzip32 ${HOX_BARE_ZIP_DIR} Unzip32.dll
    ${CMAKE_CURRENT_LIST_DIR}/FakeZipDllBare.c)

# hox_fake_zip_test(<name> <source>): a test of the call layer or the classes over the fakes.
function(hox_fake_zip_test name source)
    hoxley_test(${name} CORE SOURCES ${source} LIBS hox_zip)
    add_dependencies(${name} fake_zip32 fake_unzip32 bare_zip32 bare_unzip32)
    target_compile_definitions(${name} PRIVATE FAKE_ZIP_DIR="${HOX_FAKE_ZIP_DIR}"
        BARE_ZIP_DIR="${HOX_BARE_ZIP_DIR}")
endfunction()
