# easylogging++ ships as a header and one source file; the source is compiled
# once here (through EasyLoggingStorage.cpp, which keeps the library's storage
# alive to the process's end), thread-safe, and every user gets the same
# definitions.
find_path(VK_EASYLOGGING_INCLUDE easylogging++.h REQUIRED)
add_library(vk_easylogging STATIC ${CMAKE_CURRENT_LIST_DIR}/EasyLoggingStorage.cpp)
target_include_directories(vk_easylogging SYSTEM PUBLIC ${VK_EASYLOGGING_INCLUDE})
target_compile_definitions(vk_easylogging
  PUBLIC ELPP_THREAD_SAFE ELPP_QT_LOGGING ELPP_STL_LOGGING ELPP_NO_DEFAULT_LOG_FILE
         ELPP_DISABLE_DEFAULT_CRASH_HANDLING
  PRIVATE AUTO_INITIALIZE_EASYLOGGINGPP)
target_link_libraries(vk_easylogging PUBLIC Qt5::Core Threads::Threads)
target_compile_options(vk_easylogging PRIVATE -w)
