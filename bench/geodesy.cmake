# Yardsticks for the geodesy benchmarks: GeographicLib's exact geodesic and
# Hamlib's distance and locator routines, each compared only when installed.
target_link_libraries(bench PRIVATE qth_geodesy qth_stations)

find_path(QTH_GEOGRAPHICLIB_INCLUDE_DIR GeographicLib/Geodesic.hpp)
find_library(QTH_GEOGRAPHICLIB_LIBRARY NAMES GeographicLib Geographic)
if(QTH_GEOGRAPHICLIB_INCLUDE_DIR AND QTH_GEOGRAPHICLIB_LIBRARY)
  target_include_directories(bench PRIVATE ${QTH_GEOGRAPHICLIB_INCLUDE_DIR})
  target_link_libraries(bench PRIVATE ${QTH_GEOGRAPHICLIB_LIBRARY})
  target_compile_definitions(bench PRIVATE QTH_HAVE_GEOGRAPHICLIB)
endif()

find_path(QTH_HAMLIB_INCLUDE_DIR hamlib/rotator.h)
find_library(QTH_HAMLIB_LIBRARY hamlib)
if(QTH_HAMLIB_INCLUDE_DIR AND QTH_HAMLIB_LIBRARY)
  target_include_directories(bench PRIVATE ${QTH_HAMLIB_INCLUDE_DIR})
  target_link_libraries(bench PRIVATE ${QTH_HAMLIB_LIBRARY})
  target_compile_definitions(bench PRIVATE QTH_HAVE_HAMLIB)
endif()
if(QTH_HAMLIB_INCLUDE_DIR AND QTH_HAMLIB_LIBRARY)
  # The yardstick of `position -` for scripts/bench-position.
  add_executable(hamlib_position hamlib_position.cpp)
  target_include_directories(hamlib_position PRIVATE ${QTH_HAMLIB_INCLUDE_DIR})
  target_link_libraries(hamlib_position PRIVATE ${QTH_HAMLIB_LIBRARY})
endif()
