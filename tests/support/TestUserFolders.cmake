# The user folders the tests run in (see tests/CMakeLists.txt).
#   cmake -DACTION=prepare|check -DFOLDERS=<folders> -DBUILD_TREE=<build tree> -P TestUserFolders.cmake
# prepare: empty folders, and no working copies of earlier runs in the build tree;
# check: fails, naming them, when tests left anything in the folders or working copies in the tree.

set(ROOTS ${FOLDERS}/home ${FOLDERS}/runtime ${FOLDERS}/tmp)

if(ACTION STREQUAL "prepare")
  file(REMOVE_RECURSE ${FOLDERS})
  file(MAKE_DIRECTORY ${ROOTS})
  # Qt takes a runtime folder only when no one else may enter it.
  file(CHMOD ${FOLDERS}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  file(GLOB_RECURSE STALE_COPIES ${BUILD_TREE}/*.lsdt*)
  if(STALE_COPIES)
    file(REMOVE ${STALE_COPIES})
  endif()
elseif(ACTION STREQUAL "check")
  file(GLOB_RECURSE LEFT LIST_DIRECTORIES true ${FOLDERS}/*)
  list(REMOVE_ITEM LEFT ${ROOTS})
  file(GLOB_RECURSE COPIES ${BUILD_TREE}/*.lsdt*)
  list(APPEND LEFT ${COPIES})
  list(REMOVE_DUPLICATES LEFT)
  if(LEFT)
    list(JOIN LEFT "\n  " NAMES)
    message(FATAL_ERROR "Tests left files behind:\n  ${NAMES}")
  endif()
else()
  message(FATAL_ERROR "ACTION must be prepare or check")
endif()
