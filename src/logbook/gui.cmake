target_sources(zel_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/main_window.h ${CMAKE_CURRENT_LIST_DIR}/main_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entry_panel.h ${CMAKE_CURRENT_LIST_DIR}/entry_panel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log_dialog.h ${CMAKE_CURRENT_LIST_DIR}/log_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/open_log_dialog.h ${CMAKE_CURRENT_LIST_DIR}/open_log_dialog.cpp)
