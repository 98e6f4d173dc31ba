# Run as: cmake -DMKDB=<fee-mkdb> -DMKTEMPLATES=<fee-mktemplates> -DSRC=<resources dir> -DDEST=<program dir> -P layout.cmake
# Never overwrites anything that is already in the program folder. What it
# lays down is its user's alone: folders 0700, files 0600.
set(_owner_dir DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(_owner_file FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
file(MAKE_DIRECTORY "${DEST}")
foreach(dir Print Print_bak ErrorLog "自动备份数据" Template)
  if(NOT EXISTS "${DEST}/${dir}")
    file(MAKE_DIRECTORY "${DEST}/${dir}")
    file(CHMOD "${DEST}/${dir}" ${_owner_dir})
  endif()
endforeach()

foreach(sub Print Print_bak)
  file(GLOB _files "${SRC}/${sub}/*")
  foreach(f ${_files})
    get_filename_component(_name "${f}" NAME)
    if(NOT IS_DIRECTORY "${f}" AND NOT EXISTS "${DEST}/${sub}/${_name}")
      file(COPY "${f}" DESTINATION "${DEST}/${sub}" ${_owner_file})
    endif()
  endforeach()
endforeach()

# The import templates are written by a helper of the build; one already there is kept.
if(MKTEMPLATES)
  set(ENV{ASAN_OPTIONS} "detect_leaks=0")
  execute_process(COMMAND "${MKTEMPLATES}" "${DEST}/Template" RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "could not write the import templates")
  endif()
endif()

if(NOT EXISTS "${DEST}/config.ini")
  file(WRITE "${DEST}/config.ini" "[Other]\nTimeServer=ntp.aliyun.com\nUpdateInfoUrl=https://www.example.com/update/update.ini\n")
  file(CHMOD "${DEST}/config.ini" ${_owner_file})
endif()

if(NOT EXISTS "${DEST}/qivdata18.0.mdb")
  set(ENV{ASAN_OPTIONS} "detect_leaks=0")
  execute_process(COMMAND "${MKDB}" "${DEST}/qivdata18.0.mdb" RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "could not create the delivered database")
  endif()
endif()
