hoxley_test(test_stream_coding CORE SOURCES test_StreamCoding.cpp LIBS hox_archive)
