# The layout of the payload: entries of data, name and length, then the trailer.
target_sources(hox_setup_payload PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SetupPayload.h
    ${CMAKE_CURRENT_LIST_DIR}/SetupPayload.cpp)
