#!/usr/bin/env bash
# Lists the DLLs a Windows program needs beside it, found by following the import tables from the
# given executables and plugins through the build's prefixes and Debian's MinGW runtime; Windows'
# own DLLs are left out. Usage: runtime.sh BUILD_FOLDER FILE...
set -euo pipefail
build=$(realpath "$1")
shift
dirs=("$build/qt/bin" "$build/deps/current/bin" "$build/deps/current/lib" "$build/deps/pdf/bin"
    /usr/lib/gcc/x86_64-w64-mingw32/*-posix /usr/x86_64-w64-mingw32/lib)
declare -A seen=()
queue=("$@")
while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    for dll in $(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
        key=${dll,,}
        [ -n "${seen[$key]:-}" ] && continue
        seen[$key]=1
        for dir in "${dirs[@]}"; do
            if [ -e "$dir/$dll" ]; then
                echo "$dir/$dll"
                queue+=("$dir/$dll")
                break
            fi
        done
    done
done
