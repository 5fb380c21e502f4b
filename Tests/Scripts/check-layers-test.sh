#!/usr/bin/env bash
# The layer check passes on a clean miniature tree and fails, naming the file
# and the include, once a violation is planted.
set -euo pipefail
check=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/Sources/TarvCore/Models" "$tmp/Sources/TarvTerminal/Text" "$tmp/Sources/TarvUI"
echo '#include "TarvCore/Models/A.hpp"' > "$tmp/Sources/TarvCore/Models/B.hpp"
echo '#include <vector>' > "$tmp/Sources/TarvTerminal/Text/W.hpp"
printf '#include "TarvCore/Models/A.hpp"\n#include "TarvTerminal/Text/W.hpp"\n' > "$tmp/Sources/TarvUI/V.cpp"
"$check" "$tmp" >/dev/null || { echo "clean tree was refused"; exit 1; }

echo '  #include "TarvCore/Models/A.hpp"' >> "$tmp/Sources/TarvTerminal/Text/W.hpp"
if out=$("$check" "$tmp" 2>&1); then
  echo "planted violation was not found"; exit 1
fi
grep -q 'Sources/TarvTerminal/Text/W.hpp includes "TarvCore/Models/A.hpp"' <<<"$out" || { echo "message lacks file and include: $out"; exit 1; }

# Inside the engine a lower folder may not include a higher one.
rm -rf "$tmp/Sources"; mkdir -p "$tmp/Sources/TarvEngine/Execution" "$tmp/Sources/TarvEngine/Safety"
echo '#include "TarvEngine/Execution/G.hpp"' > "$tmp/Sources/TarvEngine/Safety/S.hpp"
"$check" "$tmp" >/dev/null || { echo "engine tree in order was refused"; exit 1; }
echo '#include "TarvEngine/Safety/S.hpp"' >> "$tmp/Sources/TarvEngine/Execution/G.hpp"
if out=$("$check" "$tmp" 2>&1); then
  echo "engine folder cycle was not found"; exit 1
fi
grep -q 'TarvEngine/Execution may not depend on TarvEngine/Safety' <<<"$out" || { echo "message lacks the folders: $out"; exit 1; }

# Every include form counts: relative to the file, in angle brackets, and
# into an engine folder the order does not list.
refused() {  # refused NAME FILE LINE EXPECTED-TEXT
  rm -rf "$tmp/Sources"; mkdir -p "$tmp/Sources/TarvEngine/Parsers" "$tmp/Sources/TarvEngine/Commands" "$tmp/Sources/TarvTerminal/Text"
  echo "$3" > "$tmp/Sources/$2"
  if out=$("$check" "$tmp" 2>&1); then echo "$1 was not found"; exit 1; fi
  grep -qF -- "$4" <<<"$out" || { echo "$1: message lacks \"$4\": $out"; exit 1; }
}
refused "a relative include up the engine" TarvEngine/Parsers/P.hpp '#include "../Commands/C.hpp"' 'TarvEngine/Parsers may not depend on TarvEngine/Commands'
refused "a relative include into another module" TarvTerminal/Text/W.hpp '#include "../../TarvCore/Models/A.hpp"' 'TarvTerminal may not depend on TarvCore'
refused "an include in angle brackets" TarvTerminal/Text/W.hpp '#include <TarvCore/Models/A.hpp>' 'TarvTerminal may not depend on TarvCore'
refused "an unlisted engine folder" TarvEngine/Parsers/P.hpp '#include "TarvEngine/Extras/X.hpp"' 'engine folder Sources/TarvEngine/Extras has no place in the order'
refused "an include out of the tree" TarvEngine/Parsers/P.hpp '#include "../../../x.hpp"' 'it leaves Sources'

# Relative includes that stay in their place pass.
rm -rf "$tmp/Sources"; mkdir -p "$tmp/Sources/TarvEngine/Commands" "$tmp/Sources/TarvEngine/Parsers"
printf '#include "C2.hpp"\n#include "../Parsers/P.hpp"\n#include <vector>\n' > "$tmp/Sources/TarvEngine/Commands/C.hpp"
"$check" "$tmp" >/dev/null || { echo "relative includes in order were refused"; exit 1; }
echo "ok"
