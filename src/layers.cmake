# The subsystems of the core, lowest first, and the subsystems each one builds
# on directly. The build links each subsystem's library to exactly these, and
# scripts/check_layers.cmake holds every #include "sub/..." of src/<sub>/ to
# them (and what they build on in turn). The Qt layer (src/*/gui) sits on top
# of the whole core, and src/app on top of everything.
#
#   subsystem   builds on
#   util        -
#   store       util
#   netware     util
#   identity    netware, store
#   status      store
#   reports     store
#   shell       identity, status
#   admin       store
set(TAVLEX_SUBSYSTEMS util store netware identity status reports shell admin)
set(TAVLEX_LAYER_util)
set(TAVLEX_LAYER_store util)
set(TAVLEX_LAYER_netware util)
set(TAVLEX_LAYER_identity netware store)
set(TAVLEX_LAYER_status store)
set(TAVLEX_LAYER_reports store)
set(TAVLEX_LAYER_shell identity status)
set(TAVLEX_LAYER_admin store)

# tavlex_layer_closure(<sub> <out>): every subsystem <sub> builds on, directly
# or through another.
function(tavlex_layer_closure sub out)
  set(result)
  set(todo ${TAVLEX_LAYER_${sub}})
  while(todo)
    list(POP_FRONT todo next)
    if(NOT next IN_LIST result)
      list(APPEND result ${next})
      list(APPEND todo ${TAVLEX_LAYER_${next}})
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
