#!/usr/bin/env bash
# Fails when README.md or BENCHMARKS.md names, in backticks, a file or folder of the
# repository that is not there: a path that starts with one of the repository's top folders.
# Build outputs (build/..., dist/...) and paths with placeholders are not the repository's.
# bash check_doc_paths.sh ROOT
set -euo pipefail
root=$1
cd "$root"
folders='art|cmake|core|docs|packaging|posix|scripts|tests|tools|wayland|web|win32|x11'
missing=0
for doc in README.md BENCHMARKS.md; do
  # Every `...` span, then the words in it that are paths under a top folder (a command's
  # arguments count too: `bash tests/x.sh` names tests/x.sh).
  while IFS= read -r path; do
    path=${path%%[,:;.)]}
    [[ $path == *[\*\$\<\>{}]* ]] && continue
    if [[ ! -e $path ]]; then
      echo "$doc: \`$path\` does not exist"
      missing=1
    fi
  done < <(grep -o '`[^`]*`' "$doc" | tr -d '`' | tr ' ' '\n' |
             grep -E "^($folders)/" | sort -u)
done
exit $missing
