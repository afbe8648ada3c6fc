# [DESTDIR=STAGE] cmake -DMANIFEST=build/install_manifest.txt -P uninstall.cmake
# Takes away what the last install put in place (under the same DESTDIR as it
# was given, as the manifest leaves that out): every file of its manifest,
# then the folders the manifest says the install created, once they are empty
# (with the empty folders inside them, which the install made as well). A
# folder that still holds something another program or the player put there
# stays, and is named.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (was the game installed from this build?)")
endif()

file(STRINGS "${MANIFEST}" entries)
set(dirs "")
foreach(entry ${entries})
  set(entry "$ENV{DESTDIR}${entry}")
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
    list(APPEND dirs "${entry}")
  elseif(EXISTS "${entry}" OR IS_SYMLINK "${entry}")
    message(STATUS "Removing: ${entry}")
    file(REMOVE "${entry}")
  endif()
endforeach()

function(remove_if_empty dir)
  file(GLOB left LIST_DIRECTORIES true "${dir}/*" "${dir}/.*")
  if(NOT left)
    # file(REMOVE) leaves folders alone; this one is known to be empty
    file(REMOVE_RECURSE "${dir}")
  endif()
endfunction()

# Deepest first, so a created folder is empty by the time its parent is looked at.
list(SORT dirs ORDER DESCENDING)
foreach(dir ${dirs})
  file(GLOB_RECURSE inner LIST_DIRECTORIES true "${dir}/*")
  list(SORT inner ORDER DESCENDING)
  foreach(sub ${inner})
    if(IS_DIRECTORY "${sub}" AND NOT IS_SYMLINK "${sub}")
      remove_if_empty("${sub}")
    endif()
  endforeach()
  remove_if_empty("${dir}")
  if(EXISTS "${dir}")
    message(STATUS "Keeping ${dir}: it holds files the install did not put there")
  else()
    message(STATUS "Removing: ${dir}/")
  endif()
endforeach()
