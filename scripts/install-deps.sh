#!/usr/bin/env bash
# Installs every Debian package the kit and its tests need; does nothing
# when they are all present already.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build ccache
  googletest libgtest-dev libgmock-dev
  liblog4cplus-dev
  gsoap libgsoap-dev
  libtinyxml-dev
  libminizip-dev zlib1g-dev
  libboost-regex-dev libboost-filesystem-dev
  libsqlite3-dev sqlite3
  libssl-dev openssl
  unzip python3
  strace
  clang libclang-rt-14-dev clang-format-14
  tshark
  libpython3-dev
  locales libc-l10n
)

# tshark's package would otherwise ask whether to install dumpcap setuid.
echo "wireshark-common wireshark-common/install-setuid boolean false" | debconf-set-selections
bash "$(dirname "$0")/install-packages.sh" "${packages[@]}"

# The diagnostic tool's console locale.
if ! locale -a 2>/dev/null | grep -qx 'ru_RU.koi8r'; then
  localedef -i ru_RU -f KOI8-R ru_RU.KOI8-R
fi

# A host's Windows-1251 locale, in which the tests run the kit's texts too.
if ! locale -a 2>/dev/null | grep -qx 'ru_RU.cp1251'; then
  localedef -i ru_RU -f CP1251 ru_RU.CP1251
fi
