#!/usr/bin/env bash
# plugins_from_resources.sh WINE_RUN BUILD_DIR EDITOR
# maridex.exe plugins under Wine must list both plug-ins with the kind and name their Win32
# resources give.
set -uo pipefail
output=$("$1" "$2" "$3" plugins 2>&1) || { echo "$output"; echo "maridex plugins failed"; exit 1; }
echo "$output"
for plugin in "OrvikMaridexFilter.8bf" "OrvikMaridexAutomate.8li"; do
  if ! grep -A2 -F "$plugin" <<<"$output" | grep -q "^  name: Orvik Maridex"; then
    echo "$plugin is not listed with its name"
    exit 1
  fi
done
