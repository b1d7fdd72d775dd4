# Writes the pvimage manual page with help2man: the tool's own --help and
# the first line of its --version, every command's --help text after the
# list of commands, and the hand-written sections of SECTIONS; then OUTPUT.gz
# beside it, compressed with GZIP -9n.
# Usage: cmake -DTOOL=pvimage -DHELP2MAN=help2man -DGZIP=gzip -DSECTIONS=pvimage.h2m -DOUTPUT=pvimage.1 -P make_man.cmake
execute_process(COMMAND ${TOOL} --help OUTPUT_VARIABLE overview COMMAND_ERROR_IS_FATAL ANY)

execute_process(COMMAND ${TOOL} --version OUTPUT_VARIABLE version COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "\n.*" "" version "${version}")

# The command names are the indented words under "Commands:".
string(REGEX MATCH "Commands:\n(  [a-z]+ [^\n]*\n)+" listing "${overview}")
string(REGEX MATCHALL "\n  [a-z]+" names "${listing}")

set(commands "[>COMMANDS]\n")
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  execute_process(COMMAND ${TOOL} ${name} --help OUTPUT_VARIABLE usage COMMAND_ERROR_IS_FATAL ANY)
  # roff: backslashes doubled, hyphens kept as hyphens, and no line that
  # starts with a control character.
  string(REPLACE "\\" "\\\\" usage "${usage}")
  string(REPLACE "-" "\\-" usage "${usage}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" usage "${usage}")
  string(APPEND commands ".SS ${name}\n.nf\n${usage}.fi\n")
endforeach()

get_filename_component(folder ${OUTPUT} DIRECTORY)
set(include ${folder}/pvimage-commands.h2m)
file(READ ${SECTIONS} sections)
file(WRITE ${include} "${commands}\n${sections}")
execute_process(COMMAND ${HELP2MAN} --no-info --section=1 "--version-string=${version}" --include=${include} --output=${OUTPUT} ${TOOL}
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${GZIP} -9n -c ${OUTPUT} OUTPUT_FILE ${OUTPUT}.gz COMMAND_ERROR_IS_FATAL ANY)
