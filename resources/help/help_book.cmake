# The help book "doc.zip": every file below resources/help/book/, zipped with
# the project file at the archive's root, written beside the executables
# (start-up makes their folder the working directory, where the help window
# looks for it). Included from app/CMakeLists.txt; defines the target
# zq_help_book and the variable ZQ_HELP_BOOK (the zip's path).
set(help_root ${PROJECT_SOURCE_DIR}/resources/help/book)
file(GLOB_RECURSE help_files CONFIGURE_DEPENDS RELATIVE ${help_root} ${help_root}/*)
list(SORT help_files)
list(TRANSFORM help_files PREPEND ${help_root}/ OUTPUT_VARIABLE help_paths)
set(ZQ_HELP_BOOK ${CMAKE_CURRENT_BINARY_DIR}/doc.zip CACHE INTERNAL "the help book as built")
add_custom_command(
  OUTPUT ${ZQ_HELP_BOOK}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${ZQ_HELP_BOOK} --format=zip --mtime=2026-01-01 -- ${help_files}
  WORKING_DIRECTORY ${help_root}
  DEPENDS ${help_paths}
  COMMENT "Zipping the help book"
  VERBATIM)
add_custom_target(zq_help_book ALL DEPENDS ${ZQ_HELP_BOOK})
