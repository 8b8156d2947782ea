#!/usr/bin/env bash
# Makes the certificates of a test set-up in DIR: the test processing centre
# (qor_test_centre --certs DIR) and one PKCS#12 file for each terminal named.
# For tests and trials only: a site's real terminals get their PKCS#12 files
# and passwords from the centre's operator.
#
#   bash scripts/make-test-certs.sh DIR TERMINAL...
#
#   ca.pem              the test CA's certificate
#   ca.key              its key, kept so that terminals can be added later
#   server.pem          the centre's key and certificate (localhost, 127.0.0.1)
#   TERMINAL.p12        the terminal's key and certificate, with ca.pem
#   TERMINAL.p12.pass   its password, random, without a line end
#
# Every key and password file is 0600, DIR 0700 when it makes it. Run again
# on the same DIR, it keeps the CA and the centre's files and adds the
# terminals that have no PKCS#12 file there yet; those that have one keep it.
#
# DIR holds the CA's key: it is walked from "/" a component at a time, as
# the kit walks its own paths, and a link on the way is followed only when
# it and the directory holding it are this user's or root's, and no one
# else may write that directory; any other link is refused, named, and so
# is a directory another user owns below one others may write. The script
# refuses a DIR (judged once it stands in it) that another user owns or
# that group or others may write, and an
# entry there it would use that is not a regular file of its own user's,
# closed to others' writes: such a DIR or file may be someone else's, who
# could read the keys made into it or hand the script a CA of their own.
# Each file is made new (a name already taken stops it), never over an
# entry.
set -euo pipefail
usage="usage: make-test-certs.sh DIR TERMINAL..."
dir=${1:?$usage}
shift
[ $# -gt 0 ] || { echo "$usage" >&2; exit 2; }
for terminal in "$@"; do
  [[ $terminal =~ ^[A-Za-z0-9][A-Za-z0-9._-]*$ ]] || { echo "make-test-certs.sh: bad terminal name: $terminal" >&2; exit 2; }
done
umask 077
refuse() {
  echo "make-test-certs.sh: $1: refused: $2; give a directory of your own that group and others cannot write, or one that does not exist yet" >&2
  exit 1
}
# A regular file or directory ($2: f or d) of this user's that group and
# others cannot write, judged by what the name holds now, without
# following a link; else the script stops, naming it ($3) and why.
check_own() {
  local kind owner mode
  read -r owner mode kind < <(stat -c '%u %a %F' -- "$1")
  case "$2:$kind" in
    f:"regular file" | f:"regular empty file" | d:directory) ;;
    *) refuse "$3" "it is a $kind" ;;
  esac
  [ "$owner" = "$(id -u)" ] || refuse "$3" "it belongs to $(id -nu "$owner" 2>/dev/null || echo "user $owner")"
  [ $((8#$mode & 8#022)) -eq 0 ] || refuse "$3" "group or others may write it (mode $(printf '%04o' $((8#$mode))))"
}
# The owner of $1 when it is this user or root, else empty.
trusted_owner() {
  local owner
  owner=$(stat -c %u -- "$1")
  [ "$owner" = "$(id -u)" ] || [ "$owner" = 0 ] && echo "$owner"
}
# Whether group or others may write the directory $1.
shared() {
  local mode
  mode=$(stat -c %a -- "$1")
  [ $((8#$mode & 8#022)) -ne 0 ]
}
owner_name() {
  local owner
  owner=$(stat -c %u -- "$1")
  id -nu "$owner" 2>/dev/null || echo "user $owner"
}
# Walks $1 from "/" into $walked, each missing directory made on the way
# and judged as it stands once made, whoever made it first.
walk() {
  local path=$1 part entry target links=0 below_shared=0 foreign=0
  [[ $path = /* ]] || path=$PWD/$path
  walked=/
  local -a rest
  IFS=/ read -r -a rest <<<"$path"
  while [ ${#rest[@]} -gt 0 ]; do
    part=${rest[0]}
    rest=("${rest[@]:1}")
    case $part in
      "" | .) continue ;;
      ..)
        walked=$(dirname -- "$walked")
        continue
        ;;
    esac
    # Nothing is made or followed in another user's directory below one
    # others may write: they could exchange it. DIR itself is judged below.
    [ $foreign -eq 0 ] ||
      refuse "$walked" "it belongs to $(owner_name "$walked") and lies in a directory others may write"
    entry=${walked%/}/$part
    [ -e "$entry" ] || [ -L "$entry" ] || mkdir -- "$entry" 2>/dev/null || true
    if [ -L "$entry" ]; then
      if [ -z "$(trusted_owner "$entry")" ] || [ -z "$(trusted_owner "$walked")" ] || shared "$walked"; then
        refuse "$entry" "it is a symbolic link in a directory another user may write or own"
      fi
      links=$((links + 1))
      [ $links -le 40 ] || refuse "$entry" "more than 40 symbolic links on the way"
      target=$(readlink -- "$entry")
      if [[ $target = /* ]]; then walked=/; fi
      local -a more
      IFS=/ read -r -a more <<<"$target"
      rest=("${more[@]}" "${rest[@]}")
      continue
    fi
    [ -e "$entry" ] || refuse "$entry" "it cannot be made"
    [ -d "$entry" ] || refuse "$entry" "it is no directory"
    walked=$entry
    foreign=0
    if [ $below_shared -eq 1 ] && [ -z "$(trusted_owner "$entry")" ]; then foreign=1; fi
    if shared "$entry"; then below_shared=1; fi
  done
}
walk "$dir"
cd -P -- "$walked"
# A directory on the way exchanged since it was judged.
[ "$PWD" = "$walked" ] || refuse "$walked" "it changed while it was walked"
check_own . d "$PWD"
for name in ca.key ca.pem server.pem; do
  [ ! -e "$name" ] && [ ! -L "$name" ] || check_own "$name" f "$PWD/$name"
done
for terminal in "$@"; do
  for name in "$terminal.p12" "$terminal.p12.pass"; do
    [ ! -e "$name" ] && [ ! -L "$name" ] || check_own "$name" f "$PWD/$name"
  done
done
# Moves the whole file $tmp/$1 to the name $1, which must still be free.
place() {
  ln -- "$tmp/$1" "$1"
  rm -f -- "$tmp/$1"
}
# Each file is made in a directory of its own below DIR and renamed into
# place when whole, so that a name never stands for half a file.
tmp=$(mktemp -d .make-test-certs.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
# Thirty years: the tests run the kit with its clock past 2038 (in 2040).
days=10950
serial() { echo "0x$(openssl rand -hex 16)"; }
# Signs the key $1.key's request for subject $2 with the test CA, with the
# extensions $3; the certificate in $tmp/$1.crt.
sign() {
  openssl req -new -key "$tmp/$1.key" -subj "$2" -out "$tmp/$1.csr"
  printf '%s\n' "$3" >"$tmp/$1.ext"
  openssl x509 -req -in "$tmp/$1.csr" -CA ca.pem -CAkey ca.key -set_serial "$(serial)" -days $days \
    -extfile "$tmp/$1.ext" -out "$tmp/$1.crt" 2>/dev/null
}
newkey() { openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$tmp/$1.key" 2>/dev/null; }

if [ ! -e ca.key ] || [ ! -e ca.pem ]; then
  openssl req -x509 -newkey rsa:2048 -noenc -days $days -subj "/CN=Test processing centre CA" \
    -addext basicConstraints=critical,CA:true -addext keyUsage=critical,keyCertSign,cRLSign \
    -keyout "$tmp/ca.key" -out "$tmp/ca.pem" 2>/dev/null
  # A CA made anew: a centre's certificate of the old one is no use.
  rm -f ca.key ca.pem server.pem
  place ca.key
  place ca.pem
fi
if [ ! -e server.pem ]; then
  newkey server
  sign server "/CN=localhost" "subjectAltName=DNS:localhost,IP:127.0.0.1
extendedKeyUsage=serverAuth"
  cat "$tmp/server.key" "$tmp/server.crt" >"$tmp/server.pem"
  place server.pem
fi
for terminal in "$@"; do
  [ -e "$terminal.p12" ] && continue
  # A password left without its PKCS#12 file is made anew with it.
  rm -f "$terminal.p12.pass"
  newkey "$terminal"
  sign "$terminal" "/CN=Test cash register $terminal" "extendedKeyUsage=clientAuth"
  openssl rand -hex 16 | tr -d '\n' >"$tmp/$terminal.p12.pass"
  openssl pkcs12 -export -inkey "$tmp/$terminal.key" -in "$tmp/$terminal.crt" -certfile ca.pem \
    -name "Test cash register $terminal" -passout "file:$tmp/$terminal.p12.pass" -out "$tmp/$terminal.p12"
  place "$terminal.p12.pass"
  place "$terminal.p12"
  echo "$PWD/$terminal.p12 (password in $PWD/$terminal.p12.pass)"
done
