# QSO editor and awards, grid views (columns, order, fonts, QSL marks).
target_sources(zel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/awards.h ${CMAKE_CURRENT_LIST_DIR}/awards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_rules.h ${CMAKE_CURRENT_LIST_DIR}/editor_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_sort.h ${CMAKE_CURRENT_LIST_DIR}/grid_sort.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_views.h ${CMAKE_CURRENT_LIST_DIR}/grid_views.cpp)
target_sources(zel_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/qso_editor.h ${CMAKE_CURRENT_LIST_DIR}/qso_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/earlier_qsos.h ${CMAKE_CURRENT_LIST_DIR}/earlier_qsos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/columns_dialog.h ${CMAKE_CURRENT_LIST_DIR}/columns_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_views_wiring.h ${CMAKE_CURRENT_LIST_DIR}/grid_views_wiring.cpp)
