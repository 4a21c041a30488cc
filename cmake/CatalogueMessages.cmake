# Writes OUTPUT: every message of the catalogue PO (its msgid, the header's
# left out), each ended by a zero byte, as gettext's own msgexec reads them.
# Usage: cmake -DMSGEXEC=msgexec -DPO=po/de.po -DOUTPUT=de.messages -P CatalogueMessages.cmake
execute_process(COMMAND ${MSGEXEC} -i ${PO} sh -c [=[[ -z "$MSGEXEC_MSGID" ] ||
                                                      printf '%s\0' "$MSGEXEC_MSGID"]=]
                OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "msgexec could not read ${PO}")
endif()
