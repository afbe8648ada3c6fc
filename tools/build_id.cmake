# Writes OUT with the build id of the sources under ROOT that decide a race
# and speak the protocol: a digest of their relative paths and contents, in a
# fixed order. The file is rewritten only when the id changes, so nothing
# rebuilds for an edit elsewhere; STAMP is touched every time, so the build
# runs this again only when one of the sources changes.
#   cmake -DROOT=<source dir> -DOUT=<file> -DSTAMP=<file> -P build_id.cmake
set(folders base track sim race net)
set(listing "")
foreach(folder ${folders})
  file(GLOB files RELATIVE ${ROOT} ${ROOT}/src/${folder}/*.h ${ROOT}/src/${folder}/*.cpp)
  list(SORT files)
  foreach(f ${files})
    file(SHA256 ${ROOT}/${f} digest)
    string(APPEND listing "${f} ${digest}\n")
  endforeach()
endforeach()
string(SHA256 all "${listing}")
string(SUBSTRING ${all} 0 16 short)
set(text "#define DUSTLAP_BUILD_ID \"dustlap-${short}\"\n")
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
file(TOUCH ${STAMP})
