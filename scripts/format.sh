#!/usr/bin/env bash
# Lays out what this branch changed against main with clang-format 14 and the tree's
# .clang-format: the lines a commit or the working copy changed in C++ files, and new files that
# git does not track yet whole. Lines nobody touched keep their layout, so a branch never carries
# a reformatting of code it did not change.
#
#   scripts/format.sh            formats those lines in place
#   scripts/format.sh --check    changes nothing; prints what it would change and fails if anything
#   scripts/format.sh --help
#
# RV_FORMAT_BASE names another branch or commit to compare with (default: main).
set -euo pipefail
cd "$(dirname "$0")/.."

CHECK=0
for arg in "$@"; do
  case "$arg" in
    --check) CHECK=1 ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "format.sh: unknown option $arg (see --help)" >&2; exit 2 ;;
  esac
done

CLANG_FORMAT=$(command -v clang-format-14 || true)
GIT_CLANG_FORMAT=$(command -v git-clang-format-14 || true)
if [ -z "$CLANG_FORMAT" ] || [ -z "$GIT_CLANG_FORMAT" ]; then
  echo "format.sh: clang-format 14 is missing (apt-get install clang-format-14)" >&2
  exit 2
fi

BASE_REF=${RV_FORMAT_BASE:-main}
if ! BASE=$(git merge-base "$BASE_REF" HEAD 2>/dev/null); then
  echo "format.sh: no common commit with $BASE_REF" >&2
  exit 2
fi
EXTENSIONS=cpp,h

# Changed lines of tracked files, committed or not, since the branch left main.
status=0
if [ "$CHECK" = 1 ]; then
  out=$("$GIT_CLANG_FORMAT" --binary "$CLANG_FORMAT" --extensions "$EXTENSIONS" --diff "$BASE" 2>&1) || status=$?
  if [ "$status" != 0 ]; then
    echo "$out" >&2
    exit "$status"
  fi
  # Without changes it says so in one line; a layout to fix comes as a diff.
  if printf '%s\n' "$out" | grep -q '^diff '; then
    printf '%s\n' "$out"
    status=1
  fi
else
  # --force: the working copy is what the developer is about to commit, staged or not.
  "$GIT_CLANG_FORMAT" --binary "$CLANG_FORMAT" --extensions "$EXTENSIONS" --force "$BASE" >/dev/null
fi

# New files are all new lines.
while IFS= read -r -d '' f; do
  case "$f" in
    *.cpp|*.h) ;;
    *) continue ;;
  esac
  if [ "$CHECK" = 1 ]; then
    if ! "$CLANG_FORMAT" --style=file "$f" | diff -u --label "a/$f" --label "b/$f" "$f" -; then
      status=1
    fi
  else
    "$CLANG_FORMAT" --style=file -i "$f"
  fi
done < <(git ls-files -z --others --exclude-standard)

if [ "$CHECK" = 1 ] && [ "$status" != 0 ]; then
  echo "format.sh: the layout above differs from .clang-format; scripts/format.sh fixes it" >&2
fi
exit "$status"
