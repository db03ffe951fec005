# Command bodies that stand on the shell's plug-ins: the secure store and the login item.
# Included by the commands folder's build; paths are relative to this file.
set(_here ${CMAKE_CURRENT_LIST_DIR})

add_library(tarvik_plugin_commands
  ${_here}/secure_store_commands.cpp
  ${_here}/plugin_commands.cpp)
target_include_directories(tarvik_plugin_commands PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tarvik_plugin_commands PUBLIC tarvik_commands tarvik_credentials tarvik_login_item
                      PRIVATE tarvik_options)

tarvik_add_test(plugin_commands_test
  SOURCES ${_here}/secure_store_commands_test.cpp ${_here}/plugin_commands_test.cpp
  LIBS tarvik_plugin_commands tarvik_shell_double)

# Against a private gnome-keyring-daemon that the script starts in its own D-Bus session.
add_executable(secure_store_keyring_test ${_here}/secure_store_keyring_test.cpp)
target_link_libraries(secure_store_keyring_test PRIVATE tarvik_options tarvik_plugin_commands tarvik_shell_double
                                                        GTest::gtest GTest::gtest_main)
tarvik_add_system_test(secure_store_keyring
  COMMAND ${_here}/keyring_test.sh $<TARGET_FILE:secure_store_keyring_test>
  TIMEOUT 120)
