# Runs hvhost with a German dictionary installed and the user's locale set to German: the start-up
# progress it prints must come from the dictionary.
#   -DHVHOST=<hvhost> -DDICTIONARY=<dictionary file> -DPRODUCT_CODE=<code> -DWORK=<scratch folder>
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/prefs ${WORK}/common ${WORK}/temp ${WORK}/documents)
file(WRITE ${WORK}/prefs/locale.txt "de_DE")
set(dict ${WORK}/app/Resources/dict/de_DE)
file(MAKE_DIRECTORY ${dict})
file(COPY_FILE ${DICTIONARY} ${dict}/vdictionary_${PRODUCT_CODE}_de_DE.dat)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env HV_APP_DIR=${WORK}/app HV_COMMON_DIR=${WORK}/common HV_TEMP_DIR=${WORK}/temp
          HV_DOCUMENTS_DIR=${WORK}/documents
          ${HVHOST} --prefs ${WORK}/prefs --trace HvLog.Startup
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE ${WORK})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "hvhost failed (${status}):\n${out}${err}")
endif()
foreach(expected "Loading localized Hv dictionary completed." "hvhost: starting Audiogerät"
                 "hvhost: starting XMP-System")
  string(FIND "${err}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no \"${expected}\" in the output:\n${out}${err}")
  endif()
endforeach()
string(FIND "${err}" "Unable to load" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "the dictionary did not load:\n${err}")
endif()
