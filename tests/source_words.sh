#!/bin/bash
# Comments, messages and test names say what the code does. None of them points at an outside
# document by its section ("the Part", "Part 9.1") or passes a rule off as "specified": such a
# line tells a reader where a rule came from, not what the code does or why.
# Usage: source_words.sh SOURCE_DIR. Lists every offending line and exits 1 when there is one.
set -u
cd "${1:?source folder}" || exit 2
pattern='\b[Tt]h(e|is|ese) Parts?\b|\bParts?'"'"'?s? [0-9]+\.[0-9]+|[Ss]pecification|AsSpecified|as specified'
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    found=$(git grep -n -I -E "$pattern" -- . ':!tests/source_words.sh')
else
    found=$(grep -rn -I -E "$pattern" --exclude=source_words.sh --exclude-dir='build*' --exclude-dir=.git .)
fi
if [ -n "$found" ]; then
    echo "Lines that point at a document instead of saying what the code does:"
    echo "$found"
    exit 1
fi
exit 0
