# Run as: cmake -DMKDB=<fee-mkdb> -DMKTEMPLATES=<fee-mktemplates> -DSRC=<resources dir> -DDEST=<program dir> -P layout.cmake
# Never overwrites anything that is already in the program folder.
foreach(dir "" Print Print_bak ErrorLog "自动备份数据" Template)
  file(MAKE_DIRECTORY "${DEST}/${dir}")
endforeach()

foreach(sub Print Print_bak)
  file(GLOB _files "${SRC}/${sub}/*")
  foreach(f ${_files})
    get_filename_component(_name "${f}" NAME)
    if(NOT IS_DIRECTORY "${f}" AND NOT EXISTS "${DEST}/${sub}/${_name}")
      file(COPY "${f}" DESTINATION "${DEST}/${sub}")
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
endif()

if(NOT EXISTS "${DEST}/qivdata18.0.mdb")
  set(ENV{ASAN_OPTIONS} "detect_leaks=0")
  execute_process(COMMAND "${MKDB}" "${DEST}/qivdata18.0.mdb" RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "could not create the delivered database")
  endif()
endif()
