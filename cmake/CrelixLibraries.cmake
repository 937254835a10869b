# Helpers that build the engine's libraries and link them into programs.

set(CRELIX_LIBRARIES "" CACHE INTERNAL "")

# crelix_library(name folder): a static library of every .cpp under
# engine/<folder>, except the entry folder that only the executable uses.
function(crelix_library name folder)
   file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/engine/${folder}/*.cpp
        ${PROJECT_SOURCE_DIR}/engine/${folder}/*.c)
   list(FILTER sources EXCLUDE REGEX "/entry/")
   if(NOT sources)
      set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
   endif()
   add_library(${name} STATIC ${sources})
   target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/engine ${PROJECT_BINARY_DIR}/generated)
   set(CRELIX_LIBRARIES ${CRELIX_LIBRARIES} ${name} CACHE INTERNAL "")
endfunction()

# crelix_link_engine(target): links every engine library, whole, into target.
function(crelix_link_engine target)
   target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${CRELIX_LIBRARIES}>")
   foreach(lib ${CRELIX_LIBRARIES})
      target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
      target_link_libraries(${target} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_LINK_LIBRARIES>)
   endforeach()
endfunction()
