#!/usr/bin/env bash
# Opens a plug-in's editor in Ardour's window on a virtual X server and takes a screenshot of it:
#
#   scripts/ardour-editor-shot.sh [<bundle .vst folder> [<out .png>]]
#
# Default bundle: build/release/TeskEngine.vst (built, Release, when missing); default picture:
# build/ardour-editor.png (the whole screen goes beside it, <out>-screen.png). Installs what is missing
# (Ardour, Xvfb, ImageMagick, the X utilities) with apt-get. Runs scripts/ardour-check.sh, which leaves a
# fresh home folder and a session holding the plug-in, then starts Ardour's GUI on that session under Xvfb
# with the home folder set up as a user would leave it (dummy audio engine, the plug-in's window open),
# waits for the plug-in's window, lets it run a few seconds and saves it. Prints how many colours the
# plug-in's own area shows; exits 1 when it shows one (nothing drawn) or the window never comes.
set -euo pipefail
if [ $# -gt 2 ] || [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ]; then
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
  [ $# -eq 1 ] && exit 0
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ge 1 ] && [ ! -d "$1" ]; then
  echo "ardour-editor-shot: no bundle folder $1 (scripts/make-bundle.sh makes one)" >&2
  exit 1
fi
bundle=""
if [ $# -ge 1 ]; then
  bundle=$(realpath "$1")
elif [ ! -d "$root/build/release/TeskEngine.vst" ]; then
  # The headless check below builds the default bundle when it is missing.
  echo "ardour-editor-shot: building $root/build/release/TeskEngine.vst (Release) first"
fi
out=$(realpath -m "${2:-$root/build/ardour-editor.png}")
mkdir -p "$(dirname "$out")"

need=()
for tool in Xvfb:xvfb import:imagemagick xwininfo:x11-utils; do
  command -v "${tool%%:*}" >/dev/null || need+=("${tool#*:}")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${need[@]}"
fi

work=$(mktemp -d)
keep=1 # the temporary home, session and logs stay for a look unless all went well
xvfb=""
gui_pid=""
cleanup() {
  [ -z "$gui_pid" ] || kill "$gui_pid" 2>/dev/null || true
  sleep 1
  [ -z "$gui_pid" ] || kill -9 "$gui_pid" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  if [ "$keep" = 1 ]; then echo "ardour-editor-shot: logs and session left in $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT
# The headless check installs Ardour when needed and leaves the home folder and a session holding the plug-in.
if ! ARDOUR_CHECK_KEEP="$work" "$root/scripts/ardour-check.sh" ${1:+"$bundle"} >"$work/check.log" 2>&1; then
  cat "$work/check.log" >&2
  exit 1
fi
export HOME="$work/home" LXVST_PATH="$work/home/.lxvst" # the check installed the bundle there
config=$(find "$HOME/.config" -mindepth 1 -maxdepth 1 -type d -name 'ardour[0-9]*' | head -n 1)
version=$(basename "$config")                         # ardour7
gui=$(compgen -c | grep -E "^${version}\$|^ardour\$" | head -n 1)

# The session opens with the plug-in's window shown, as Ardour leaves a session saved with it open; Ardour
# names the window after the track's and the processor's ids ("P-<route>-<processor>").
session="$work/session/ardour-check.ardour"
route=$(grep -oE '<Route [^>]*id="[0-9]+" name="Check"' "$session" | grep -oE 'id="[0-9]+"' | grep -oE '[0-9]+')
proc=$(grep -oE '<Processor id="[0-9]+"[^>]*type="lxvst"' "$session" | head -n 1 | grep -oE '[0-9]+' | head -n 1)
window_state="<Window name=\"P-$route-$proc\" visible=\"1\" x-off=\"40\" y-off=\"60\" x-size=\"-1\" y-size=\"-1\""
sed -i "s|^</Session>|  <Extra><UI>$window_state custom-ui=\"1\"/></UI></Extra>\n</Session>|" "$session"
: >"$config/.a7" # the first-run wizard has been through
cat >"$config/config" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Sine Wave" input-device="" output-device=""
               sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0"
               lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence"
               lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF

display=""
for n in $(seq 90 120); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
[ -n "$display" ] || { echo "ardour-editor-shot: no free X display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY="$display"
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
"$gui" "$session" >"$work/ardour.log" 2>&1 &
gui_pid=$!

window=""
for _ in $(seq 90); do
  window=$(xwininfo -root -tree 2>/dev/null | grep -m1 '\[VST\]' | awk '{print $1}' || true)
  [ -n "$window" ] && break
  sleep 1
done
if [ -z "$window" ]; then
  import -window root "${out%.png}-screen.png"
  echo "ardour-editor-shot: Ardour opened no plug-in window; screen: ${out%.png}-screen.png" >&2
  exit 1
fi
sleep 5 # a few seconds of editor-idle calls
import -window "$window" "$out"
import -window root "${out%.png}-screen.png"
xwininfo -id "$window" | sed -n 's/^xwininfo: Window id: /ardour-editor-shot: window /p'
# The plug-in's area is the largest child of Ardour's window (its toolbar sits above it).
area=$(xwininfo -id "$window" -children | grep -E '^ +0x[0-9a-f]+ .*[0-9]+x[0-9]+\+' |
  sed -E 's/.* ([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+) .*/\1 \2 \3 \4/' | sort -k1,1nr -k2,2nr | head -n 1)
read -r w h x y <<<"$area"
colours=$(convert "$out" -crop "${w}x${h}+${x}+${y}" +repage -unique-colors -format '%w' info:)
echo "ardour-editor-shot: the plug-in's area ${w}x${h} at +${x}+${y} shows $colours colours; picture: $out"
[ "$colours" -gt 1 ] || { echo "ardour-editor-shot: FAIL: the plug-in's area is blank" >&2; exit 1; }
keep=0
echo "ardour-editor-shot: PASS"
