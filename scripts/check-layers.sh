#!/usr/bin/env bash
# Fails when a source file includes a project header from a floor its own floor may not use, so the libraries keep
# one direction: a lower floor never includes a higher one. Every C and C++ file of the tree is read, except the
# tests, benchmarks and fuzz targets (they may include anything) and build folders; a file whose folder has no floor
# fails too, so a new folder is covered from its first file. Only the #include lines are read: plain bash and awk.
set -euo pipefail
cd "$(dirname "$0")/.."

# Which floor a path is on: the first pattern (an awk regular expression on the path from the tree's root) that
# matches. The three shared headers come first: they sit in the folders the layout gives them but serve every floor
# (the fast approximations and the random generator) or belong to the core floor (the drawing interface every widget
# draws through, with its resource readers and process-wide drawing flags beside it).
floors='
^engine/script/FastMath\.h$        fastmath
^dsp/blocks/GlobalRandom\.h$       fastmath
^graphics/GraphicsAPI\.h$          core
^platform/                         platform
^core/                             core
^graphics/resources/               core
^graphics/[^/]+$                   core
^graphics/                         graphics
^dsp/                              dsp
^widgets/                          widgets
^reverb/                           reverb
^instrument/                       instrument
^engine/instance/ModuleStartup\.   module
^engine/module/                    module
^engine/                           engine
^tools/                            tools
^(tests|bench|fuzz)/               tests
'

# What each floor may include besides its own: floors (and all they may include in turn) or single headers.
uses='
fastmath
platform    fastmath
core        platform
dsp         core
widgets     core
reverb      dsp
instrument  dsp widgets
engine      reverb instrument
graphics    core engine/instance/PluginInterface.h
module      engine graphics
tools       module
tests       tools
'

# The files a project include may name, so a folder-relative include is resolved like the compiler does.
known=$(mktemp)
trap 'rm -f "$known"' EXIT
find . \( -path ./build -o -path './build*' -o -path ./.git \) -prune -o -type f \
  \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.inc' \) -print |
  sed 's|^\./||' | LC_ALL=C sort >"$known"

grep -v -E '^(tests|bench|fuzz)/' "$known" |
  floors="$floors" uses="$uses" known="$known" awk '
  function floorOf(path,    i) {
    for (i = 1; i <= nPatterns; i++)
      if (path ~ pattern[i]) return floor[i]
    return ""
  }
  function dirOf(path) {
    if (path !~ /\//) return ""
    sub(/\/[^\/]*$/, "", path)
    return path "/"
  }
  # Drops "x/../" and "./" steps so a relative include names the same file as a root-relative one.
  function normalise(path,    parts, n, i, out, k) {
    n = split(path, parts, "/")
    k = 0
    for (i = 1; i <= n; i++) {
      if (parts[i] == "." || parts[i] == "") continue
      if (parts[i] == ".." && k > 0) { k--; continue }
      out[++k] = parts[i]
    }
    path = ""
    for (i = 1; i <= k; i++) path = path (i > 1 ? "/" : "") out[i]
    return path
  }
  BEGIN {
    # Read from the environment: awk -v would turn the backslashes of the patterns into escapes.
    floors = ENVIRON["floors"]
    uses = ENVIRON["uses"]
    known = ENVIRON["known"]
    n = split(floors, lines, "\n")
    for (i = 1; i <= n; i++) {
      if (split(lines[i], f, " ") < 2) continue
      nPatterns++
      pattern[nPatterns] = f[1]
      floor[nPatterns] = f[2]
    }
    n = split(uses, lines, "\n")
    for (i = 1; i <= n; i++) {
      m = split(lines[i], f, " ")
      if (m < 1) continue
      isFloor[f[1]] = 1
      for (j = 2; j <= m; j++) direct[f[1], f[j]] = 1
    }
    # may[a, b]: floor a may include what is on b: its own floor, its direct uses and what they may use in turn.
    for (a in isFloor) may[a, a] = 1
    for (key in direct) may[key] = 1
    for (c in isFloor)
      for (a in isFloor)
        for (b in isFloor)
          if (((a, c) in may) && ((c, b) in may)) may[a, b] = 1
    while ((getline path < known) > 0) exists[path] = 1
    close(known)
  }
  {
    file = $0
    from = floorOf(file)
    if (from == "") {
      printf "%s: its folder is on no floor; add it to the table in scripts/check-layers.sh\n", file
      bad++
      next
    }
    lineNo = 0
    while ((getline text < file) > 0) {
      lineNo++
      if (text !~ /^[ \t]*#[ \t]*include[ \t]*[<"]/) continue
      name = text
      sub(/^[ \t]*#[ \t]*include[ \t]*[<"]/, "", name)
      sub(/[>"].*$/, "", name)
      # The compiler looks beside the including file first, then at the tree root for quoted names; names in
      # angle brackets only count when they name a file of the tree.
      target = ""
      if (text ~ /include[ \t]*"/ && (normalise(dirOf(file) name) in exists)) target = normalise(dirOf(file) name)
      else if (normalise(name) in exists) target = normalise(name)
      if (target == "") continue
      if ((from, target) in may) continue
      to = floorOf(target)
      if (to == "" || ((from, to) in may)) continue
      printf "%s:%d: the %s floor includes %s from the %s floor\n", file, lineNo, from, target, to
      bad++
    }
    close(file)
  }
  END {
    if (bad) {
      printf "%d include(s) against the floor order (see the folder map in README.md)\n", bad
      exit 1
    }
  }
'
