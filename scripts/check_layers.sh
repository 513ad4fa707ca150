#!/usr/bin/env bash
# Fails when a file of the door includes what its layer may not, with a line naming the file:
#   - a header from a layer above its own, or from another job beside it;
#   - a header of the tests, the tools or the benchmarks (tests/, tools/, bench/);
#   - outside host/, a header of the operating system (the list in is_os_header).
# Layers, bottom up: host, door (the call's core), bbsfiles, the jobs
# (uploads, request, compare: each its own folder, none including another),
# program (the sequence and the exit path).
#   scripts/check_layers.sh          checks the repository
#   scripts/check_layers.sh TREE     checks the door's folders under TREE instead
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

layers=(host door bbsfiles uploads request compare program)

declare -A rank=([host]=0 [door]=1 [bbsfiles]=2 [uploads]=3 [request]=3 [compare]=3 [program]=4)

# True for a header through which a file reaches the operating system rather than the language:
# every header that POSIX adds to ISO C, the system's own folders and the like that Linux and its
# C library add; the signals, which host/ alone handles, under either name; errno.h and time.h by
# their C names, which declare the system's error codes, clocks and sleeps (the door's code takes
# the C library by its C++ names: <cerrno>, <ctime>).
is_os_header() {
    case "$1" in
        sys/*|arpa/*|net/*|netinet/*|netpacket/*|linux/*|asm/*|asm-generic/*|bits/*|scsi/*) return 0 ;;
        aio.h|cpio.h|dirent.h|dlfcn.h|fcntl.h|fmtmsg.h|fnmatch.h|ftw.h|glob.h|grp.h|iconv.h) return 0 ;;
        langinfo.h|libgen.h|monetary.h|mqueue.h|ndbm.h|netdb.h|nl_types.h|poll.h|pthread.h) return 0 ;;
        pwd.h|regex.h|sched.h|search.h|semaphore.h|spawn.h|strings.h|stropts.h|syslog.h|tar.h) return 0 ;;
        termios.h|trace.h|ulimit.h|unistd.h|utime.h|utmpx.h|wordexp.h) return 0 ;;
        alloca.h|byteswap.h|elf.h|endian.h|err.h|error.h|execinfo.h|features.h|getopt.h) return 0 ;;
        libutil.h|link.h|malloc.h|mntent.h|paths.h|pty.h|shadow.h|sgtty.h|termio.h) return 0 ;;
        ucontext.h|util.h|utmp.h) return 0 ;;
        errno.h|signal.h|csignal|time.h) return 0 ;;
    esac
    return 1
}

present=0
for folder in "${layers[@]}"; do
    if [ -d "$folder" ]; then present=1; fi
done
if (( present == 0 )); then
    echo "layer check: none of the door's folders (${layers[*]}) in $(pwd)" >&2
    exit 1
fi

include_line='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]+)[>"]'
status=0
for folder in "${layers[@]}"; do
    [ -d "$folder" ] || continue
    own=${rank[$folder]}
    while IFS= read -r hit; do
        file=${hit%%:*}
        rest=${hit#*:}
        line=${rest%%:*}
        text=${rest#*:}
        [[ "$text" =~ $include_line ]] || continue
        form=${BASH_REMATCH[1]}
        header=${BASH_REMATCH[2]}
        named=$header
        # A quoted path from the file's own folder, or one that climbs back, names a file of the tree.
        if [[ "$form" == '"' && ( "$header" == ./* || "$header" == ../* ) ]]; then
            named=$(realpath -m --relative-to=. "$(dirname "$file")/$header")
        elif [[ "$header" == */./* || "$header" == */../* ]]; then
            named=$(realpath -m --relative-to=. "$header")
        fi
        where="$file:$line"
        if [ "$form" = '<' ]; then shown="<$header>"; else shown="\"$header\""; fi
        if [ "$folder" != host ] && is_os_header "$named"; then
            echo "layer check: $where includes $shown, a header of the operating system, outside host/" >&2
            status=1
            continue
        fi
        top=${named%%/*}
        [ -n "$top" ] || continue          # a path from the root of the machine
        [ "$top" = "$named" ] && continue  # a header beside the file
        case "$top" in
            tests|tools|bench)
                echo "layer check: $where includes $shown from $top/, which the door is not built of" >&2
                status=1
                continue ;;
        esac
        theirs=${rank[$top]:-}
        [ -n "$theirs" ] || continue
        if (( theirs > own )); then
            echo "layer check: $where includes $shown from a layer above its own" >&2
            status=1
        elif (( theirs == own )) && [ "$top" != "$folder" ]; then
            echo "layer check: $where includes $shown from another job" >&2
            status=1
        fi
    done < <(grep -rHnE '^[[:space:]]*#[[:space:]]*include' "$folder" \
                 --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' \
                 --include='*.inc' || true)
done
exit $status
