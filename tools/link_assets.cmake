# Points a sanitizer tree's game folder at the assets of the normal tree.
foreach(entry art sounds music tracks input.conf.example)
  if(EXISTS "${FROM}/${entry}")
    file(REMOVE_RECURSE "${TO}/${entry}")
    file(CREATE_LINK "${FROM}/${entry}" "${TO}/${entry}" SYMBOLIC)
  endif()
endforeach()
