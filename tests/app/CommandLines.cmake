# Every command answers --help, -h and --version on the standard output with 0 before it does anything
# else, and refuses an unknown option with its usage on the standard error and 2; none of them lays
# out anything in the folder it is started in. The program is tried without a display (it must not need
# one to answer) and with one (it must not start its windows instead).
# cmake -DQUORVEL=... -DAPPDIR_TOOL=... -DSERVER_TOOL=... -DVERSION=... -DWORK=... -P CommandLines.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/cwd" "${WORK}/home")
set(ENV{HOME} "${WORK}/home")
unset(ENV{QUORVEL_APPDIR})
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
unset(ENV{QT_QPA_PLATFORM})

set(failures 0)
# One command's exit code and output against what was expected; `where` names the command in a failure.
function(check_outcome where rc out err expected_rc expected_out expected_err)
    set(bad "")
    if(NOT rc STREQUAL "${expected_rc}")
        string(APPEND bad " exit code ${rc}, expected ${expected_rc};")
    endif()
    if(NOT out MATCHES "${expected_out}")
        string(APPEND bad " standard output does not match '${expected_out}';")
    endif()
    if(NOT err MATCHES "${expected_err}")
        string(APPEND bad " standard error does not match '${expected_err}';")
    endif()
    if(bad)
        message(SEND_ERROR "${where}:${bad}\n--- stdout:\n${out}--- stderr:\n${err}")
    endif()
endfunction()

function(check program name args expected_rc expected_out expected_err)
    execute_process(COMMAND "${program}" ${args}
        WORKING_DIRECTORY "${WORK}/cwd"
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
        TIMEOUT 60)
    set(where "${name} ${args} (display: $ENV{QT_QPA_PLATFORM})")
    check_outcome("${where}" "${rc}" "${out}" "${err}" "${expected_rc}" "${expected_out}" "${expected_err}")
endfunction()

# The same through the shell, for arguments CMake cannot pass: $Q, $A and $S name the three commands.
set(ENV{Q} "${QUORVEL}")
set(ENV{A} "${APPDIR_TOOL}")
set(ENV{S} "${SERVER_TOOL}")
function(check_sh name script expected_rc expected_out expected_err)
    execute_process(COMMAND sh -c "${script}"
        WORKING_DIRECTORY "${WORK}/cwd"
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
        TIMEOUT 60)
    check_outcome("${name}: sh -c '${script}' (display: $ENV{QT_QPA_PLATFORM})" "${rc}" "${out}" "${err}"
                  "${expected_rc}" "${expected_out}" "${expected_err}")
endfunction()

foreach(display "" offscreen)
    if(display)
        set(ENV{QT_QPA_PLATFORM} ${display})
    endif()
    # quorvel-server speaks the language of its refusals, Chinese, in its help and its command line's
    # refusals too. The last field is the refusal of an unknown option, @ standing for the option.
    foreach(entry "quorvel;${QUORVEL};usage: ;^quorvel: unknown option '@'"
                  "quorvel-appdir;${APPDIR_TOOL};usage: ;^quorvel-appdir: unknown option '@'"
                  "quorvel-server;${SERVER_TOOL};用法：;^未知的选项：@")
        list(GET entry 0 name)
        list(GET entry 1 program)
        list(GET entry 2 usage)
        list(GET entry 3 unknown)
        foreach(help --help -h)
            check("${program}" ${name} ${help} 0 "^${usage}${name}.*--version" "^$")
        endforeach()
        check("${program}" ${name} --version 0 "^${name} ${VERSION}\n$" "^$")
        # An unknown option wins over the command's arguments, and over --help given after it.
        string(REPLACE "@" "--no-such-option" refusal "${unknown}")
        check("${program}" ${name} "--no-such-option;--help" 2 "^$" "${refusal}\n${usage}${name}")
        string(REPLACE "@" "-x" refusal "${unknown}")
        check("${program}" ${name} "-x" 2 "^$" "${refusal}\n${usage}${name}")
    endforeach()
    # The program's own option still takes its value; help wins over everything after it.
    check("${QUORVEL}" quorvel "--appdir;${WORK}/cwd/shop;--help" 0 "^usage: quorvel" "^$")
    check("${QUORVEL}" quorvel "--appdir" 2 "^$" "missing value of '--appdir'")
    # An empty value is a missing one, never the current folder; a name that is not UTF-8 text would
    # name another folder. Arguments CMake cannot pass as they are go through the shell.
    check("${QUORVEL}" quorvel "--appdir=" 2 "^$" "missing value of '--appdir'\nusage: quorvel")
    check_sh(quorvel "\"$Q\" --appdir ''" 2 "^$" "missing value of '--appdir'\nusage: quorvel")
    check_sh(quorvel-appdir "\"$A\" ''" 2 "^$" "^usage: quorvel-appdir")
    check_sh(quorvel "\"$Q\" --appdir \"$(printf 'shop\\377')\"" 2 "^$" "argument is not UTF-8 text 'shop\\\\xFF'")
    check_sh(quorvel "\"$Q\" \"--appdir=$(printf 'sh\\303op')\"" 2 "^$" "argument is not UTF-8 text '--appdir=sh\\\\xC3op'")
    check_sh(quorvel-appdir "\"$A\" \"$(printf 'shop\\377')\"" 2 "^$" "argument is not UTF-8 text 'shop\\\\xFF'")
    check_sh(quorvel-server "\"$S\" download \"$(printf 'shop\\377')\" copy.mdb" 2 "^$"
             "^参数不是 UTF-8 文本：shop\\\\xFF\n用法：quorvel-server")
    # An answer that could not be written is no answer: a full disk, a closed output.
    foreach(entry "quorvel;Q;quorvel: cannot write to the standard output"
                  "quorvel-appdir;A;quorvel-appdir: cannot write to the standard output"
                  "quorvel-server;S;^无法写入标准输出。\n$")
        list(GET entry 0 name)
        list(GET entry 1 var)
        list(GET entry 2 says)
        check_sh(${name} "\"$${var}\" --help >/dev/full" 1 "^$" "${says}")
        check_sh(${name} "\"$${var}\" --version >&-" 1 "^$" "${says}")
    endforeach()
endforeach()

file(GLOB_RECURSE left LIST_DIRECTORIES true "${WORK}/cwd/*" "${WORK}/home/*")
if(left)
    message(SEND_ERROR "laid out although every command only answered its command line: ${left}")
endif()
