#!/usr/bin/env bash
# Moves the data tree an older kit left (directories 0777 and 1777, one
# shared "log" for every user's programs) to the kit's layout, as root, with
# every register program stopped:
#
#   bash scripts/move-older-site.sh PROFILE_ROOT USER=PARTNER/LOCATION/TERMINAL...
#
#   bash scripts/move-older-site.sh /var/lib/qor register1=1/shop/1 register2=1/shop/2
#
# - PROFILE_ROOT and each partner's and location's directory in it become
#   root's, 0755;
# - each terminal named becomes its user's, 0700, with what root made in it
#   (root's first start, say) handed to that user; what another user left
#   there stays theirs, for the kit's first start to name;
# - the shared "log" is renamed aside whole (log.older-<date>, then made
#   root's, 0700), a fresh root's 0755 "log" takes its name, with "log/root"
#   and a "log/USER" for each user (0700, that user's), and into each go only
#   the regular files with one link that user owns, from the top of the old
#   "log" and from its "USER" directory when that is a real directory of the
#   user's; everything else stays in log.older-<date> for root to look at.
#
# The older tree is open to every user, who may have planted links and
# files anywhere in it: nothing here follows a link. A directory is closed
# to other users before anything inside it is looked at, so that what was
# looked at is what is then changed; chmod and chown name only directories
# whose parents no one else may write by then.
set -euo pipefail
usage="usage: move-older-site.sh PROFILE_ROOT USER=PARTNER/LOCATION/TERMINAL..."
say() { echo "move-older-site.sh: $*"; }
stop() {
  echo "move-older-site.sh: $*" >&2
  exit 1
}
root=${1:?$usage}
shift
[ $# -gt 0 ] || { echo "$usage" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || stop "must run as root"
[[ $root == /* ]] || stop "$root: give an absolute path"
root=${root%/}

# Owner (a number), mode (octal) and kind of $1, without following a link.
status() { stat -c '%u %a %F' -- "$1"; }
real_directory() { [ -d "$1" ] && [ ! -L "$1" ]; }

# The profile root's parent must be closed to other users already: root's
# own, writable by no one else (it is /var/lib on a site).
read -r owner mode kind < <(status "$(dirname -- "$root")")
[ "$kind" = directory ] && [ "$owner" -eq 0 ] && [ $((8#$mode & 8#022)) -eq 0 ] ||
  stop "$(dirname -- "$root"): refused: it must be root's directory that group and others cannot write"
real_directory "$root" || stop "$root: refused: not a directory (a link is not followed)"

# Root's, 0755, a directory at a time from the top: $1 is in a directory
# closed already.
close() {
  chown -h root: -- "$1"
  chmod "${2:-0755}" -- "$1"
}
close "$root"
for partner in "$root"/*; do
  case ${partner##*/} in log | log.older-*) continue ;; esac
  if ! real_directory "$partner"; then
    [ -e "$partner" ] || [ -L "$partner" ] || continue
    say "left as it is: $partner (not a directory)"
    continue
  fi
  close "$partner"
  for location in "$partner"/*; do
    if real_directory "$location"; then
      close "$location"
    elif [ -e "$location" ] || [ -L "$location" ]; then
      say "left as it is: $location (not a directory)"
    fi
  done
done

# Each terminal: closed to everyone but root while what root made in it is
# handed over, then its user's. Another user's directory inside is not
# entered: the kit names it, with the command that hands it over.
users=()
for pair in "$@"; do
  user=${pair%%=*}
  terminal=${pair#*=}
  id -u -- "$user" >/dev/null 2>&1 || stop "$pair: no user $user"
  [[ $pair == *=* && $terminal =~ ^[^/]+/[^/]+/[^/]+$ && $terminal != *..* ]] ||
    stop "$pair: give USER=PARTNER/LOCATION/TERMINAL"
  [[ " ${users[*]} " == *" $user "* ]] || users+=("$user")
  path=$root/$terminal
  if ! real_directory "$path"; then
    say "no terminal directory $path (a link is not followed): nothing handed to $user there"
    continue
  fi
  close "$path" 0700
  find "$path" -mindepth 1 -xdev \( -type d ! -user root ! -user "$user" -prune \) -o \
    \( -user root ! -type l \( -type d -o -links 1 \) -exec chown -h "$user" -- {} + \)
  chown -h "$user" -- "$path"
  say "$path: $user's, 0700"
done

# The shared log, set aside whole before anything is made in its place,
# unless it is root's already and no one else may write it (a second run).
aside=
if [ -e "$root/log" ] || [ -L "$root/log" ]; then
  read -r owner mode kind < <(status "$root/log")
  if [ -L "$root/log" ] || [ "$kind" != directory ] || [ "$owner" -ne 0 ] || [ $((8#$mode & 8#022)) -ne 0 ]; then
    aside=$root/log.older-$(date +%Y%m%d%H%M%S)
    [ ! -e "$aside" ] && [ ! -L "$aside" ] || stop "$aside is taken: run again in a second"
    mv -T -- "$root/log" "$aside"
    real_directory "$aside" && close "$aside" 0700
    say "the older log is now $aside"
  fi
fi
[ -d "$root/log" ] || mkdir -m 0755 -- "$root/log"
for user in root "${users[@]}"; do
  real_directory "$root/log/$user" && continue
  mkdir -m 0700 -- "$root/log/$user"
  chown -h "$user" -- "$root/log/$user"
done
[ -n "$aside" ] && real_directory "$aside" || exit 0

# Only what the user could have made alone: a regular file of its own
# with one link (a hard link may be another's name for it), never over a
# name already taken.
for user in root "${users[@]}"; do
  sources=("$aside")
  if real_directory "$aside/$user" && [ "$(stat -c %u -- "$aside/$user")" = "$(id -u -- "$user")" ]; then
    sources+=("$aside/$user")
  fi
  moved=0
  while IFS= read -r -d '' file; do
    mv -n -- "$file" "$root/log/$user/" && [ ! -e "$file" ] && moved=$((moved + 1))
  done < <(find "${sources[@]}" -mindepth 1 -maxdepth 1 -type f -user "$user" -links 1 -print0)
  say "$root/log/$user: $moved files moved in"
done
left=$(find "$aside" -mindepth 1 | wc -l)
say "left in $aside for root to look at: $left entries (ls -laR $aside)"
