# Builds a manifest of three made-up libraries beside the real Qt headers and
# runs the layer check on it, expecting exactly the four violations planted:
#   plain     includes <QMainWindow>, and through a project header
#             <QtWidgets/QLabel>;
#   linking   links Qt6::Widgets and the library fake_ui;
#   fake_ui   includes and links the same, as a `_ui` library may.

cmake_minimum_required(VERSION 3.25)

file(STRINGS "${MANIFEST}" real REGEX "^widgets-headers ")
set(text "root ${FIXTURES}\n")
foreach(line IN LISTS real)
  string(APPEND text "${line}\n")
endforeach()
string(APPEND text "library plain\nfolder ${FIXTURES}\nsource ${FIXTURES}/plain.fixture\n")
string(APPEND text "library linking\nfolder ${FIXTURES}\nlink common\nlink Qt6::Widgets\nlink fake_ui\n")
string(APPEND text "library fake_ui\nfolder ${FIXTURES}\nsource ${FIXTURES}/plain.fixture\n")
string(APPEND text "link Qt6::Widgets\n")
file(WRITE "${WORK}/violations.manifest" "${text}")
execute_process(COMMAND ${CMAKE_COMMAND} -DMANIFEST=${WORK}/violations.manifest -DEXPECT=4
                        -P ${CHECK}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the layer check missed a planted violation")
endif()
