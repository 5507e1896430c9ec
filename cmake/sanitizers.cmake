# SPDX-License-Identifier: GPL-3.0-or-later
# AddressSanitizer and UndefinedBehaviorSanitizer for every target of the
# build: -DVELINORA_SANITIZE=ON. Any finding stops the program at once.
option(VELINORA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
include(${CMAKE_CURRENT_LIST_DIR}/flags.cmake)

if(VELINORA_SANITIZE)
  # Directory options would miss the targets made before this file is read,
  # so the flags go onto every compiled target once the whole tree is known.
  function(velinora_sanitize_targets directory)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        target_compile_options(${target} PRIVATE ${VELINORA_SANITIZE_FLAGS})
        target_link_options(${target} PRIVATE ${VELINORA_SANITIZE_FLAGS})
      endif()
    endforeach()
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
      velinora_sanitize_targets(${subdirectory})
    endforeach()
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL velinora_sanitize_targets ${CMAKE_SOURCE_DIR})

  message(STATUS "Sanitizers on: ${VELINORA_SANITIZE_FLAGS}")
endif()
