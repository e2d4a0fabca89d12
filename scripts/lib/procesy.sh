# SPDX-License-Identifier: GPL-3.0-or-later
# The processes a test or a run of the suite started, found by a marker in their environment,
# and their end. Sourced, not run.
#
# A marker is one NAME=VALUE that the script exports with a value of its own: every process it
# starts, and every process those start, carries it in /proc/PID/environ, also once it has
# left the script's process tree (a program started through `gio launch`, a daemon, an orphan
# whose parent was killed). The script itself does not: /proc/PID/environ is the environment
# a process was started with, and the export comes after.

# Prints a marker value no other script on the machine holds: this shell's pid, the time in
# nanoseconds and a random number.
nowy_znacznik() {
  printf '%s.%s.%s\n' "$$" "$(date +%s%N)" "$RANDOM$RANDOM"
}

# Sets the array named `$1` to the pids of the processes whose environment holds the line `$2`
# (NAME=VALUE), this shell left out. One grep reads them all, started without the marker so
# that it does not find itself; processes of other users, whose environment cannot be read,
# are not ours.
procesy_ze_znacznikiem() {
  local -n _pidy=$1
  local znacznik=$2 plik p
  _pidy=()
  while IFS= read -r plik; do
    p=${plik#/proc/}
    p=${p%/environ}
    [ "$p" = "$$" ] || _pidy+=("$p")
  done < <(env -u "${znacznik%%=*}" grep -lsxzF -e "$znacznik" /proc/[0-9]*/environ)
}

# True while the process `$1` runs: it exists and is no zombie waiting for its parent.
zyje() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# Ends the given processes: SIGTERM, then, for those still running after the grace of
# ZWD_LASKA seconds (3 unless set), SIGKILL, which no fault of theirs can ignore.
zakoncz_procesy() {
  local p zywe=() krok
  [ $# -gt 0 ] || return 0
  kill -TERM "$@" 2>/dev/null || true
  for krok in $(seq $((${ZWD_LASKA:-3} * 10))); do
    zywe=()
    for p; do zyje "$p" && zywe+=("$p"); done
    [ ${#zywe[@]} -gt 0 ] || return 0
    sleep 0.1
  done
  kill -KILL "${zywe[@]}" 2>/dev/null || true
}

# Ends every process that carries the marker `$1` (NAME=VALUE), as `zakoncz_procesy` does.
# Wine's own shared processes (its server and the programs of its C:\windows) are left to end
# by themselves: the first program of a prefix starts them, but they then serve every other
# program on that prefix, also other scripts' at the same time.
zakoncz_oznaczone() {
  local p wiersz pidy=() nasze=()
  procesy_ze_znacznikiem pidy "$1"
  for p in "${pidy[@]}"; do
    { IFS= read -r -d '' wiersz <"/proc/$p/cmdline"; } 2>/dev/null || wiersz=
    [[ ${wiersz,,} == 'c:\windows\'* || ${wiersz##*/} == wineserver* ]] || nasze+=("$p")
  done
  zakoncz_procesy "${nasze[@]}"
}

# Gives the script a marker of its own, exported as the variable `$1`, and a watcher that ends
# whatever carries it once the script is gone, also when the script was killed and its EXIT
# trap never ran (a test runner that kills a test at its timeout kills its whole process tree,
# but not what left the tree, like a program started through `gio launch`). The watcher is
# in a session of its own, outside the tree, without the marker, and with no terminal or pipe
# of the script's open; it checks twice a second that the script still runs.
oznacz_procesy_skryptu() {
  local nazwa=$1 start
  printf -v "$nazwa" '%s' "$(nowy_znacznik)"
  export "${nazwa?}"
  start=$(cut -d' ' -f22 <"/proc/$$/stat" 2>/dev/null) || start=
  env -u "$nazwa" setsid -f bash -c '
    source "$1"
    while [ -e "/proc/$2" ] && [ "$(cut -d" " -f22 <"/proc/$2/stat" 2>/dev/null)" = "$3" ]; do
      sleep 0.5
    done
    zakoncz_oznaczone "$4"' zwd-straznik "${BASH_SOURCE[0]}" "$$" "$start" "$nazwa=${!nazwa}" \
    </dev/null >/dev/null 2>&1
}

# Describes the process `$1` in one line: its pid, its program and its command line.
opisz_proces() {
  local program wiersz
  program=$(readlink "/proc/$1/exe" 2>/dev/null) || program=?
  wiersz=$(tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null) || wiersz=
  printf '%s %s: %s\n' "$1" "$program" "$wiersz"
}

# Prints the mount points that lie at or under the folder `$1`, one a line, as the kernel's
# mount table names them (an octal escape for a space, a tab, a line break or a backslash).
montowania_pod() {
  local folder
  folder=$(realpath -m "$1")
  folder=${folder//\\/\\134}
  folder=${folder// /\\040}
  folder=${folder//$'\t'/\\011}
  folder=${folder//$'\n'/\\012}
  awk -v f="$folder" '$5 == f || index($5, f "/") == 1 { print $5 }' /proc/self/mountinfo
}

# Runs the command `$@` as a run of the suite of its own, and then checks that it left nothing
# behind. The run gets a temporary folder of its own (TMPDIR, which QTemporaryDir and mktemp
# take) and the marker ZWD_PRZEBIEG, which every process it starts inherits. Afterwards, once
# what is still ending has had a few seconds: a process that carries the marker, a mount at or
# under the folder, or a loop device on a file in it is reported and fails the run. Nothing of
# it is ended or unmounted here: a test that leaves something behind is the fault to see. The
# folder is then removed, unless something is still mounted in it. Other runs and other
# programs on the machine have another marker and another folder, and are not looked at.
przebieg_bez_pozostalosci() {
  local folder status=0 proba pidy=() montowania=() petle=() p
  folder=$(mktemp -d "${TMPDIR:-/tmp}/zwd-przebieg.XXXXXX")
  local znacznik="ZWD_PRZEBIEG=$(nowy_znacznik)"
  (export TMPDIR="$folder" "$znacznik" && "$@") || status=$?
  for proba in $(seq 50); do
    procesy_ze_znacznikiem pidy "$znacznik"
    mapfile -t montowania < <(montowania_pod "$folder")
    petle=()
    if command -v losetup >/dev/null; then
      mapfile -t petle < <(losetup -n -l -O NAME,BACK-FILE 2>/dev/null \
        | awk -v f="$(realpath "$folder")/" 'index($2, f) == 1 { print $1 " " $2 }')
    fi
    [ $((${#pidy[@]} + ${#montowania[@]} + ${#petle[@]})) -gt 0 ] || break
    sleep 0.1
  done
  if [ $((${#pidy[@]} + ${#montowania[@]} + ${#petle[@]})) -gt 0 ]; then
    echo "Testy pozostawiły po sobie (nic z tego nie zostało zakończone ani odmontowane):" >&2
    for p in "${pidy[@]}"; do echo "  proces $(opisz_proces "$p")" >&2; done
    for p in "${montowania[@]}"; do echo "  zamontowany system plików $p" >&2; done
    for p in "${petle[@]}"; do echo "  urządzenie pętli $p" >&2; done
    [ "$status" -ne 0 ] || status=1
  fi
  if [ ${#montowania[@]} -eq 0 ]; then
    rm -rf --one-file-system "$folder"
  else
    echo "Folder $folder zostaje: wciąż jest w nim coś zamontowane." >&2
  fi
  return "$status"
}
