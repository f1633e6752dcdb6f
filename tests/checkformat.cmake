# SPDX-License-Identifier: MIT
# Fails when a source file differs from what clang-format makes of it.
file(GLOB_RECURSE sources RELATIVE ${ROOT}
     ${ROOT}/app/*.cpp ${ROOT}/app/*.h ${ROOT}/base/*.cpp ${ROOT}/base/*.h ${ROOT}/cli/*.cpp ${ROOT}/cli/*.h ${ROOT}/client/*.cpp ${ROOT}/client/*.h
     ${ROOT}/reword/*.cpp ${ROOT}/reword/*.h ${ROOT}/update/*.cpp ${ROOT}/update/*.h
     ${ROOT}/sources/*.cpp ${ROOT}/sources/*.h ${ROOT}/engine/*.cpp ${ROOT}/engine/*.h
     ${ROOT}/standin/*.cpp ${ROOT}/standin/*.h ${ROOT}/tests/*.cpp ${ROOT}/tests/*.h
     ${ROOT}/bench/*.cpp ${ROOT}/bench/*.h ${ROOT}/fuzz/*.cpp ${ROOT}/fuzz/*.h)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${sources}
                WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "clang-format would change the files above")
endif()
