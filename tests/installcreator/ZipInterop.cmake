hoxley_test(test_zip_interop CORE SOURCES test_ZipInterop.cpp LIBS hox_zip)
