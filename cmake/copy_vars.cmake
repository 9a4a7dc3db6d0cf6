# cmake -DFROM=NAME.vars -DTO=DIR/NAME.vars -P copy_vars.cmake: the module's variables file
# copied beside it when it changed, and the copy removed when the file is gone.
if(EXISTS "${FROM}")
  file(COPY_FILE "${FROM}" "${TO}" ONLY_IF_DIFFERENT)
else()
  file(REMOVE "${TO}")
endif()
