# The unzip callbacks' questions in the system's message box and a masked input box.
target_sources(hox_zip_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ZipPromptWindows.h
    ${CMAKE_CURRENT_LIST_DIR}/ZipPromptWindows.cpp)
