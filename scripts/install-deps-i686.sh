#!/usr/bin/env bash
# Installs what the 32-bit x86 build of the kit needs beside the native one
# (scripts/install-deps.sh): the i686 cross compiler and the i386 packages of
# every library, which Debian installs beside the amd64 ones; does nothing
# when they are all present already. The native soapcpp2 generates the SOAP
# sources for both builds.
set -euo pipefail

packages=(
  g++-i686-linux-gnu
  libgsoap-dev:i386
  liblog4cplus-dev:i386
  libssl-dev:i386
  libsqlite3-dev:i386
  libpython3.11-dev:i386
  libpython3-dev:i386
  libtinyxml-dev:i386
  libminizip-dev:i386
  zlib1g-dev:i386
  libboost-regex-dev:i386
  libboost-filesystem-dev:i386
  libgtest-dev:i386
  libgmock-dev:i386
  # gcc's AddressSanitizer and UndefinedBehaviorSanitizer for i686: the
  # cross compiler links against the first two, the programs load the others.
  libasan8-i386-cross libubsan1-i386-cross libasan8:i386 libubsan1:i386
)

dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
bash "$(dirname "$0")/install-packages.sh" "${packages[@]}"

# The tests run the 32-bit programs they build. A kernel without 32-bit
# emulation (some virtual machines turn it off) refuses them: there they run
# under Debian's qemu user-mode emulator, registered for i386 programs with
# the kernel's binfmt_misc (until the next boot). i386's dynamic loader is a
# 32-bit program that runs by itself: it tells which case this is.
if ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
  bash "$(dirname "$0")/install-packages.sh" qemu-user-static
  binfmt=/proc/sys/fs/binfmt_misc
  [ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt"
  if [ ! -e "$binfmt/qemu-i386" ]; then
    # qemu's own pattern for i386 ELF programs, executables and PIE alike.
    magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    echo ":qemu-i386:M::$magic:$mask:/usr/bin/qemu-i386-static:F" >"$binfmt/register"
  fi
  /lib/ld-linux.so.2 --version >/dev/null || { echo "32-bit x86 programs do not run here"; exit 1; }
fi

# Installing the i386 packages can rebuild the system's locale archive, which
# drops the console locale the native packages' step made: make it again.
bash "$(dirname "$0")/install-deps.sh"
